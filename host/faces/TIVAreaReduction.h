// The reduction of a grey image by cv::resize(..., cv::INTER_AREA) at a ratio
// that is not a whole number, made byte for byte as OpenCV makes it (the same
// weights, the same single-precision products and sums in the same order),
// but reading each source row once, in order, from a caller that may make the
// rows as they are asked for: the face search converts a decoded photo to
// grey a strip at a time instead of holding a full-size grey copy. OpenCV's
// own loop walks a table of weights per source pixel and reduces the rows two
// output rows share twice; this one reduces each row once.
#pragma once

#include <functional>
#include <vector>

#include <opencv2/core.hpp>

class TIVAreaReduction {
public:
    // The reduction of an image of `source` pixels by `scale` in both
    // directions, to the size cv::resize(src, dst, cv::Size(), scale, scale,
    // cv::INTER_AREA) gives.
    TIVAreaReduction(cv::Size source, double scale);

    // Whether this is OpenCV's result: the image shrinks, the ratio is not a
    // whole number (OpenCV reduces those another way), and the processor is
    // x86-64, where neither build fuses a product into a sum (elsewhere
    // OpenCV's build may, so cv::resize itself is to be used).
    bool Exact() const { return m_bExact; }

    cv::Size Size() const { return m_size; }

    // The reduced image. `row(y)` gives grey source row y (the source's width
    // of pixels, valid until the next call); it is asked for each row once, in
    // increasing order.
    cv::Mat Reduce(const std::function<const unsigned char*(int)>& row) const;

private:
    // The source pixels (or rows) one output pixel (or row) is made of: `count`
    // from `first`, their weights from `weight` on in the weights' list.
    struct Cell {
        int first;
        int count;
        size_t weight;
    };
    void Spread(const std::vector<Cell>& columns, int sourceWidth);
    void ReduceRow(const unsigned char* source, float* reduced) const;

    cv::Size m_size;
    bool m_bExact = false;
    std::vector<Cell> m_rows;
    std::vector<float> m_weights;
    // The columns' cells padded (Spread): `m_nCount` source pixels and their
    // weights for each column, column after column.
    int m_nCount = 0;
    std::vector<int> m_pixels;
    std::vector<float> m_shares;
};
