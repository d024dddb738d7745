/*
 * Reads a boosted Haar cascade of one-split trees from a file OpenCV can parse and searches grey
 * images with it. Load fills in the window, the stages with their stumps and then the features,
 * and gives the object out when all of it has passed the checks. A search takes two steps: Scales
 * lists the window factors that fit an image, and Candidates runs a range of that list through
 * TIVCascadeScale and clips the windows found to the image. Candidates appends to its result, so a
 * caller can search the list in parts.
 */
#include "host/TIVFaceCascade.h"

#include <algorithm>
#include <exception>
#include <string>

#include "host/TIVCascadeScale.h"

namespace {

// OpenCV lowers every stage threshold by this much when it reads a cascade.
constexpr float kStageThresholdEps = 1e-5f;

// A rectangle may touch the far edge: in a window 20 wide, x 12 with width 8 passes and width 9
// does not.
bool Inside(const cv::Rect& r, cv::Size window) {
    return r.x >= 0 && r.y >= 0 && r.width >= 0 && r.height >= 0 && r.x + r.width <= window.width &&
           r.y + r.height <= window.height;
}

}  // namespace

std::unique_ptr<TIVFaceCascade> TIVFaceCascade::Load(const std::string& path) {
    std::unique_ptr<TIVFaceCascade> cascade(new TIVFaceCascade());
    try {
        cv::FileStorage file(path, cv::FileStorage::READ);
        // Read stops at the first mismatch with its vectors partly filled, so an object that
        // failed is destroyed here.
        if (file.isOpened() && cascade->Read(file.getFirstTopLevelNode())) return cascade;
    } catch (const std::exception&) {
        // A file OpenCV cannot parse is no cascade.
    }
    return nullptr;
}

bool TIVFaceCascade::Read(const cv::FileNode& root) {
    if (!root.isMap() || static_cast<std::string>(root["stageType"]) != "BOOST" ||
        static_cast<std::string>(root["featureType"]) != "HAAR")
        return false;
    // Set before the features are read, because ReadFeatures checks each rectangle against it. A
    // missing width or height reads as 0 and is refused.
    m_window = cv::Size(static_cast<int>(root["width"]), static_cast<int>(root["height"]));
    if (m_window.width < 3 || m_window.height < 3) return false;
    if (!ReadStages(root["stages"]) || !ReadFeatures(root["features"])) return false;
    // Stumps name their feature by index, so the indices can be checked only once both lists are
    // complete.
    for (const Stump& stump : m_stumps)
        if (stump.feature < 0 || stump.feature >= static_cast<int>(m_features.size())) return false;
    return true;
}

// Each weak classifier must be a stump: one node (left, right, feature,
// threshold) and two leaves.
bool TIVFaceCascade::ReadStages(const cv::FileNode& stages) {
    if (!stages.isSeq() || stages.empty()) return false;
    for (const cv::FileNode& stageNode : stages) {
        const cv::FileNode weak = stageNode["weakClassifiers"];
        if (!weak.isSeq() || weak.empty()) return false;
        Stage stage;
        // The stumps of all stages share one vector and a stage is a range of it: after a first
        // stage of 3 stumps, the second has first 3.
        stage.first = static_cast<int>(m_stumps.size());
        stage.count = static_cast<int>(weak.size());
        stage.threshold = static_cast<float>(stageNode["stageThreshold"]) - kStageThresholdEps;
        for (const cv::FileNode& tree : weak) {
            const cv::FileNode node = tree["internalNodes"];
            const cv::FileNode leaves = tree["leafValues"];
            if (!node.isSeq() || node.size() != 4 || !leaves.isSeq() || leaves.size() != 2) return false;
            m_stumps.push_back({static_cast<int>(node[2]), static_cast<float>(node[3]),
                                static_cast<float>(leaves[0]), static_cast<float>(leaves[1])});
        }
        m_stages.push_back(stage);
    }
    return true;
}

// Upright features of two or three weighted rectangles inside the window.
bool TIVFaceCascade::ReadFeatures(const cv::FileNode& features) {
    if (!features.isSeq() || features.empty()) return false;
    for (const cv::FileNode& node : features) {
        // A feature without this entry reads as 0 and counts as upright.
        if (static_cast<int>(node["tilted"]) != 0) return false;
        const cv::FileNode rects = node["rects"];
        if (!rects.isSeq() || rects.size() < 2 || rects.size() > 3) return false;
        // Zeroed, so a feature of two rectangles has weight 0 in its third slot.
        Feature feature = {};
        int i = 0;
        for (const cv::FileNode& rect : rects) {
            if (!rect.isSeq() || rect.size() != 5) return false;
            feature.rects[i] = cv::Rect(static_cast<int>(rect[0]), static_cast<int>(rect[1]),
                                        static_cast<int>(rect[2]), static_cast<int>(rect[3]));
            feature.weights[i] = static_cast<float>(rect[4]);
            if (!Inside(feature.rects[i], m_window)) return false;
            ++i;
        }
        m_features.push_back(feature);
    }
    return true;
}

std::vector<float> TIVFaceCascade::Scales(cv::Size image, double scaleStep, cv::Size smallest) const {
    std::vector<float> all;
    // The negated test refuses NaN as well. With a step of 1 or less the windows would never
    // outgrow the image and the loop would not end.
    if (!(scaleStep > 1)) return all;
    for (double factor = 1;; factor *= scaleStep) {
        const cv::Size window(cvRound(m_window.width * factor), cvRound(m_window.height * factor));
        if (window.width > image.width || window.height > image.height) break;
        all.push_back(static_cast<float>(factor));
    }
    // The window sizes are taken again from the factors as stored, in single
    // precision, as OpenCV does.
    std::vector<float> scales;
    // Too large ends the list, as later windows only grow; too small is skipped. A 20-pixel
    // window, step 1.2 and a 30-pixel image give windows of 20, 24 and 29; a smallest of 24 leaves
    // factors 1.2 and 1.44.
    for (const float factor : all) {
        const cv::Size window(cvRound(m_window.width * factor), cvRound(m_window.height * factor));
        if (window.width > image.width || window.height > image.height) break;
        if (window.width < smallest.width || window.height < smallest.height) continue;
        scales.push_back(factor);
    }
    return scales;
}

void TIVFaceCascade::Candidates(const cv::Mat& grey, const std::vector<float>& scales, size_t first,
                                size_t count, std::vector<cv::Rect>* found, Evaluation evaluation) const {
    // The range test also covers an empty list, for which front() below would be undefined.
    if (grey.type() != CV_8UC1 || first >= scales.size()) return;
    // OpenCV cuts every scale's rows into as many stripes as the first scale
    // of the whole list has 32-window columns.
    const float top = scales.front();
    // An image 640 wide, a window 20 wide and a first factor of 1 give 621 columns and, rounded up
    // from 19.4, 20 stripes.
    const int columns = std::max(cvRound(grey.cols / top) + 1 - m_window.width, 0);
    const int stripes = cvCeil(columns / 32.);
    if (stripes < 1) return;
    std::vector<cv::Rect> windows;
    for (size_t i = first; i < std::min(scales.size(), first + count); ++i)
        TIVCascadeScale(*this, grey, scales[i], stripes).Run(evaluation, &windows);
    const cv::Rect bounds(0, 0, grey.cols, grey.rows);
    for (const cv::Rect& window : windows) {
        // Rectangles with nothing in common intersect to an empty one, which the area test drops.
        const cv::Rect clipped = window & bounds;
        if (clipped.area() > 0) found->push_back(clipped);
    }
}
