/*
 * Takes one random collage through two engines: the first creates, edits and saves it, the second
 * loads the file and edits it once more. Each engine call passes its return value to Expect, which
 * waits for the final answer, counts it in the tally and notes a fault when the code is not an
 * allowed one, so calls follow one another. m_nCount follows the number of photos shown, because
 * the random indices of Edit and the last swap of Reload have to point at existing records. Live
 * sets it, and adds and deletes change it.
 */
#include "SoakCollage.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVResponse.h"
#include "core/TIVString.h"
#include "core/TivInteger.h"
#include "engine/TIVEngineIntf.h"
#include "host/TIVNativeResponse.h"
#include "model/TIVConfig.h"

namespace {

// A bound on every answer, far above the slowest collage of the run even
// under a sanitizer; a missing answer is a fault, not a hang.
constexpr int kAnswerBoundMs = 300000;
// What a call refused at once counts as.
constexpr int kRefused = -2;

// The layouts hold up to nine photos; a picture alone has no neighbour to blend with.
constexpr int kMostPhotos = 9;
constexpr int kFewestPhotos = 2;

TIVCollectionUtility* NewList() {
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    return list;
}

char* Text(std::string& text) { return &text[0]; }

}  // namespace

SoakCollage::SoakCollage(std::mt19937& random, const std::vector<std::string>& photos, const std::string& workDir,
                         SoakTally& tally)
    : m_random(random), m_photos(photos), m_workDir(workDir), m_tally(tally) {}

// Both ends are included, and low must not exceed high.
int SoakCollage::Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

SoakCollage::Request SoakCollage::Choose() {
    static const int kFormats[] = {TIV_PIXEL_FORMAT_RGB565, TIV_PIXEL_FORMAT_ARGB8888, TIV_PIXEL_FORMAT_YUV420P};
    Request request;
    request.shown = Between(kFewestPhotos, kMostPhotos - 2);   // room for adds
    // At most 7 + 2 = 9 files, as many as a layout holds. The one or two beyond `shown` are files
    // the collage has to leave out.
    const int files = request.shown + Between(0, 2);
    for (int k = 0; k < files; ++k) {
        // Drawn with repetition, so a collage may hold the same photo twice. The list must not be
        // empty, or the range would be 0 to -1.
        request.files.push_back(m_photos[Between(0, static_cast<int>(m_photos.size()) - 1)]);
        request.angles.push_back(90 * Between(0, 3));
    }
    request.width = Between(120, 1280);
    request.height = Between(120, 1280);
    request.format = kFormats[Between(0, 2)];
    request.blending = Between(0, 1) == 1;
    request.faces = Between(0, 1) == 1;
    request.random = Between(0, 3) == 0;
    return request;
}

TIVConfig* SoakCollage::NewConfig(const Request& request) const {
    TIVConfig* config = new TIVConfig();
    config->SetConfig(TIV_CONFIG_NUM_INPUT_IMAGES, static_cast<int>(request.files.size()));
    config->SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, request.shown);
    config->SetConfig(TIV_CONFIG_COLLAGE_WIDTH, request.width);
    config->SetConfig(TIV_CONFIG_COLLAGE_HEIGHT, request.height);
    config->SetConfig(TIV_CONFIG_PIXEL_FORMAT, request.format);
    config->SetConfig(TIV_CONFIG_STITCHING, request.blending);
    config->SetConfig(TIV_CONFIG_FACE_DETECTION, request.faces);
    config->SetConfig(TIV_CONFIG_RANDOM_PLACEMENT, request.random);
    TIVCollectionUtility* files = NewList();
    TIVCollectionUtility* angles = NewList();
    for (size_t k = 0; k < request.files.size(); ++k) {
        files->TIVInsertItem(TIVString::Copy(request.files[k].c_str()));
        angles->TIVInsertItem(new TivInteger(request.angles[k]));
    }
    // The two lists travel as pointers cast to intptr_t. Entry k of one belongs to entry k of the
    // other.
    config->SetConfig(TIV_CONFIG_FILE_LIST, reinterpret_cast<intptr_t>(files));
    config->SetConfig(TIV_CONFIG_ANGLE_LIST, reinterpret_cast<intptr_t>(angles));
    return config;
}

bool SoakCollage::Expect(const std::string& operation, int posted, TIVNativeResponse& response,
                         const std::vector<int>& allowed) {
    // The engine call has already run as the argument of Expect. After a refusal there is no
    // answer to wait for, and waiting could use up the whole bound of 300 seconds.
    const int code = posted == 1 ? response.WaitForFinal(kAnswerBoundMs) : kRefused;
    ++m_tally.answers[operation][code];
    for (int expected : allowed)
        if (code == expected) return true;
    m_tally.faults.push_back("collage " + std::to_string(m_nIndex) + ": " + operation + " answered " +
                             std::to_string(code));
    return false;
}

bool SoakCollage::Live(int index, int edits) {
    m_nIndex = index;
    const Request request = Choose();
    m_nCount = request.shown;
    const std::string file = m_workDir + "/soak-" + std::to_string(index) + ".jpg";
    // Clears a file that an interrupted run may have left under the same name.
    std::remove(file.c_str());

    bool sound = true;
    {
        // Declared before the engine, so it is destroyed after it and the engine's pointer to it
        // holds to the end.
        TIVNativeResponse response;
        TIVEngineIntf engine(&response);
        TIVConfig* config = NewConfig(request);
        response.Attach(&engine, config);
        const int posted = engine.InitCollage(config);
        if (posted != 1) delete config;
        if (!Expect("create", posted, response, {TIV_RESPONSE_CREATE_COLLAGE_DONE})) {
            // Without a collage there is nothing to edit or save, but the engine is still
            // de-initialised before it goes.
            Expect("end", engine.DeInitCollage(), response, {TIV_RESPONSE_EVENT_DEINIT_DONE});
            return false;
        }
        // Edit stands before `&& sound`, so an earlier fault does not stop the remaining edits.
        for (int k = 0; k < edits; ++k) sound = Edit(engine, response) && sound;
        std::string path = file;
        sound = Expect("save", engine.SaveROIInfo(Text(path)), response, {TIV_RESPONSE_SAVE_ROI_INFO_DONE}) && sound;
        sound = Expect("end", engine.DeInitCollage(), response, {TIV_RESPONSE_EVENT_DEINIT_DONE}) && sound;
    }
    sound = Reload(file) && sound;
    std::remove(file.c_str());
    return sound;
}

bool SoakCollage::Edit(TIVEngineIntf& engine, TIVNativeResponse& response) {
    // a and b may be equal, which makes the swap one of a photo with itself.
    const int a = Between(0, m_nCount - 1), b = Between(0, m_nCount - 1);
    std::string photo = m_photos[Between(0, static_cast<int>(m_photos.size()) - 1)];
    switch (Between(0, 5)) {
        case 0:
            return Expect("swap", engine.SwapRoiAndRecreateCollage(a, b), response,
                          {TIV_RESPONSE_ROI_SWAPPING_DONE});
        case 1:   // a pan or zoom that would change nothing is refused
            return Expect("pan", engine.TranslateRoiAndRecreateCollage(a, Between(-60, 60), Between(-60, 60)),
                          response, {TIV_RESPONSE_ROI_TRANSLATION_DONE, TIV_RESPONSE_EDITING_OPERATION_FAILED});
        case 2:
            return Expect("zoom", engine.ResizeRoiAndRecreateCollage(a, Between(-15, 15)), response,
                          {TIV_RESPONSE_ROI_RESIZE_DONE, TIV_RESPONSE_EDITING_OPERATION_FAILED});
        case 3:
            return Expect("replace", engine.ReplaceROI(a, Text(photo)), response, {TIV_RESPONSE_ROI_REPLACE_DONE});
        case 4: {
            // At nine photos the add is skipped and counts as a success, without an entry in the
            // tally.
            if (m_nCount >= kMostPhotos) return true;
            // A photo whose edge search finds nothing is refused.
            const bool added = Expect("add", engine.AddImage(Text(photo)), response,
                                      {TIV_RESPONSE_ADD_IMAGE_DONE, TIV_RESPONSE_EDITING_OPERATION_FAILED});
            TIVCollectionUtility* records = response.Placements();
            // A refused add passes as well, so `added` does not prove that a photo came in; the
            // count is read from the records instead of being raised by one.
            if (added && records) m_nCount = records->TIVGetCount();
            return added;
        }
        default: {
            if (m_nCount <= kFewestPhotos) return true;
            const bool deleted =
                Expect("delete", engine.DeleteImage(a), response, {TIV_RESPONSE_DELETE_IMAGE_DONE});
            // Only the done code passes here, so one photo fewer is certain.
            if (deleted) --m_nCount;
            return deleted;
        }
    }
}

// The saved collage rebuilt in a fresh engine: loaded with a new canvas,
// decoded again, edited once, ended.
bool SoakCollage::Reload(const std::string& file) {
    TIVNativeResponse response;
    TIVEngineIntf engine(&response);
    // There is no configuration to attach: the collage comes from the file.
    response.Attach(&engine, nullptr);
    std::string path = file;
    if (!Expect("load", engine.LoadROIInfo(Text(path)), response, {TIV_RESPONSE_LOAD_ROI_INFO_DONE})) {
        Expect("end", engine.DeInitCollage(), response, {TIV_RESPONSE_EVENT_DEINIT_DONE});
        return false;
    }
    bool sound = Expect("decode", engine.LoadDecodedBufferData(), response,
                        {TIV_RESPONSE_LOAD_DECODED_BUFFER_DATA_DONE});
    // The count carried over from Live gives the last index, 1 for a collage of two, so the file
    // has to hold as many records as the edits left.
    sound = Expect("swap", engine.SwapRoiAndRecreateCollage(0, m_nCount - 1), response,
                   {TIV_RESPONSE_ROI_SWAPPING_DONE}) && sound;
    return Expect("end", engine.DeInitCollage(), response, {TIV_RESPONSE_EVENT_DEINIT_DONE}) && sound;
}
