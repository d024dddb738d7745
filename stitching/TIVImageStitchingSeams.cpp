#include <cstdlib>
#include <vector>

#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"
#include "model/TIVRoiNeighbourInfoNode.h"
#include "stitching/TIVImageStitching.h"

namespace {

// A mean colour difference above this across a line marks a hard edge.
constexpr int kEdgeThreshold = 10;

// An ARGB8888 canvas whose bytes 0-2 are compared and averaged; byte 3 is
// left alone. Only inner pixels, whose four neighbours exist, are measured
// or smoothed.
class ArgbCanvas {
public:
    ArgbCanvas(unsigned char* pixels, int width, int height,
               const std::vector<TIVImageStitching::KeptFace>& frozen)
        : m_pixels(pixels), m_width(width), m_height(height), m_frozen(frozen) {}

    bool Inner(int x, int y) const { return x >= 1 && x <= m_width - 2 && y >= 1 && y <= m_height - 2; }

    int Difference(int xa, int ya, int xb, int yb) const {
        const unsigned char* a = At(xa, ya);
        const unsigned char* b = At(xb, yb);
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    }

    // Kept faces are never averaged with what lies around them.
    void Average(int x, int y, int xa, int ya, int xb, int yb) {
        for (const TIVImageStitching::KeptFace& face : m_frozen)
            if (x >= face.box.x_pos && x < face.box.x_pos + face.box.width && y >= face.box.y_pos &&
                y < face.box.y_pos + face.box.height)
                return;
        unsigned char* p = At(x, y);
        const unsigned char* a = At(xa, ya);
        const unsigned char* b = At(xb, yb);
        for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>((a[c] + b[c]) >> 1);
    }

private:
    unsigned char* At(int x, int y) const {
        return m_pixels + (static_cast<size_t>(y) * m_width + x) * 4;
    }

    unsigned char* m_pixels;
    int m_width;
    int m_height;
    const std::vector<TIVImageStitching::KeptFace>& m_frozen;
};

// Mean difference between the rows above and below row y over columns
// x0..x1, divided by `count` whatever the number of inner pixels.
int RowEdge(const ArgbCanvas& canvas, int y, int x0, int x1, int count) {
    long long sum = 0;
    for (int x = x0; x <= x1; ++x)
        if (canvas.Inner(x, y)) sum += canvas.Difference(x, y - 1, x, y + 1);
    return static_cast<int>(sum / count);
}

int ColumnEdge(const ArgbCanvas& canvas, int x, int y0, int y1, int count) {
    long long sum = 0;
    for (int y = y0; y <= y1; ++y)
        if (canvas.Inner(x, y)) sum += canvas.Difference(x - 1, y, x + 1, y);
    return static_cast<int>(sum / count);
}

// Side-by-side cells: a horizontal edge is looked for from six rows above the
// overlap's bottom end to four rows below it; the first one found is smoothed
// over up to three rows each way, never past the searched range.
void SmoothTallOverlap(ArgbCanvas& canvas, const TIVRoiNeighbourInfoNode& node) {
    const int x0 = node.ovX + 1, x1 = node.ovX + node.overlapW;
    const int y0 = node.ovY + node.overlapH - 6;
    for (int r = 0; r <= 10; ++r) {
        if (RowEdge(canvas, y0 + r, x0, x1, node.overlapW) <= kEdgeThreshold) continue;
        const int last = y0 + r + 3 < y0 + 9 ? y0 + r + 3 : y0 + 9;
        for (int row = y0 + r - 3; row <= last; ++row)
            for (int x = x0; x <= x1; ++x)
                if (canvas.Inner(x, row)) canvas.Average(x, row, x, row - 1, x, row + 1);
        return;
    }
}

// Stacked cells: vertical edges are looked for from four columns before the
// overlap's right end to sixteen past it, and each one found is smoothed over
// the ten columns before it up to nine after it.
void SmoothWideOverlap(ArgbCanvas& canvas, const TIVRoiNeighbourInfoNode& node) {
    const int y0 = node.ovY, y1 = node.ovY + node.overlapH - 1;
    const int end = node.ovX + node.overlapW;
    for (int c = -9; c <= 11; ++c) {
        const int x = end + 5 + c;
        if (ColumnEdge(canvas, x, y0, y1, node.overlapH) <= kEdgeThreshold) continue;
        const int last = x + 9 < end + 15 ? x + 9 : end + 15;
        for (int col = x - 10; col <= last; ++col)
            for (int y = y0; y <= y1; ++y)
                if (canvas.Inner(col, y)) canvas.Average(col, y, col - 1, y, col + 1, y);
    }
}

// Overlaps reaching the canvas's last row or column are not smoothed.
bool ReachesCanvasEdge(const TIVRoiNeighbourInfoNode& node, int W, int H) {
    return node.overlapH >= H || node.overlapW >= W || node.ovY + node.overlapH >= H ||
           node.ovX + node.overlapW >= W;
}

}  // namespace

void TIVImageStitching::DoBlurOverlapArea() {
    if (!ConfigFlag(TIV_CONFIG_STITCHING)) {
        TIVDebugMsgFlow("Stitching:TIV_CONFIG_STITCHING is false");
        return;
    }
    if (ConfigFormat() != TIV_PIXEL_FORMAT_ARGB8888) {
        TIVDebugMsgFlow("Stitching:DoBlurOverlapArea supported only for ARGB");
        return;
    }
    const int W = ConfigValue(TIV_CONFIG_COLLAGE_WIDTH), H = ConfigValue(TIV_CONFIG_COLLAGE_HEIGHT);
    const int needed = TIVBufferByteSize(W, H, TIV_PIXEL_FORMAT_ARGB8888);
    if (!m_pCanvas || !m_pCanvas->GetBuffer() || needed < 1 || m_pCanvas->GetBufferSize() < needed) {
        TIVDebugMsgException("Stitching:DoBlurOverlapArea has no %d x %d canvas", W, H);
        return;
    }
    ArgbCanvas canvas(m_pCanvas->GetBuffer(), W, H, m_keptFaces);
    const int count = m_pNeighbourhoodTable->TIVGetCount();
    for (int k = 0; k < count; ++k) {
        const auto* node =
            static_cast<const TIVRoiNeighbourInfoNode*>(m_pNeighbourhoodTable->TIVGetAtPosition(k));
        if (!node || node->overlapW < 1 || node->overlapH < 1) continue;
        if (ReachesCanvasEdge(*node, W, H)) {
            TIVDebugMsgFlow("Stitching:DoBlurOverlapArea skipping index = %d count = %d", k, count);
            continue;
        }
        if (node->overlapW < node->overlapH)
            SmoothTallOverlap(canvas, *node);
        else if (node->overlapW > node->overlapH)
            SmoothWideOverlap(canvas, *node);
    }
    TIVDebugMsgFlow("Stitching:DoBlurOverlapArea point end");
}
