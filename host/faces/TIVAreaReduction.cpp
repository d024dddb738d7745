#include "host/faces/TIVAreaReduction.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// OpenCV leaves out a source pixel's share of a cell when it is this small.
constexpr double kNoShare = 1e-3;

}  // namespace

TIVAreaReduction::TIVAreaReduction(cv::Size source, double scale)
    : m_size(cv::saturate_cast<int>(source.width * scale), cv::saturate_cast<int>(source.height * scale)) {
    // OpenCV's ratio of source to reduced pixels, and its test for a whole one.
    const double ratio = 1. / scale;
    const int whole = cv::saturate_cast<int>(ratio);
#if defined(__x86_64__)
    m_bExact = ratio >= 1 && std::abs(ratio - whole) >= DBL_EPSILON && m_size.width > 0 && m_size.height > 0 &&
               m_size != source;
#else
    (void)whole;
#endif
    // Each cell covers `ratio` source pixels from dx * ratio: a part of the
    // pixel it starts in, the whole ones, a part of the one it ends in, each
    // weighted by its share of the cell (the last cell may be cut short).
    const auto cells = [&](int sourceSize, int reducedSize, std::vector<Cell>* out) {
        for (int dx = 0; dx < reducedSize; ++dx) {
            const double start = dx * ratio, end = start + ratio;
            const double width = std::min(ratio, sourceSize - start);
            int first = cvCeil(start), last = cvFloor(end);
            last = std::min(last, sourceSize - 1);
            first = std::min(first, last);
            Cell cell{first, 0, m_weights.size()};
            if (first - start > kNoShare) {
                cell.first = first - 1;
                m_weights.push_back(static_cast<float>((first - start) / width));
            }
            for (int sx = first; sx < last; ++sx) m_weights.push_back(static_cast<float>(1.0 / width));
            if (end - last > kNoShare) m_weights.push_back(static_cast<float>(std::min(std::min(end - last, 1.), width) / width));
            cell.count = static_cast<int>(m_weights.size() - cell.weight);
            out->push_back(cell);
        }
    };
    if (!m_bExact) return;
    std::vector<Cell> columns;
    cells(source.width, m_size.width, &columns);
    cells(source.height, m_size.height, &m_rows);
    Spread(columns, source.width);
}

// Every column's cell padded to as many source pixels as the widest has, the
// pixels added weighted 0 after the cell's own: a sum plus a product of 0 is
// the sum, so each column's sum is OpenCV's, and the loop over the columns
// has no branches on their sizes (about as fast on one core as an AVX2
// gather of eight columns at a time, which was measured and not kept).
void TIVAreaReduction::Spread(const std::vector<Cell>& columns, int sourceWidth) {
    m_nCount = 0;
    for (const Cell& cell : columns) m_nCount = std::max(m_nCount, cell.count);
    const size_t count = static_cast<size_t>(m_nCount);
    m_pixels.assign(count * columns.size(), 0);
    m_shares.assign(count * columns.size(), 0.0f);
    for (size_t dx = 0; dx < columns.size(); ++dx)
        for (int k = 0; k < m_nCount; ++k) {
            const size_t at = dx * count + static_cast<size_t>(k);
            m_pixels[at] = std::min(columns[dx].first + k, sourceWidth - 1);   // an added one: any pixel
            if (k < columns[dx].count) m_shares[at] = m_weights[columns[dx].weight + static_cast<size_t>(k)];
        }
}

void TIVAreaReduction::ReduceRow(const unsigned char* source, float* reduced) const {
    const int* pixel = m_pixels.data();
    const float* share = m_shares.data();
    for (int dx = 0; dx < m_size.width; ++dx) {
        float sum = 0;
        for (int k = 0; k < m_nCount; ++k, ++pixel, ++share) sum += source[*pixel] * *share;
        reduced[dx] = sum;
    }
}

cv::Mat TIVAreaReduction::Reduce(const std::function<const unsigned char*(int)>& row) const {
    cv::Mat reduced(m_size, CV_8UC1);
    const int width = m_size.width;
    // The reduced source row last made, kept for the next output row, which
    // may start with it.
    std::vector<float> last(width), sums(width);
    int lastRow = -1;
    for (int dy = 0; dy < m_size.height; ++dy) {
        const Cell& cell = m_rows[static_cast<size_t>(dy)];
        for (int k = 0; k < cell.count; ++k) {
            if (cell.first + k != lastRow) {
                lastRow = cell.first + k;
                ReduceRow(row(lastRow), last.data());
            }
            const float weight = m_weights[cell.weight + static_cast<size_t>(k)];
            // The first share starts the sum, as 0 plus it would.
            if (k == 0)
                for (int dx = 0; dx < width; ++dx) sums[dx] = weight * last[dx];
            else
                for (int dx = 0; dx < width; ++dx) sums[dx] += weight * last[dx];
        }
        unsigned char* out = reduced.ptr<unsigned char>(dy);
        for (int dx = 0; dx < width; ++dx) out[dx] = cv::saturate_cast<unsigned char>(sums[dx]);
    }
    return reduced;
}
