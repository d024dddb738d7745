#include "host/TIVFaceCascade.h"

#include <stdexcept>

TIVFaceCascade::TIVFaceCascade(const TIVFaceModule::Api& api, void* classifier)
    : m_api(api), m_pClassifier(classifier) {}

TIVFaceCascade::~TIVFaceCascade() { m_api.release(m_pClassifier); }

std::unique_ptr<TIVFaceCascade> TIVFaceCascade::Load(const std::string& path) {
    const TIVFaceModule::Api* api = TIVFaceModule::Loaded();
    void* classifier = api ? api->load(path.c_str()) : nullptr;
    return classifier ? std::unique_ptr<TIVFaceCascade>(new TIVFaceCascade(*api, classifier)) : nullptr;
}

cv::Size TIVFaceCascade::Window() const { return m_api.window(m_pClassifier); }

void TIVFaceCascade::Candidates(const cv::Mat& grey, double scaleStep, cv::Size smallest,
                                cv::Size largest, std::vector<cv::Rect>* found) {
    if (!m_api.candidates(m_pClassifier, &grey, scaleStep, smallest, largest, found))
        throw std::runtime_error("face cascade search failed");
}

void TIVFaceCascade::Group(std::vector<cv::Rect>& windows, int neighbours, double eps) {
    const TIVFaceModule::Api* api = TIVFaceModule::Loaded();
    if (!api || !api->group(&windows, neighbours, eps)) throw std::runtime_error("face window grouping failed");
}
