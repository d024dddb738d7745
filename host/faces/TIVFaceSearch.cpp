#include "host/faces/TIVFaceSearch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "host/faces/TIVAreaReduction.h"
#include "host/faces/TIVCascadeScale.h"
#include "host/faces/TIVFaceCascade.h"
#include "host/common/TIVPixelKey.h"

namespace {

// Long side of the grey copy the cascade searches. The search costs about the
// square of it; at 640 the faces that can frame a collage cell still span more
// than the smallest window, and on a multi-core machine the search of a
// 12-megapixel photo stays under half the time of decoding it.
constexpr int kSearchLongSide = 640;
// Search settings, tuned on the opencv-doc sample photos (every face found, no
// false ones): 20% steps between window sizes, a face confirmed by 5
// neighbouring windows. The same as OpenCV's detectMultiScale(grey, faces,
// 1.2, 5, 0, Size(smallest, smallest)) finds.
constexpr double kScaleStep = 1.2;
constexpr int kMinNeighbours = 5;
// The smallest face searched: a 24th of the search image's long side (26
// pixels at 640, so windows from 29 up), never under 24. A smaller face spans
// under a 24th of its photo, a few dozen pixels of a collage cell, too small
// to frame one. The window size under it held a seventh of the search's work;
// no face found in the sample photos, the labelled set or their enlargements
// changes without it (a second one, 29 pixels, does move faces whose windows
// it joins).
constexpr int kMinFaceSide = 24;
constexpr int kLongSidePerMinFace = 24;
// How close windows must be to count as neighbours: OpenCV's own grouping value.
constexpr double kGroupEps = 0.2;
// Only every other window size, the odd-numbered ones, is searched over the
// whole image; the others only in the regions around the windows found there.
// A face gives windows at several neighbouring sizes, so the sizes searched
// whole meet every face the whole search finds, and the search around them
// adds the windows the others give it, with the same levels, steps and
// grouping: the same faces on the sample photos and the labelled set, at
// about 0.4 of the cost (the smallest size alone held a fifth of it). A
// region is a window widened by kRegionMargin of its size on every side,
// regions that meet joined; a size is searched in a region when it is within
// kSizeRange of the size of a window there (farther ones added no window that
// mattered to a face).
constexpr double kRegionMargin = 0.6;
constexpr double kSizeRange = 1.5;

// A search of one window size has no other size to propose regions: that one
// is searched whole.
bool SearchedWhole(size_t level, size_t levels) { return level % 2 == 1 || levels == 1; }

// How a decoded format becomes one grey plane: its packed pixels' type and
// OpenCV's conversion; YUV420P's luma plane is grey as it stands (type
// CV_8UC1, no conversion); type -1 for other formats.
struct GreyForm {
    int type;
    int conversion;
};

GreyForm FormOf(const TIVBuffer& image) {
    switch (image.GetBufferPixelFormat()) {
        case TIV_PIXEL_FORMAT_YUV420P:
            return {CV_8UC1, -1};
        case TIV_PIXEL_FORMAT_RGB565:
            return {CV_8UC2, cv::COLOR_BGR5652GRAY};
        case TIV_PIXEL_FORMAT_ARGB8888:
            return {CV_8UC4, cv::COLOR_RGBA2GRAY};
        default:
            return {-1, -1};
    }
}

// `rows` of `image` in grey: a view of the luma plane, else a conversion.
cv::Mat Grey(const TIVBuffer& image, const GreyForm& form, const cv::Range& rows) {
    const cv::Mat pixels = cv::Mat(image.GetBufferHeight(), image.GetBufferWidth(), form.type, image.GetBuffer()).rowRange(rows);
    if (form.conversion < 0) return pixels;
    cv::Mat grey;
    cv::cvtColor(pixels, grey, form.conversion);
    return grey;
}

// The grey rows of a decoded image for a reduction that reads each once, in
// order, made a strip at a time: a conversion of a row is the same however
// many rows are converted with it, and no full-size grey copy is held.
class GreyRows {
public:
    GreyRows(const TIVBuffer& image, const GreyForm& form) : m_image(image), m_form(form) {}

    const unsigned char* Row(int y) {
        if (m_strip.empty() || y >= m_nFirst + m_strip.rows) {
            m_nFirst = y;
            m_strip = Grey(m_image, m_form, cv::Range(y, std::min(y + kStripRows, m_image.GetBufferHeight())));
        }
        return m_strip.ptr<unsigned char>(y - m_nFirst);
    }

private:
    static constexpr int kStripRows = 32;
    const TIVBuffer& m_image;
    const GreyForm m_form;
    cv::Mat m_strip;
    int m_nFirst = 0;
};

// The grey copy the search runs on, equalised (always a copy, never a view of
// the image), and its size relative to the image. A reduced copy is made
// while converting where TIVAreaReduction gives OpenCV's reduction exactly.
cv::Mat SearchImage(const TIVBuffer& image, double* scale) {
    const GreyForm form = FormOf(image);
    const int w = image.GetBufferWidth(), h = image.GetBufferHeight();
    if (form.type < 0 || w <= 0 || h <= 0) return cv::Mat();
    const int longSide = std::max(w, h);
    *scale = longSide > kSearchLongSide ? static_cast<double>(kSearchLongSide) / longSide : 1.0;
    cv::Mat reduced;
    if (*scale >= 1.0) {
        reduced = Grey(image, form, cv::Range(0, h));
    } else if (const TIVAreaReduction reduction(cv::Size(w, h), *scale); reduction.Exact()) {
        GreyRows rows(image, form);
        reduced = reduction.Reduce([&rows](int y) { return rows.Row(y); });
    } else {
        cv::resize(Grey(image, form, cv::Range(0, h)), reduced, cv::Size(), *scale, *scale, cv::INTER_AREA);
    }
    cv::Mat equalised;
    cv::equalizeHist(reduced, equalised);
    return equalised;
}

// The windows a search at `scale` tries in an image of `image` pixels for a
// cascade trained on `window`.
double Work(cv::Size image, cv::Size window, float scale) {
    const int step = TIVCascadeScale::StepAt(scale);
    const cv::Size positions = TIVCascadeScale::Positions(image, window, scale);
    return static_cast<double>((positions.width + step - 1) / step) * ((positions.height + step - 1) / step);
}

int SmallestFace(cv::Size search) {
    return std::max(kMinFaceSide, std::max(search.width, search.height) / kLongSidePerMinFace);
}

int Clamp(int value, int limit) { return value < 0 ? 0 : (value > limit ? limit : value); }

bool Before(const cv::Rect& a, const cv::Rect& b) {
    return std::tie(a.x, a.y, a.width, a.height) < std::tie(b.x, b.y, b.width, b.height);
}

// The regions around `windows` in an image of `size`, none meeting another.
std::vector<cv::Rect> Regions(const std::vector<cv::Rect>& windows, cv::Size size) {
    const cv::Rect bounds(0, 0, size.width, size.height);
    std::vector<cv::Rect> regions;
    for (const cv::Rect& window : windows) {
        const int margin = cvRound(window.width * kRegionMargin);
        cv::Rect region =
            cv::Rect(window.x - margin, window.y - margin, window.width + 2 * margin, window.height + 2 * margin) &
            bounds;
        // Joined with every region it meets, and again with those the join meets.
        for (size_t j = 0; j < regions.size();) {
            if ((regions[j] & region).area() > 0) {
                region |= regions[j];
                regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(j));
                j = 0;
            } else {
                ++j;
            }
        }
        regions.push_back(region);
    }
    return regions;
}

// Whether a window of `windows` inside `region` is within kSizeRange of `side`.
bool HoldsSizeNear(const std::vector<cv::Rect>& windows, const cv::Rect& region, double side) {
    return std::any_of(windows.begin(), windows.end(), [&](const cv::Rect& w) {
        return (w & region) == w && side <= w.width * kSizeRange && side * kSizeRange >= w.width;
    });
}

}  // namespace

TIVFaceSearch::TIVFaceSearch(const TIVBuffer& image)
    : m_nWidth(image.GetBufferWidth()), m_nHeight(image.GetBufferHeight()) {
    if (TIVHoldsItsPixels(image)) m_grey = SearchImage(image, &m_fScale);
}

std::vector<float> TIVFaceSearch::Scales(const TIVFaceCascade& cascade) const {
    const int smallest = SmallestFace(m_grey.size());
    return cascade.Scales(m_grey.size(), kScaleStep, cv::Size(smallest, smallest));
}

std::vector<TIVFaceBand> TIVFaceSearch::Bands(int count, const TIVFaceCascade& cascade) const {
    const std::vector<float> scales = Scales(cascade);
    std::vector<size_t> levels;
    std::vector<double> work;
    double total = 0;
    for (size_t i = 0; i < scales.size(); ++i) {
        if (!SearchedWhole(i, scales.size())) continue;
        levels.push_back(i);
        work.push_back(Work(m_grey.size(), cascade.Window(), scales[i]));
        total += work.back();
    }
    // A scale opens a new band when the work before it reaches the next share.
    std::vector<TIVFaceBand> bands;
    double before = 0;
    for (size_t k = 0; k < levels.size(); ++k) {
        const bool share = static_cast<int>(bands.size()) < count &&
                           before * count >= total * static_cast<double>(bands.size());
        if (bands.empty() || share) bands.push_back({scales, {}, 0});
        bands.back().levels.push_back(levels[k]);
        bands.back().work += work[k];
        before += work[k];
    }
    return bands;
}

void TIVFaceSearch::Search(const TIVFaceCascade& cascade, const TIVFaceBand& band,
                           std::vector<cv::Rect>* found) const {
    for (const size_t level : band.levels) cascade.Candidates(m_grey, band.scales, level, 1, found);
}

void TIVFaceSearch::SearchAround(const TIVFaceCascade& cascade, std::vector<cv::Rect>* windows) const {
    const std::vector<cv::Rect> found = *windows;
    const std::vector<cv::Rect> regions = Regions(found, m_grey.size());
    const std::vector<float> scales = Scales(cascade);
    for (size_t i = 0; i < scales.size(); ++i) {
        if (SearchedWhole(i, scales.size())) continue;
        const double side = cascade.Window().width * scales[i];
        std::vector<cv::Rect> near;
        for (const cv::Rect& region : regions)
            if (HoldsSizeNear(found, region, side)) near.push_back(region);
        cascade.CandidatesIn(m_grey, scales, i, near, windows);
    }
}

std::vector<TIVImgWindowDimension> TIVFaceSearch::Faces(std::vector<cv::Rect> windows) const {
    // Grouping numbers the groups in the order it meets their windows: a fixed
    // order makes the faces' order independent of which thread found what first.
    std::sort(windows.begin(), windows.end(), Before);
    TIVFaceCascade::Group(windows, kMinNeighbours, kGroupEps);
    std::vector<TIVImgWindowDimension> faces;
    for (const cv::Rect& r : windows) {
        TIVImgWindowDimension face;
        face.x_pos = Clamp(static_cast<int>(std::lround(r.x / m_fScale)), m_nWidth - 1);
        face.y_pos = Clamp(static_cast<int>(std::lround(r.y / m_fScale)), m_nHeight - 1);
        face.width = Clamp(static_cast<int>(std::lround(r.width / m_fScale)), m_nWidth - face.x_pos);
        face.height = Clamp(static_cast<int>(std::lround(r.height / m_fScale)), m_nHeight - face.y_pos);
        faces.push_back(face);
    }
    return faces;
}

TIVCollectionUtility* TIVFaceSearch::NewList(const std::vector<TIVImgWindowDimension>& faces) {
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    for (const TIVImgWindowDimension& face : faces) list->TIVInsertItem(new TIVImgWindowDimension(face));
    return list;
}
