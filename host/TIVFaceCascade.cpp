#include "host/TIVFaceCascade.h"

#include <exception>

std::unique_ptr<TIVFaceCascade> TIVFaceCascade::Load(const std::string& path) {
    auto cascade = std::make_unique<TIVFaceCascade>();
    try {
        if (cascade->m_classifier.load(path)) return cascade;
    } catch (const std::exception&) {
    }
    return nullptr;
}

cv::Size TIVFaceCascade::Window() const { return m_classifier.getOriginalWindowSize(); }

void TIVFaceCascade::Candidates(const cv::Mat& grey, double scaleStep, cv::Size smallest,
                                cv::Size largest, std::vector<cv::Rect>* found) {
    // No neighbours required: the caller groups the windows of all its searches at once.
    std::vector<cv::Rect> windows;
    m_classifier.detectMultiScale(grey, windows, scaleStep, 0, 0, smallest, largest);
    found->insert(found->end(), windows.begin(), windows.end());
}
