// The edge-projection search: the image is reduced to grey, turned into an edge
// map and projected onto ten vertical bands; the busiest band and its similar
// neighbours give the ROI's columns, empty row blocks above and below the busy
// part are cut away, and a content rectangle marks where the subject sits.
#include <algorithm>

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"
#include "model/TIVConfig.h"
#include "model/TIVImageInfoUnit.h"
#include "pixel/TIVMediaUtility.h"
#include "ranking/TIVImgRankerEdgeFilter.h"

namespace {

constexpr int kBands = 10;
constexpr int kReferenceWidth = 640;   // wider images are reduced to this width first
constexpr int kMinImageSide = 50;      // smaller images are their own ROI
constexpr int kCutBlockRows = 20;      // the top and bottom cuts test rows in blocks of this many
constexpr int kCutColumnMargin = 5;    // and ignore this many columns at each side of the ROI
constexpr int kMergeSimilarity = 85;   // a band differing from the busiest by under 85% of its count joins it
constexpr int kMaxMergeMisses = 4;     // a merge walk gives up after this many dissimilar bands in a row
constexpr float kSubjectShiftDrop = 20.0f;   // percent of the top-half maximum

void AppendRect(TIVCollectionUtility* list, const TIVImgWindowDimension& rect) {
    if (list) list->TIVInsertItem(new TIVImgWindowDimension(rect));
}

bool IsEmptyList(TIVCollectionUtility* list) { return !list || list->TIVGetCount() <= 0; }

// Index of the first largest of counts[first..end-1], -1 when the range is
// empty; `maxCount` receives that count (-1 for an empty range).
int FirstMaxIndex(const int* counts, int first, int end, int& maxCount) {
    int index = -1;
    maxCount = -1;
    for (int k = first; k < end; ++k) {
        if (counts[k] > maxCount) {
            maxCount = counts[k];
            index = k;
        }
    }
    return index;
}

// Bands merged on one side of `m`, walking away from it by `direction` until
// the band index leaves 0..9 or kMaxMergeMisses dissimilar bands in a row.
int CountSimilarBands(const int* counts, int m, int direction) {
    const int ref = counts[m];
    const int threshold = ref * kMergeSimilarity / 100;
    int merged = 0;
    int misses = 0;
    for (int k = m + direction; k >= 0 && k < kBands; k += direction) {
        const int difference = ref > counts[k] ? ref - counts[k] : counts[k] - ref;
        if (difference < threshold) {
            ++merged;
            misses = 0;
        } else if (++misses == kMaxMergeMisses) {
            break;
        }
    }
    return merged;
}

// The search's working state on one edge map: the ROI columns and rows in
// grey pixels, the band width and the band counts.
struct RoiSearch {
    const unsigned char* edge;
    int W;
    int H;
    int bw;
    int count[kBands];
    int x;
    int y;
    int width;
    int height;

    // True when some pixel of rows first..last (inclusive) inside the ROI's
    // columns, less the margins, is an edge.
    bool RowsHaveEdges(int first, int last) const {
        const int left = x + kCutColumnMargin;
        const int right = x + width - kCutColumnMargin - 1;
        for (int r = first; r <= last; ++r) {
            const unsigned char* row = edge + static_cast<size_t>(r) * W;
            for (int c = left; c <= right; ++c) {
                if (row[c] != 0) return true;
            }
        }
        return false;
    }

    void MergeSimilarNeighbours(int m) {
        const int left = m >= 1 ? CountSimilarBands(count, m, -1) : 0;
        const int right = m <= kBands - 2 ? CountSimilarBands(count, m, +1) : 0;
        x -= left * bw;
        width += (left + right) * bw;
    }

    // A lone band is widened to three, one band to its left, inside the image.
    void ExpandLoneBand() {
        if (width != bw) return;
        x = std::max(x - bw, 0);
        width = x + 3 * bw < W ? 3 * bw : W - x;
    }

    // Moves up from row H / 4 in blocks (never testing row 0); the first empty
    // block with rows left above it becomes the new top.
    void CutFromTop() {
        TIVDebugMsgFlow("HORIZONTALLY MIDDLE TO TOP");
        for (int row = H / 4; row >= 1;) {
            const int top = std::max(row - kCutBlockRows + 1, 1);
            const int next = top - 1;
            if (!RowsHaveEdges(top, row)) {
                if (next > 0) {
                    y = row;
                    height = H - y;
                }
                return;
            }
            row = next;
        }
    }

    // Moves down from three quarters of the remaining height in blocks; the
    // first empty block that ends above the image bottom ends the ROI.
    void CutFromBottom() {
        for (int b = (3 * height) / 4; b < H;) {
            const int last = std::min(b + kCutBlockRows - 1, H - 1);
            const int next = last + 1;
            if (!RowsHaveEdges(b, last)) {
                if (next < H) {
                    height -= H - next;
                    TIVDebugMsgFlow("ExtractRoi CUT FROM BOTTOM = %d", H - next);
                }
                return;
            }
            b = next;
        }
    }

    // Recounts the bands from x / bw while below the ROI's width in bands over
    // the upper half of the ROI; `m` becomes the busiest of them, or keeps its
    // value when none is counted.
    int RecountTopHalf(int& m) {
        std::fill(count, count + kBands, 0);
        for (int k = x / bw; k < width / bw; ++k) {
            count[k] = TIVImgRankerEdgeFilter::CountOneInaGivenBand(edge, k * bw, y, bw, height / 2, W);
        }
        int maxc;
        const int busiest = FirstMaxIndex(count, x / bw, width / bw, maxc);
        if (busiest >= 0) m = busiest;
        return maxc;
    }

    // Moves the subject band left while its left neighbour is nearly as busy
    // and no busier than its right one (a NaN drop, from maxc 0, stops it).
    int ShiftSubjectLeft(int m, int maxc) const {
        while (x / bw < m - 1) {
            const float drop = static_cast<float>(count[m] - count[m - 1]) * 100.0f / static_cast<float>(maxc);
            if (!(drop < kSubjectShiftDrop)) break;
            if (m + 1 < width / bw &&
                static_cast<float>(count[m] - count[m + 1]) * 100.0f / static_cast<float>(maxc) < drop) {
                break;
            }
            --m;
        }
        return m;
    }

    // Content rectangles are kept inside the ROI on the left: every later stage
    // treats them like faces lying within it.
    void AppendContentRect(TIVCollectionUtility* faces, int m) const {
        const int hf = width <= 2 * bw ? bw : 2 * bw;
        if (m >= 8) {
            TIVDebugMsgFlow("ExtractRoi no face case 2");
            if (width != W && IsEmptyList(faces)) {
                AppendRect(faces, TIVMakeRect(std::max(bw * (m - 1) - x, 0), 0, 2 * bw, hf));
            }
        } else if (m <= 2) {
            TIVDebugMsgFlow("ExtractRoi no face case 3");
            AppendRect(faces, TIVMakeRect(std::max(2 * bw - x, 0), 0, 4 * bw, hf));
        } else {
            // Bands wide and columns scanned for the subject's top, for m = 3..7.
            static const int kWideBands[] = {5, 6, 5, 4, 3};
            static const int kScanBands[] = {4, 5, 4, 3, 2};
            const int scan = kScanBands[m - 3] * bw;
            const int top = TIVImgRankerEdgeFilter::GetTopOneIndexInaGivenBand(edge, m * bw, y, scan, H, W);
            AppendRect(faces, TIVMakeRect(std::max(bw * (m - 1) - x, 0), top, kWideBands[m - 3] * bw, hf));
        }
    }
};

// Maps a rectangle of the reduced grey image back to decoded-image pixels.
void ScaleRect(TIVImgWindowDimension& rect, float sx, float sy) {
    rect.x_pos = static_cast<int>(static_cast<float>(rect.x_pos) * sx);
    rect.width = static_cast<int>(static_cast<float>(rect.width) * sx);
    rect.y_pos = static_cast<int>(static_cast<float>(rect.y_pos) * sy);
    rect.height = static_cast<int>(static_cast<float>(rect.height) * sy);
}

void ScaleResults(TIVImgWindowDimension& roi, TIVImgWindowDimension& core, TIVCollectionUtility* faces,
                  float sx, float sy) {
    ScaleRect(roi, sx, sy);
    ScaleRect(core, sx, sy);
    const int count = faces ? faces->TIVGetCount() : 0;
    for (int i = 0; i < count; ++i) {
        TIVImgWindowDimension* face = static_cast<TIVImgWindowDimension*>(faces->TIVGetAtPosition(i));
        if (face) ScaleRect(*face, sx, sy);
    }
}

// The decoded image a search works on: the record's own buffer, or one decoded
// in the configured format for this call alone, whose wrapper is detached from
// the host memory and released with this object. Without a configuration there
// is no format to decode in, so there is no image.
class SearchImage {
public:
    SearchImage(TIVImageInfoUnit* unit, TIVConfig* config) : m_pImage(unit->m_pImgBuffer), m_pOwned(nullptr) {
        if (m_pImage || !config) return;
        TIVMediaUtility media;
        media.TIVSetRotation(unit->m_nRotation);
        const e_TIVBufferPixelFormat format =
            *static_cast<e_TIVBufferPixelFormat*>(config->GetConfig(TIV_CONFIG_PIXEL_FORMAT));
        m_pOwned = media.TIVDecode(unit->m_pFilePath, format, true, nullptr);
        m_pImage = m_pOwned;
    }
    ~SearchImage() {
        if (!m_pOwned) return;
        m_pOwned->SetBufferPointer(nullptr);
        delete m_pOwned;
    }
    SearchImage(const SearchImage&) = delete;
    SearchImage& operator=(const SearchImage&) = delete;

    TIVBuffer* Get() const { return m_pImage; }

private:
    TIVBuffer* m_pImage;
    TIVBuffer* m_pOwned;
};

// Height of the grey image a w x h picture is searched at: the reference
// width's height at the picture's aspect ratio (single precision), made even.
int ReferenceHeight(int w, int h) {
    const int height = static_cast<int>(static_cast<float>(kReferenceWidth) /
                                        (static_cast<float>(w) / static_cast<float>(h)));
    return height & ~1;
}

// Grey image of `image` at full size, or reduced to refW x refH; null for a
// pixel format the search does not read (logged) or when no image can be made.
TIVBuffer* MakeGreyImage(TIVBuffer* image, bool reduce, int refW, int refH, int& avg) {
    const int w = image->GetBufferWidth();
    const int h = image->GetBufferHeight();
    const e_TIVBufferPixelFormat format = image->GetBufferPixelFormat();
    switch (format) {
        case TIV_PIXEL_FORMAT_RGB565:
            return reduce ? TIVImgRankerEdgeFilter::TIVResizeIntoGrayScaleRGB565N(image, refW, refH, avg)
                          : TIVImgRankerEdgeFilter::GetGrayScaleImageN(image, w, h, avg);
        case TIV_PIXEL_FORMAT_ARGB8888:
            return reduce ? TIVImgRankerEdgeFilter::TIVResizeIntoGrayScaleARGB8888N(image, refW, refH, avg)
                          : TIVImgRankerEdgeFilter::GetGrayScaleImageARGB8888(image, w, h, avg);
        case TIV_PIXEL_FORMAT_YUV420P:
            return reduce ? TIVImgRankerEdgeFilter::TIVResizeIntoGrayScaleYUV420N(image, refW, refH, avg)
                          : TIVImgRankerEdgeFilter::GetGrayScaleImageYUV420P(image, w, h, avg);
        default:
            TIVDebugMsgException("TIVExtractROI pixelFmt not set = %d", static_cast<int>(format));
            return nullptr;
    }
}

}  // namespace

int TIVImgRankerEdgeFilter::TIVExtractROI(TIVImageInfoUnit* unit, TIVImgWindowDimension* roi,
                                          TIVImgWindowDimension* core, TIVCollectionUtility* faces,
                                          float* density) {
    if (!unit || !roi || !core) return -2;
    SearchImage image(unit, m_pTIVConfig);
    if (!image.Get()) return -2;
    const int w = image.Get()->GetBufferWidth();
    const int h = image.Get()->GetBufferHeight();

    if (w < kMinImageSide || h < kMinImageSide) {
        *roi = TIVMakeRect(0, 0, w, h);
        TIVDebugMsgFlow("TIVExtractROI Image Width or Height even less than 50, returning full height and width "
                        "as roi [imgWidth %d imgHeight %d]",
                        w, h);
        return 1;
    }

    const int refH = ReferenceHeight(w, h);
    const bool reduce = static_cast<long long>(w) * h > static_cast<long long>(kReferenceWidth) * refH;
    int avg = 0;
    TIVBuffer* grey = MakeGreyImage(image.Get(), reduce, kReferenceWidth, refH, avg);
    if (!grey) return -2;
    const int gw = grey->GetBufferWidth();
    const int gh = grey->GetBufferHeight();

    TIVBuffer* edge = EdgeDetect(grey->GetBuffer(), gw, gh, avg);
    if (!edge) {
        TIVDebugMsgException("TIVExtractROI pFinalBuffer == NULL");
        delete grey;
        return -2;
    }
    TIVImgWindowDimension found = ExtractRoi(edge->GetBuffer(), gw, gh, core, faces, density, avg);
    if (reduce) {
        ScaleResults(found, *core, faces, static_cast<float>(w) / static_cast<float>(gw),
                     static_cast<float>(h) / static_cast<float>(gh));
    }
    *roi = found;
    delete grey;
    delete edge;
    return 1;
}

TIVImgWindowDimension TIVImgRankerEdgeFilter::ExtractRoi(const unsigned char* edge, int W, int H,
                                                         TIVImgWindowDimension* core, TIVCollectionUtility* faces,
                                                         float* /*density*/, int avg) {
    const TIVImgWindowDimension whole = TIVMakeRect(0, 0, W, H);
    RoiSearch search{edge, W, H, W / kBands, {}, 0, 0, 0, 0};
    if (!edge || search.bw == 0) return whole;
    const int bw = search.bw;

    int total = 0;
    for (int i = 0; i < kBands; ++i) {
        search.count[i] = CountOneInaGivenBand(edge, i * bw, 0, bw, H, W);
        total += search.count[i];
    }
    int maxCount;
    int m = FirstMaxIndex(search.count, 0, kBands, maxCount);
    if (total < (W * H) / 50) {
        if (core) *core = whole;
        return whole;
    }

    search.x = m * bw;
    search.width = bw;
    search.height = H;
    search.MergeSimilarNeighbours(m);
    search.ExpandLoneBand();
    search.CutFromTop();
    search.CutFromBottom();
    const TIVImgWindowDimension found = TIVMakeRect(search.x, search.y, search.width, search.height);
    if (core) *core = TIVMakeRect(search.width / 4, 0, search.width / 2, search.height);

    if (avg == 0) {
        TIVDebugMsgFlow("ExtractRoi average is zero so returning");
        return found;
    }
    const int maxc = search.RecountTopHalf(m);
    m = search.ShiftSubjectLeft(m, maxc);
    search.AppendContentRect(faces, m);
    return found;
}
