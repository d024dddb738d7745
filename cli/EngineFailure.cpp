/*
 * Turns the engine's exception lines into one short reason for the tool to print. Note looks a
 * line up in a table of text fragments and lets the matching row word the reason, which stays in a
 * process-wide string until Take hands it out and empties it. When no line matched, Take falls
 * back on the meaning of the answer code. Both hold one mutex around that string, so lines may be
 * noted from worker threads while another thread takes.
 */
#include "cli/EngineFailure.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/TIVResponse.h"

namespace {

std::mutex gMutex;
std::string gReason;   // the first reason noted since the last Take

// A fragment of an exception line that names a reason, and the words for it.
struct Reason {
    const char* fragment;
    std::string (*words)(const char* line);
};

// The scan starts at ": a " because sscanf matches from the first character it is given. From
// "...: a 300 x 200 canvas has no room for 9 cells" it reads 300, 200 and 9, giving "the canvas is
// too small for 9 photos (300x200 pixels)". Unless all three numbers are read, the general wording
// is used.
std::string CanvasTooSmall(const char* line) {
    int width = 0, height = 0, cells = 0;
    const char* a = std::strstr(line, ": a ");
    if (!a || std::sscanf(a, ": a %d x %d canvas has no room for %d cells", &width, &height, &cells) != 3)
        return "the canvas is too small for its photos";
    return "the canvas is too small for " + std::to_string(cells) + " photos (" + std::to_string(width) + "x" +
           std::to_string(height) + " pixels)";
}

// These take a line they do not read so that they fit the function pointer in Reason.
std::string OutOfMemory(const char*) { return "out of memory"; }
std::string NoRegion(const char*) { return "no region of interest was found in the photo"; }
std::string NoImage(const char*) { return "there is no photo at that position (positions count from 0)"; }
std::string NothingToChange(const char*) { return "nothing to change"; }
std::string TooSmall(const char*) { return "the region cannot get any smaller"; }
std::string Undecodable(const char*) { return "the new photo cannot be decoded"; }
std::string BadRequest(const char*) { return "the canvas or the number of photos is not usable"; }

// Rows are tried from the top and the first fragment found decides, so a narrow fragment must
// stand above a wider one that matches the same line.
const Reason kReasons[] = {
    {"canvas has no room for", CanvasTooSmall},
    {"TIVRoiPlacementDoProcess: bad request", BadRequest},
    {"no memory for a message", OutOfMemory},
    {"Failed to create thread", OutOfMemory},
    {"pasteRoiOnCanvas: no canvas of", OutOfMemory},
    {"DoBlurOverlapArea has no", OutOfMemory},
    {"blendImages: no image of", OutOfMemory},
    {"DoAddImage: no ROI for", NoRegion},
    {": no image at", NoImage},
    {"NO TRANSLATION", NothingToChange},
    {"NO RESIZE new WH is same as old", NothingToChange},
    {"NO RESIZE ROI has become very small", TooSmall},
    {"could not decode the new picture", Undecodable},
};

std::string MeaningOf(int code) {
    switch (code) {
        case -1: return "the engine did not answer";
        case TIV_RESPONSE_STITCHING_FAILED: return "the photos could not be pasted onto the canvas";
        case TIV_RESPONSE_EDITING_OPERATION_FAILED:
            return "a position outside the collage (they count from 0), or nothing to change";
        default: return "the engine could not carry it out";
    }
}

}  // namespace

void EngineFailure::Note(const char* line) {
    if (!line) return;
    for (const Reason& reason : kReasons) {
        if (!std::strstr(line, reason.fragment)) continue;
        std::lock_guard<std::mutex> lock(gMutex);
        // Later lines do not replace a reason already held; the words are a string of their own,
        // so `line` need not outlive the call.
        if (gReason.empty()) gReason = reason.words(line);
        return;
    }
}

std::string EngineFailure::Take(int code) {
    std::lock_guard<std::mutex> lock(gMutex);
    std::string words = gReason.empty() ? MeaningOf(code) : gReason;
    // Cleared under the same lock as the read, so a reason noted in between cannot be wiped
    // unread.
    gReason.clear();
    return words;
}
