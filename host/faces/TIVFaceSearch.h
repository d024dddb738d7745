// One image's face search: the equalised grey copy the cascade runs on; every
// other window size searched over the whole copy, split into bands that
// separate threads can search at once; the other sizes searched only around
// the windows those found; and the grouping of all windows into faces in the
// image's pixels. The search keeps its own copy; once made, any threads may
// search its bands.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"

class TIVFaceCascade;

// Scale factors searched together: scales[i] for every i of `levels` (in
// order) of the whole search's list `scales`, and an estimate of their work in
// window positions tried.
struct TIVFaceBand {
    std::vector<float> scales;
    std::vector<size_t> levels;
    double work = 0;
};

class TIVFaceSearch {
public:
    // Reads `image` (RGB565, ARGB8888 or YUV420P) now and never again. Throws
    // what OpenCV throws (a damaged size, exhausted memory).
    explicit TIVFaceSearch(const TIVBuffer& image);

    // False when the image had no pixels, too few bytes or another format.
    bool Searchable() const { return !m_grey.empty(); }

    // At most `count` bands of about equal work for `cascade`: together they
    // hold every odd-numbered scale (the second, the fourth, ...) of the whole
    // search, each once, in order (fewer bands when one scale outweighs a
    // share; none when the image fits under two window sizes).
    std::vector<TIVFaceBand> Bands(int count, const TIVFaceCascade& cascade) const;

    // Appends the windows `cascade` accepts in `band` to `found`. Throws what
    // OpenCV throws.
    void Search(const TIVFaceCascade& cascade, const TIVFaceBand& band, std::vector<cv::Rect>* found) const;

    // Appends to `windows`, the windows of every band, those `cascade` accepts
    // at the scales no band holds, searched only in the regions around
    // `windows` and only at the sizes near theirs there. Throws what OpenCV
    // throws.
    void SearchAround(const TIVFaceCascade& cascade, std::vector<cv::Rect>* windows) const;

    // The faces, in the image's pixels, of the windows found over all bands.
    // Equal windows in any order give equal faces in the same order.
    std::vector<TIVImgWindowDimension> Faces(std::vector<cv::Rect> windows) const;

    // A new list (the caller's) of copies of `faces`.
    static TIVCollectionUtility* NewList(const std::vector<TIVImgWindowDimension>& faces);

    // The grey copy searched, and every scale a whole search of it visits.
    const cv::Mat& Grey() const { return m_grey; }
    std::vector<float> Scales(const TIVFaceCascade& cascade) const;

private:
    cv::Mat m_grey;
    double m_fScale = 1.0;   // search pixels per image pixel
    int m_nWidth;
    int m_nHeight;
};
