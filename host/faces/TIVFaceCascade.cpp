#include "host/faces/TIVFaceCascade.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "host/faces/TIVCascadeScale.h"

namespace {

// OpenCV lowers every stage threshold by this much when it reads a cascade.
constexpr float kStageThresholdEps = 1e-5f;

// Trained windows are a few dozen pixels; a larger one is no face cascade.
constexpr int kMaxWindow = 1024;

// `value` as an int when it is a whole number in range.
bool Whole(double value, int* out) {
    if (!(value == std::floor(value)) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return false;
    *out = static_cast<int>(value);
    return true;
}

bool Inside(const cv::Rect& r, cv::Size window) {
    return r.x >= 0 && r.y >= 0 && r.width >= 0 && r.height >= 0 && r.x <= window.width &&
           r.y <= window.height && r.width <= window.width - r.x && r.height <= window.height - r.y;
}

// The largest grey level and the first whole number a float cannot hold exactly
// next to its neighbours.
constexpr double kMaxGrey = 255;
constexpr double kExactFloat = 16777216;   // 2^24

// The whole-number form of `feature` (Feature::inner): 0 unless its weights
// have that shape and its weighted sums stay under 2^24.
int WholeForm(const TIVFaceCascade::Feature& feature) {
    const float inner = feature.weights[1];
    const bool third = feature.weights[2] != 0.0f;
    if (feature.weights[0] != -1.0f || inner != std::floor(inner) || std::fabs(inner) > 1024 ||
        (third && feature.weights[2] != inner))
        return 0;
    const double areas = feature.rects[1].area() + (third ? feature.rects[2].area() : 0);
    const double largest = kMaxGrey * (feature.rects[0].area() + std::fabs(inner) * areas);
    return largest < kExactFloat ? static_cast<int>(inner) : 0;
}

// Appends `windows` clipped to an image of `size`, those left with no area
// dropped.
void Clip(const std::vector<cv::Rect>& windows, cv::Size size, std::vector<cv::Rect>* found) {
    const cv::Rect bounds(0, 0, size.width, size.height);
    for (const cv::Rect& window : windows) {
        const cv::Rect clipped = window & bounds;
        if (clipped.area() > 0) found->push_back(clipped);
    }
}

}  // namespace

std::unique_ptr<TIVFaceCascade> TIVFaceCascade::Load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    if (!file || !(content << file.rdbuf())) return nullptr;
    const std::string text = content.str();
    const std::unique_ptr<TIVCascadeXml::Element> storage = TIVCascadeXml::Parse(text);
    std::unique_ptr<TIVFaceCascade> cascade(new TIVFaceCascade());
    // The cascade is the storage's first element, as OpenCV reads it.
    if (!storage || storage->name != "opencv_storage" || storage->children.empty() ||
        !cascade->Read(storage->children.front()))
        return nullptr;
    return cascade;
}

bool TIVFaceCascade::Read(const TIVCascadeXml::Element& root) {
    const TIVCascadeXml::Element* stageType = root.Child("stageType");
    const TIVCascadeXml::Element* featureType = root.Child("featureType");
    const TIVCascadeXml::Element* width = root.Child("width");
    const TIVCascadeXml::Element* height = root.Child("height");
    if (!stageType || stageType->Word() != "BOOST" || !featureType || featureType->Word() != "HAAR" || !width ||
        !height || !width->Integer(&m_window.width) || !height->Integer(&m_window.height))
        return false;
    if (m_window.width < 3 || m_window.height < 3 || m_window.width > kMaxWindow || m_window.height > kMaxWindow)
        return false;
    const TIVCascadeXml::Element* stages = root.Child("stages");
    const TIVCascadeXml::Element* features = root.Child("features");
    if (!stages || !features || !ReadStages(*stages) || !ReadFeatures(*features)) return false;
    for (const Stump& stump : m_stumps)
        if (stump.feature < 0 || stump.feature >= static_cast<int>(m_features.size())) return false;
    return true;
}

// Each weak classifier must be a stump: one node (left, right, feature,
// threshold) and two leaves.
bool TIVFaceCascade::ReadStages(const TIVCascadeXml::Element& stages) {
    if (stages.children.empty()) return false;
    std::vector<double> node, leaves, threshold;
    for (const TIVCascadeXml::Element& stageNode : stages.children) {
        const TIVCascadeXml::Element* weak = stageNode.Child("weakClassifiers");
        const TIVCascadeXml::Element* limit = stageNode.Child("stageThreshold");
        if (!weak || weak->children.empty() || !limit || !limit->Numbers(&threshold) || threshold.size() != 1)
            return false;
        Stage stage;
        stage.first = static_cast<int>(m_stumps.size());
        stage.count = static_cast<int>(weak->children.size());
        stage.threshold = static_cast<float>(threshold[0]) - kStageThresholdEps;
        for (const TIVCascadeXml::Element& tree : weak->children) {
            const TIVCascadeXml::Element* nodeText = tree.Child("internalNodes");
            const TIVCascadeXml::Element* leafText = tree.Child("leafValues");
            int feature = 0;
            if (!nodeText || !leafText || !nodeText->Numbers(&node) || node.size() != 4 ||
                !leafText->Numbers(&leaves) || leaves.size() != 2 || !Whole(node[2], &feature))
                return false;
            m_stumps.push_back({feature, static_cast<float>(node[3]), static_cast<float>(leaves[0]),
                                static_cast<float>(leaves[1])});
        }
        m_stages.push_back(stage);
    }
    return true;
}

// Upright features of two or three weighted rectangles inside the window.
bool TIVFaceCascade::ReadFeatures(const TIVCascadeXml::Element& features) {
    if (features.children.empty()) return false;
    std::vector<double> numbers;
    for (const TIVCascadeXml::Element& node : features.children) {
        int tilted = 0;
        const TIVCascadeXml::Element* tiltedText = node.Child("tilted");
        if (tiltedText && (!tiltedText->Integer(&tilted) || tilted != 0)) return false;
        const TIVCascadeXml::Element* rects = node.Child("rects");
        if (!rects || rects->children.size() < 2 || rects->children.size() > 3) return false;
        Feature feature = {};
        int i = 0;
        for (const TIVCascadeXml::Element& rect : rects->children) {
            cv::Rect& r = feature.rects[i];
            if (!rect.Numbers(&numbers) || numbers.size() != 5 || !Whole(numbers[0], &r.x) ||
                !Whole(numbers[1], &r.y) || !Whole(numbers[2], &r.width) || !Whole(numbers[3], &r.height) ||
                !Inside(r, m_window))
                return false;
            feature.weights[i++] = static_cast<float>(numbers[4]);
        }
        feature.inner = WholeForm(feature);
        m_features.push_back(feature);
    }
    return true;
}

std::vector<float> TIVFaceCascade::Scales(cv::Size image, double scaleStep, cv::Size smallest) const {
    std::vector<float> all;
    if (!(scaleStep > 1)) return all;
    for (double factor = 1;; factor *= scaleStep) {
        const cv::Size window(cvRound(m_window.width * factor), cvRound(m_window.height * factor));
        if (window.width > image.width || window.height > image.height) break;
        all.push_back(static_cast<float>(factor));
    }
    // The window sizes are taken again from the factors as stored, in single
    // precision, as OpenCV does.
    std::vector<float> scales;
    for (const float factor : all) {
        const cv::Size window(cvRound(m_window.width * factor), cvRound(m_window.height * factor));
        if (window.width > image.width || window.height > image.height) break;
        if (window.width < smallest.width || window.height < smallest.height) continue;
        scales.push_back(factor);
    }
    return scales;
}

int TIVFaceCascade::Stripes(const cv::Mat& grey, const std::vector<float>& scales, size_t first) const {
    if (grey.type() != CV_8UC1 || first >= scales.size()) return 0;
    // OpenCV cuts every scale's rows into as many stripes as the first scale
    // of the whole list has 32-window columns.
    return cvCeil(TIVCascadeScale::Positions(grey.size(), m_window, scales.front()).width / 32.);
}

void TIVFaceCascade::Candidates(const cv::Mat& grey, const std::vector<float>& scales, size_t first,
                                size_t count, std::vector<cv::Rect>* found, Evaluation evaluation) const {
    const int stripes = Stripes(grey, scales, first);
    if (stripes < 1) return;
    std::vector<cv::Rect> windows;
    for (size_t i = first; i < std::min(scales.size(), first + count); ++i)
        TIVCascadeScale(*this, grey, scales[i], stripes).Run(evaluation, &windows);
    Clip(windows, grey.size(), found);
}

void TIVFaceCascade::CandidatesIn(const cv::Mat& grey, const std::vector<float>& scales, size_t index,
                                  const std::vector<cv::Rect>& regions, std::vector<cv::Rect>* found,
                                  Evaluation evaluation) const {
    const int stripes = Stripes(grey, scales, index);
    if (stripes < 1 || regions.empty()) return;
    std::vector<cv::Rect> windows;
    TIVCascadeScale(*this, grey, scales[index], stripes).RunIn(evaluation, regions, &windows);
    Clip(windows, grey.size(), found);
}
