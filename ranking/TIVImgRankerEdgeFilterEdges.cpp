// Edge maps and the counting helpers the projection search works with.
#include <cstring>

#include "core/TIVBuffer.h"
#include "ranking/TIVImgRankerEdgeFilter.h"

namespace {

// Edge maps hold only 0 or this value, so a sum of map bytes divided by it is a pixel count.
constexpr unsigned char kEdge = 255;

// 8 x centre minus the eight neighbours: zero on flat areas, large on edges.
int LaplacianResponse(const unsigned char* above, const unsigned char* row, const unsigned char* below, int x) {
    // Reads one pixel beyond x on each side and in both adjacent rows, so x must stay within
    // 1..width-2.
    const int neighbours = above[x - 1] + above[x] + above[x + 1] + row[x - 1] + row[x + 1] + below[x - 1] +
                           below[x] + below[x + 1];
    return 8 * row[x] - neighbours;
}

}  // namespace

// The caller owns the returned map. The comparison is signed: a centre of 110 among neighbours of
// 100 gives 880 - 800 = 80, an edge at threshold 80 but not at 81, while a dark centre gives a
// negative response. At threshold 0 even flat areas count as edges.
TIVBuffer* TIVImgRankerEdgeFilter::EdgeDetect(const unsigned char* grey, int width, int height, int threshold) {
    if (!grey || width < 1 || height < 1) return nullptr;
    TIVBuffer* edgeMap = new TIVBuffer(width, height, TIV_PIXEL_FORMAT_GREY8);
    unsigned char* out = edgeMap->GetBuffer();
    if (!out) {
        delete edgeMap;
        return nullptr;
    }
    // The loops below skip the outermost rows and columns, which lack neighbours; this leaves them
    // as non-edges.
    std::memset(out, 0, static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 1; y + 1 < height; ++y) {
        const unsigned char* row = grey + static_cast<size_t>(y) * width;
        unsigned char* outRow = out + static_cast<size_t>(y) * width;
        // Every inner pixel is written, edge or not: a store without a branch
        // lets the compiler run the row through vector instructions.
        for (int x = 1; x + 1 < width; ++x)
            outRow[x] = LaplacianResponse(row - width, row, row + width, x) >= threshold ? kEdge : 0;
    }
    return edgeMap;
}

// No bounds are checked: the band must lie inside the map, with stride as its row length in bytes.
int TIVImgRankerEdgeFilter::CountOneInaGivenBand(const unsigned char* edge, int x, int y, int bandW, int bandH,
                                                 int stride, int /*unused*/) {
    if (!edge) return 0;
    // Each edge pixel adds 255, so a 32-bit sum would overflow after about 8.4 million of them.
    long long sum = 0;
    for (int r = 0; r < bandH; ++r) {
        const unsigned char* row = edge + static_cast<size_t>(y + r) * stride + x;
        for (int c = 0; c < bandW; ++c) sum += row[c];
    }
    return static_cast<int>(sum / kEdge);
}

int TIVImgRankerEdgeFilter::GetTopOneIndexInaGivenBand(const unsigned char* edge, int col, int row, int nCols,
                                                       int bandH, int stride, int /*unused*/) {
    // Only the top quarter of the band is searched, and this limit doubles as the "no edge found"
    // result: 120 for a height of 480.
    const int limit = bandH / 4;
    int result = limit;
    if (!edge) return result;
    for (int c = col; c < col + nCols; ++c) {
        int steps = 0;
        while (steps < limit && edge[static_cast<size_t>(row + steps) * stride + c] != kEdge) ++steps;
        // Keeps the smallest offset from `row` over the columns, so the highest edge wins.
        if (steps < result) result = steps;
    }
    return result;
}

// `last` is inclusive, and null counts sum to zero. The divisor must be nonzero for a finite
// result.
float TIVImgRankerEdgeFilter::GetEdgeDensity(const int* counts, int /*unused*/, int first, int last, int divisor) {
    int sum = 0;
    if (counts) {
        for (int i = first; i <= last; ++i) sum += counts[i];
    }
    return static_cast<float>(sum) / static_cast<float>(divisor);
}

// Returns an index, not a value: {4, 9, 7, 7} with limit 9 gives 2, since the first of equals is
// kept; -1 means nothing qualifies.
int TIVImgRankerEdgeFilter::GetMaxLessThanGivenNumber(const int* values, int count, int limit) {
    int best = -1;
    for (int i = 0; values && i < count; ++i) {
        if (values[i] < limit && (best < 0 || values[i] > values[best])) best = i;
    }
    return best;
}

int TIVImgRankerEdgeFilter::CalculateAvgLumaValue(const unsigned char* grey, int width, int height) {
    if (!grey || width < 1 || height < 1) return 0;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    unsigned long long sum = 0;
    for (size_t i = 0; i < count; ++i) sum += grey[i];
    // Truncates: pixels 10 and 11 average to 10.
    return static_cast<int>(sum / count);
}
