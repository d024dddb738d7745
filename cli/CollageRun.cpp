/*
 * Drives the engine through one collage: each step posts a request, then blocks in Await until the
 * final response comes and compares it with the code expected. Create or Load has to succeed
 * first, because Edit, RefreshPlacements and Save work on the collage they leave behind. The
 * engine reaches its photos through the host services set by Activate, a wrapper that observes the
 * native host and supplies the decode failures used in error messages.
 */
#include "cli/CollageRun.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CollageInfoPrinter.h"
#include "cli/EngineFailure.h"
#include "cli/FileIdentity.h"
#include "cli/TemporaryFile.h"
#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVResponse.h"
#include "core/TIVString.h"
#include "core/TivInteger.h"
#include "engine/TIVEngineIntf.h"
#include "host/codecs/TIVImageWriter.h"
#include "model/TIVConfig.h"

namespace {

// Keeps creation and TIVConstruct together, so no list is used before it is constructed.
TIVCollectionUtility* NewList() {
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    return list;
}

// The angle of photo `photo`: the one given, or 0 past the end of `rotations`.
int RotationOf(const std::vector<int>& rotations, size_t photo) {
    return photo < rotations.size() ? rotations[photo] : 0;
}

// The engine request for `options`: photos in the order given, one angle each.
TIVConfig* BuildConfig(const PlexaOptions& options) {
    TIVConfig* config = new TIVConfig();
    TIVCollectionUtility* files = NewList();
    TIVCollectionUtility* angles = NewList();
    // One loop fills both lists, so entry i of `angles` belongs to entry i of `files`, even when
    // fewer rotations than photos were given.
    for (size_t i = 0; i < options.photos.size(); ++i) {
        files->TIVInsertItem(TIVString::Copy(options.photos[i].c_str()));
        angles->TIVInsertItem(new TivInteger(RotationOf(options.rotations, i)));
    }
    config->SetConfig(TIV_CONFIG_NUM_INPUT_IMAGES, static_cast<intptr_t>(options.photos.size()));
    config->SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, options.count);
    config->SetConfig(TIV_CONFIG_COLLAGE_WIDTH, options.width);
    config->SetConfig(TIV_CONFIG_COLLAGE_HEIGHT, options.height);
    config->SetConfig(TIV_CONFIG_STITCHING, options.blend);
    config->SetConfig(TIV_CONFIG_FACE_DETECTION, options.faces);
    config->SetConfig(TIV_CONFIG_RANDOM_PLACEMENT, options.random);
    config->SetConfig(TIV_CONFIG_PIXEL_FORMAT, options.format);
    config->SetConfig(TIV_CONFIG_LAYOUT_MODE, options.layout);
    // SetConfig takes integers, so the lists travel as their addresses.
    config->SetConfig(TIV_CONFIG_FILE_LIST, reinterpret_cast<intptr_t>(files));
    config->SetConfig(TIV_CONFIG_ANGLE_LIST, reinterpret_cast<intptr_t>(angles));
    return config;
}

// The photos to prefetch, with the angles BuildConfig gives the engine.
std::vector<TIVPrefetchPhoto> PrefetchPhotos(const std::vector<std::string>& paths,
                                             const std::vector<int>& rotations) {
    std::vector<TIVPrefetchPhoto> photos;
    for (size_t i = 0; i < paths.size(); ++i) photos.push_back({paths[i], RotationOf(rotations, i)});
    return photos;
}

// Sets the message of a collage that cannot be written to `path`; false.
bool Unwritable(const std::string& path, std::string& error) {
    error = "cannot write '" + path + "' (use a .jpg or .png name in a writable folder)";
    return false;
}

}  // namespace

CollageRun::CollageRun(bool prefetch)
    : m_observed(m_native), m_engine(new TIVEngineIntf(&m_response)), m_bPrefetch(prefetch) {
    // The services have to be in place before the first request, since the engine decodes through
    // them. No configuration exists yet; Create attaches again with its own.
    Activate();
    m_response.Attach(m_engine.get(), nullptr);
}

// The setting is not tied to an engine, so constructing another CollageRun replaces it; call this
// again before going back to this one.
void CollageRun::Activate() { TIVSetHostServices(&m_observed); }

CollageRun::~CollageRun() {
    // Waits only if the shutdown request was accepted, as otherwise no final response would be
    // due. The services and the photo memory go afterwards, because the engine may use both until
    // it has stopped.
    if (m_bRunning && m_engine->DeInitCollage() == 1) m_response.WaitForFinal();
    TIVSetHostServices(nullptr);
    m_native.ReleaseAll();
}

std::string CollageRun::DecodeFailure() const {
    const std::vector<std::string> failed = m_observed.DecodeFailures();
    return failed.empty() ? "" : failed.front();
}

bool CollageRun::Await(int expected, const std::string& what, std::string& error) {
    const int code = m_response.WaitForFinal();
    // Taken for every response, the expected one included, before the code is compared.
    const std::string reason = EngineFailure::Take(code);
    if (code == expected) return true;
    const std::string decode = DecodeFailure();
    // A recorded decode failure takes precedence over the engine's own reason. After that a
    // refused edit is told apart from a failed step, as in "swap was refused: " followed by the
    // reason.
    if (!decode.empty()) error = decode;
    else if (code == TIV_RESPONSE_EDITING_OPERATION_FAILED) error = what + " was refused: " + reason;
    else error = what + " failed: " + reason;
    return false;
}

bool CollageRun::Create(const PlexaOptions& options, std::string& error) {
    // Comes before the prefetch and the engine's start because the decoded sizes depend on the
    // canvas.
    m_native.SetCanvasSize(options.width, options.height);
    if (m_bPrefetch)
        m_native.Prefetch(PrefetchPhotos(options.photos, options.rotations), options.format, options.faces);
    TIVConfig* config = BuildConfig(options);
    m_response.Attach(m_engine.get(), config);
    if (m_engine->InitCollage(config) != 1) {
        delete config;   // never handed over
        error = "cannot start the engine";
        return false;
    }
    // From here on the destructor has to shut the engine down, even if the wait below ends in an
    // error.
    m_bRunning = true;
    return Await(TIV_RESPONSE_CREATE_COLLAGE_DONE, "making the collage", error);
}

bool CollageRun::Load(const std::string& file, std::string& error) {
    // The photos must decode to the sizes they had when the collage was made;
    // the engine decodes every one again, in the canvas's format, without faces.
    StoredCanvas stored;
    if (!ReadStoredCanvas(file, stored, error)) return false;
    m_native.SetCanvasSize(stored.width, stored.height);
    // The empty angle list makes RotationOf answer 0 for each stored photo.
    if (m_bPrefetch) m_native.Prefetch(PrefetchPhotos(stored.photos, {}), stored.format, false);
    // The engine takes a writable char pointer, hence the copy.
    std::string path = file;
    if (m_engine->LoadROIInfo(&path[0]) != 1) {
        error = "cannot load '" + file + "'";
        return false;
    }
    m_bRunning = true;
    if (!Await(TIV_RESPONSE_LOAD_ROI_INFO_DONE, "reading the collage in '" + file + "'", error)) return false;
    // Loading takes two requests: the first restores the description, this one the pixels. It is
    // posted only after the first has been answered as expected.
    if (m_engine->LoadDecodedBufferData() != 1) {
        error = "cannot decode the photos of '" + file + "'";
        return false;
    }
    return Await(TIV_RESPONSE_LOAD_DECODED_BUFFER_DATA_DONE, "decoding the collage's photos", error);
}

bool CollageRun::Edit(const PlexaOptions& options, std::string& error) {
    // The numbers are read without a size check, so the caller must supply enough: three for pan,
    // two for swap and zoom, one for replace and delete.
    const std::vector<int>& n = options.numbers;
    std::string photo = options.photos.empty() ? "" : options.photos.front();
    // Any start value but 1 serves: an unknown command posts nothing and must end in the error
    // below, not in Await, where no response would come.
    int posted = -2;
    int expected = 0;
    if (options.command == "swap") {
        posted = m_engine->SwapRoiAndRecreateCollage(n[0], n[1]);
        expected = TIV_RESPONSE_ROI_SWAPPING_DONE;
    } else if (options.command == "pan") {
        posted = m_engine->TranslateRoiAndRecreateCollage(n[0], n[1], n[2]);
        expected = TIV_RESPONSE_ROI_TRANSLATION_DONE;
    } else if (options.command == "zoom") {
        posted = m_engine->ResizeRoiAndRecreateCollage(n[0], n[1]);
        expected = TIV_RESPONSE_ROI_RESIZE_DONE;
    } else if (options.command == "replace") {
        posted = m_engine->ReplaceROI(n[0], &photo[0]);
        expected = TIV_RESPONSE_ROI_REPLACE_DONE;
    } else if (options.command == "add") {
        posted = m_engine->AddImage(&photo[0]);
        expected = TIV_RESPONSE_ADD_IMAGE_DONE;
    } else if (options.command == "delete") {
        posted = m_engine->DeleteImage(n[0]);
        expected = TIV_RESPONSE_DELETE_IMAGE_DONE;
    }
    if (posted != 1) {
        error = options.command + ": bad position or photo";
        return false;
    }
    return Await(expected, options.command, error);
}

bool CollageRun::RefreshPlacements(std::string& error) {
    // Every photo of a running collage holds its pixels, so this decodes
    // nothing and only answers with the current records.
    if (m_engine->LoadDecodedBufferData() != 1) {
        error = "cannot read the collage's records";
        return false;
    }
    return Await(TIV_RESPONSE_LOAD_DECODED_BUFFER_DATA_DONE, "reading the collage's records", error);
}

// The image, the description and the file mode are all completed in a temporary file, and only the
// rename touches the target. A return before that leaves an existing collage as it was.
bool CollageRun::Save(const std::string& path, std::string& error) {
    const std::string target = FileIdentity::Resolved(path);
    struct stat before;
    const bool replacing = stat(target.c_str(), &before) == 0;
    TemporaryFile::RemoveAbandoned(target);
    // Being beside the target keeps the rename within one file system, where it replaces the old
    // file in a single step.
    TemporaryFile temporary(TemporaryFile::NameBeside(target));
    std::vector<unsigned char> encoded;
    // Encoding goes to memory, so a failure here comes before WriteDirectly has created the file.
    if (TIVImageWriter::Encode(m_response.Canvas(), temporary.Path().c_str(), encoded) != 1)
        return Unwritable(path, error);
    // From the file's creation to its rename a signal waits: the engine appends
    // to the file by its name, which would make it again after a removal.
    const TemporaryFile::Finishing finishing;
    if (TIVImageWriter::WriteDirectly(encoded, temporary.Path().c_str()) != 1) return Unwritable(path, error);
    // The engine gets two names, the temporary file that receives the block and the absolute form
    // of the requested path, both as writable copies.
    std::string block = temporary.Path(), name = FileIdentity::Absolute(path);
    if (m_engine->SaveROIInfoAs(&block[0], &name[0]) != 1 ||
        !Await(TIV_RESPONSE_SAVE_ROI_INFO_DONE, "saving the collage description", error))
        return false;
    // The renamed file brings its own mode along, so a replaced file's mode is copied first. The
    // mask drops the file type bits: 0100640 becomes 0640.
    if ((replacing && chmod(temporary.Path().c_str(), before.st_mode & 07777) != 0) ||
        std::rename(temporary.Path().c_str(), target.c_str()) != 0) {
        error = "cannot write '" + path + "'";
        return false;
    }
    // Said only after the rename, when nothing is left under the temporary name to remove.
    temporary.Kept();
    return true;
}
