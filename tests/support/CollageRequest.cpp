/*
 * Copies a request's sizes and switches into the configuration entry by entry, then builds the
 * path list and, if there are angles, the angle list on the heap. Each list is filled before its
 * address is stored.
 */
#include "CollageRequest.h"

#include <cstdint>

#include "core/TIVCollectionUtility.h"
#include "core/TIVString.h"
#include "core/TivInteger.h"
#include "model/TIVConfig.h"

namespace {

TIVCollectionUtility* NewList() {
    // TIVConstruct runs before the list is handed out, so callers can insert at once.
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    return list;
}

}  // namespace

TIVConfig* NewCollageConfig(const CollageRequest& request) {
    TIVConfig* config = new TIVConfig();
    const int files = static_cast<int>(request.paths.size());
    config->SetConfig(TIV_CONFIG_NUM_INPUT_IMAGES, files);
    // With three paths, shown 0 stores 3 and shown 2 stores 2.
    config->SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, request.shown > 0 ? request.shown : files);
    config->SetConfig(TIV_CONFIG_COLLAGE_WIDTH, request.width);
    config->SetConfig(TIV_CONFIG_COLLAGE_HEIGHT, request.height);
    config->SetConfig(TIV_CONFIG_PIXEL_FORMAT, request.format);
    config->SetConfig(TIV_CONFIG_FACE_DETECTION, request.faceDetection);
    config->SetConfig(TIV_CONFIG_STITCHING, request.blending);
    config->SetConfig(TIV_CONFIG_RANDOM_PLACEMENT, request.randomPlacement);
    TIVCollectionUtility* paths = NewList();
    for (const std::string& path : request.paths) paths->TIVInsertItem(TIVString::Copy(path.c_str()));
    config->SetConfig(TIV_CONFIG_FILE_LIST, reinterpret_cast<intptr_t>(paths));
    // Without angles the key is not touched at all, which differs from storing an empty list.
    if (!request.angles.empty()) {
        TIVCollectionUtility* angles = NewList();
        for (int angle : request.angles) angles->TIVInsertItem(new TivInteger(angle));
        config->SetConfig(TIV_CONFIG_ANGLE_LIST, reinterpret_cast<intptr_t>(angles));
    }
    return config;
}
