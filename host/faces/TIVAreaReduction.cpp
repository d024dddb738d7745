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
    cells(source.width, m_size.width, &m_columns);
    cells(source.height, m_size.height, &m_rows);
}

void TIVAreaReduction::ReduceRow(const unsigned char* source, float* reduced) const {
    for (size_t dx = 0; dx < m_columns.size(); ++dx) {
        const Cell& cell = m_columns[dx];
        const unsigned char* pixel = source + cell.first;
        const float* weight = m_weights.data() + cell.weight;
        float sum = 0;
        for (int k = 0; k < cell.count; ++k) sum += pixel[k] * weight[k];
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
