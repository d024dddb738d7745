/*
 * Loads a cascade of LBP stumps from XML and slides its window over a grey image at several sizes.
 * Load hands the text to Read, which checks feature indices and rectangles up front, because the
 * search loops follow them unchecked. Scales proposes the factors, Candidates shrinks the image
 * for each one, and SearchLevel tests the positions of that level. The searches are const and keep
 * their working buffers local.
 */
#include "ProtoLbpCascade.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <opencv2/imgproc.hpp>

#include "host/TIVCascadeXml.h"

namespace {

// OpenCV lowers every stage threshold by this much when it reads a cascade.
constexpr float kStageThresholdEps = 1e-5f;

// Converts a parsed number only when it is whole and fits. The range is tested before the cast,
// which would be undefined for a value out of range; NaN is caught by the first comparison,
// infinity by the second.
bool Whole(double value, int* out) {
    if (value != std::floor(value) || std::fabs(value) > 2147483647.0) return false;
    *out = static_cast<int>(value);
    return true;
}

// The 16 corners of a feature's 3 x 3 grid of `block`-sized blocks, as offsets
// in an integral image of `step` values a row: corner (row i, column j) at i * 4 + j.
void GridCorners(const cv::Rect& block, int step, int corners[16]) {
    // For a block at (1, 2) of 3 x 4 pixels and a step of 25, corner (row 1, column 2) is stored
    // at index 6 as (2 + 4) * 25 + 1 + 6 = 157.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) corners[i * 4 + j] = (block.y + i * block.height) * step + block.x + j * block.width;
}

// The four indices name the block's top left, top right, bottom left and bottom right corners, in
// that order.
inline int Block(const int* p, const int* c, int a, int b, int d, int e) { return p[c[a]] - p[c[b]] - p[c[d]] + p[c[e]]; }

// The LBP code of the grid whose corners are `c` at `p`: the blocks clockwise
// from the top left, each a bit (from the highest) set when its sum reaches the centre's.
inline int Code(const int* p, const int* c) {
    // Equal sums set the bit, so a perfectly flat patch has code 255.
    const int centre = Block(p, c, 5, 6, 9, 10);
    return (Block(p, c, 0, 1, 4, 5) >= centre ? 128 : 0) | (Block(p, c, 1, 2, 5, 6) >= centre ? 64 : 0) |
           (Block(p, c, 2, 3, 6, 7) >= centre ? 32 : 0) | (Block(p, c, 6, 7, 10, 11) >= centre ? 16 : 0) |
           (Block(p, c, 10, 11, 14, 15) >= centre ? 8 : 0) | (Block(p, c, 9, 10, 13, 14) >= centre ? 4 : 0) |
           (Block(p, c, 8, 9, 12, 13) >= centre ? 2 : 0) | (Block(p, c, 4, 5, 8, 9) >= centre ? 1 : 0);
}

}  // namespace

std::unique_ptr<ProtoLbpCascade> ProtoLbpCascade::Load(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    // An empty file fails here too, since inserting no characters sets the stream's fail bit.
    if (!file || !(content << file.rdbuf())) return nullptr;
    std::unique_ptr<ProtoLbpCascade> cascade(new ProtoLbpCascade());
    if (!cascade->Read(content.str())) return nullptr;
    return cascade;
}

bool ProtoLbpCascade::Read(const std::string& text) {
    const std::unique_ptr<TIVCascadeXml::Element> storage = TIVCascadeXml::Parse(text);
    if (!storage || storage->children.empty()) return false;
    const TIVCascadeXml::Element& root = storage->children.front();
    const TIVCascadeXml::Element* featureType = root.Child("featureType");
    const TIVCascadeXml::Element* width = root.Child("width");
    const TIVCascadeXml::Element* height = root.Child("height");
    const TIVCascadeXml::Element* stages = root.Child("stages");
    const TIVCascadeXml::Element* features = root.Child("features");
    if (!featureType || featureType->Word() != "LBP" || !width || !height || !width->Integer(&m_window.width) ||
        !height->Integer(&m_window.height) || !stages || !features || m_window.width < 3 || m_window.height < 3)
        return false;
    std::vector<double> numbers;
    for (const TIVCascadeXml::Element& stageNode : stages->children) {
        const TIVCascadeXml::Element* weak = stageNode.Child("weakClassifiers");
        const TIVCascadeXml::Element* limit = stageNode.Child("stageThreshold");
        if (!weak || !limit || !limit->Numbers(&numbers) || numbers.size() != 1) return false;
        // Recorded before its stumps are added, so the current stump count is the index of its
        // first one. The threshold is taken now because the trees below reuse `numbers`.
        m_stages.push_back({static_cast<int>(m_stumps.size()), static_cast<int>(weak->children.size()),
                            static_cast<float>(numbers[0]) - kStageThresholdEps});
        for (const TIVCascadeXml::Element& tree : weak->children) {
            const TIVCascadeXml::Element* nodes = tree.Child("internalNodes");
            const TIVCascadeXml::Element* leaves = tree.Child("leafValues");
            std::vector<double> leafValues;
            Stump stump = {};
            // Of the 11 numbers the third is the feature index and the last eight are the subset
            // words; the first two are not used.
            if (!nodes || !leaves || !nodes->Numbers(&numbers) || numbers.size() != 11 ||
                !leaves->Numbers(&leafValues) || leafValues.size() != 2 || !Whole(numbers[2], &stump.feature))
                return false;
            for (int i = 0; i < 8; ++i)
                if (!Whole(numbers[3 + i], &stump.subset[i])) return false;
            stump.left = static_cast<float>(leafValues[0]);
            stump.right = static_cast<float>(leafValues[1]);
            m_stumps.push_back(stump);
        }
    }
    for (const TIVCascadeXml::Element& node : features->children) {
        const TIVCascadeXml::Element* rect = node.Child("rect");
        cv::Rect block;
        // The whole 3 x 3 grid must lie in the window, or the search would read outside the
        // integral. In a window 24 wide, a block at x 3 may be 7 wide (3 + 21 = 24) but not 8.
        if (!rect || !rect->Numbers(&numbers) || numbers.size() != 4 || !Whole(numbers[0], &block.x) ||
            !Whole(numbers[1], &block.y) || !Whole(numbers[2], &block.width) || !Whole(numbers[3], &block.height) ||
            block.x < 0 || block.y < 0 || block.width < 1 || block.height < 1 ||
            block.x + 3 * block.width > m_window.width || block.y + 3 * block.height > m_window.height)
            return false;
        m_features.push_back(block);
    }
    // The features are read after the stumps, so the indices can only be checked here.
    for (const Stump& stump : m_stumps)
        if (stump.feature < 0 || stump.feature >= static_cast<int>(m_features.size())) return false;
    // Without stages nothing would refuse a window, and the search would return every position.
    return !m_stages.empty();
}

std::vector<float> ProtoLbpCascade::Scales(cv::Size image, double scaleStep, int smallest) const {
    std::vector<float> scales;
    // A step of 1 or less gives an empty list instead of an endless loop. With a 24-pixel window,
    // a step of 1.2 and `smallest` 30, the sizes 24 and 29 are passed over and factor 1.44 (35
    // pixels) comes first.
    for (double factor = 1; scaleStep > 1; factor *= scaleStep) {
        const cv::Size window(cvRound(m_window.width * factor), cvRound(m_window.height * factor));
        if (window.width > image.width || window.height > image.height) break;
        if (window.width >= smallest && window.height >= smallest) scales.push_back(static_cast<float>(factor));
    }
    return scales;
}

void ProtoLbpCascade::Candidates(const cv::Mat& grey, const std::vector<float>& scales, std::vector<cv::Rect>* found,
                                 int step) const {
    if (grey.type() != CV_8UC1) return;
    cv::Mat level;
    for (const float scale : scales) {
        const cv::Size size(cvRound(grey.cols / scale), cvRound(grey.rows / scale));
        // Skips rather than stops, because the caller's factors may come in any order.
        if (size.width < m_window.width || size.height < m_window.height) continue;
        cv::resize(grey, level, size, 0, 0, cv::INTER_LINEAR_EXACT);
        // At exactly factor 2 the default step is already 1.
        SearchLevel(level, scale, step > 0 ? step : (scale >= 2 ? 1 : 2), found);
    }
}

void ProtoLbpCascade::SearchLevel(const cv::Mat& level, float scale, int step, std::vector<cv::Rect>* found) const {
    cv::Mat sums;
    cv::integral(level, sums, CV_32S);
    const int rowStep = static_cast<int>(sums.step1());
    // Sixteen offsets per stump, in stump order, worked out once per level because they depend on
    // its row length.
    std::vector<int> corners(m_stumps.size() * 16);
    for (size_t i = 0; i < m_stumps.size(); ++i)
        GridCorners(m_features[m_stumps[i].feature], rowStep, &corners[i * 16]);
    // Counts of positions: the integral is one larger than the level, so a level 30 wide and a
    // window of 24 give 7, x from 0 to 6.
    const cv::Size positions(sums.cols - m_window.width, sums.rows - m_window.height);
    const cv::Size size(cvRound(m_window.width * scale), cvRound(m_window.height * scale));
    for (int y = 0; y < positions.height; y += step) {
        const int* row = sums.ptr<int>(y);
        for (int x = 0; x < positions.width; x += step) {
            const int* p = row + x;
            // Stays 1 while the window passes, becomes 0 when the first stage refuses it and
            // negative when a later one does.
            int result = 1;
            const Stump* stump = m_stumps.data();
            const int* c = corners.data();
            for (size_t s = 0; s < m_stages.size() && result > 0; ++s) {
                float total = 0;
                for (int i = 0; i < m_stages[s].count; ++i, ++stump, c += 16) {
                    const int code = Code(p, c);
                    // The upper three bits of the code pick the word and the lower five the bit:
                    // code 200 looks at bit 8 of subset[6].
                    total += (stump->subset[code >> 5] & (1 << (code & 31))) ? stump->left : stump->right;
                }
                if (total < m_stages[s].threshold) result = -static_cast<int>(s);
            }
            if (result > 0) found->emplace_back(cvRound(x * scale), cvRound(y * scale), size.width, size.height);
            // Together with the loop's own increment this skips one position: at step 2, a refusal
            // at x 4 leads on to x 8.
            if (result == 0) x += step;
        }
    }
}
