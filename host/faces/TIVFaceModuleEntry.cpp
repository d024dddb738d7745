// The entry point of libplexa_faces.so: OpenCV's cascade classifier and window
// grouping for the native host's face search, behind TIVFaceModule::Api.
#include <exception>
#include <string>
#include <type_traits>

#include <opencv2/objdetect.hpp>

#include "host/TIVFaceModule.h"

namespace {

void* Load(const char* path) {
    try {
        auto* classifier = new cv::CascadeClassifier();
        if (classifier->load(path)) return classifier;
        delete classifier;
    } catch (const std::exception&) {
    }
    return nullptr;
}

void Release(void* classifier) { delete static_cast<cv::CascadeClassifier*>(classifier); }

cv::Size Window(const void* classifier) {
    return static_cast<const cv::CascadeClassifier*>(classifier)->getOriginalWindowSize();
}

bool Candidates(void* classifier, const cv::Mat* grey, double scaleStep, cv::Size smallest, cv::Size largest,
                std::vector<cv::Rect>* found) {
    try {
        // No neighbours required: the caller groups the windows of all its searches at once.
        std::vector<cv::Rect> windows;
        static_cast<cv::CascadeClassifier*>(classifier)->detectMultiScale(*grey, windows, scaleStep, 0, 0,
                                                                           smallest, largest);
        found->insert(found->end(), windows.begin(), windows.end());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool Group(std::vector<cv::Rect>* windows, int neighbours, double eps) {
    try {
        cv::groupRectangles(*windows, neighbours, eps);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

const TIVFaceModule::Api kApi = {Load, Release, Window, Candidates, Group};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TIVFaceModule::Api* PlexaFaceModule() { return &kApi; }

// The host calls this through TIVFaceModule::Entry: the two must agree.
static_assert(std::is_same<decltype(&PlexaFaceModule), TIVFaceModule::Entry>::value,
              "entry point and its declared type differ");
