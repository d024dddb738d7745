// One image's face search: the equalised grey copy the cascade runs on, its
// window sizes split into bands that separate cascades can search at once, and
// the grouping of every band's windows into faces in the image's pixels. The
// search keeps its own copy; once made, any threads may search its bands.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"

class TIVFaceCascade;

// Scale factors searched together: scales[first] to scales[first + count - 1]
// of the whole search's list `scales`, and an estimate of their work in window
// positions tried.
struct TIVFaceBand {
    std::vector<float> scales;
    size_t first = 0;
    size_t count = 0;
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
    // hold every scale of the whole search, each once, in order (fewer bands
    // when one scale outweighs a share; none for an image under the window).
    std::vector<TIVFaceBand> Bands(int count, const TIVFaceCascade& cascade) const;

    // Appends the windows `cascade` accepts in `band` to `found`. Throws what
    // OpenCV throws.
    void Search(const TIVFaceCascade& cascade, const TIVFaceBand& band, std::vector<cv::Rect>* found) const;

    // The faces, in the image's pixels, of the windows found over all bands.
    // Equal windows in any order give equal faces in the same order.
    std::vector<TIVImgWindowDimension> Faces(std::vector<cv::Rect> windows) const;

    // A new list (the caller's) of copies of `faces`.
    static TIVCollectionUtility* NewList(const std::vector<TIVImgWindowDimension>& faces);

private:
    cv::Mat m_grey;
    double m_fScale = 1.0;   // search pixels per image pixel
    int m_nWidth;
    int m_nHeight;
};
