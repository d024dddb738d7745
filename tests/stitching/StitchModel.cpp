/*
 * Builds collage descriptions for tests of the stitcher and reads pixels back from image buffers.
 * A model starts with an empty image list; adding an image creates a record with its own
 * rectangles, appends it to the list and updates the configured image count, so list, m_cells and
 * count stay in step. A test that wants the result in its own buffer calls UseCanvas before
 * stitching, since that stores the buffer's address in the configuration. The free functions put
 * expected colours and canvas pixels into the same channel order, which lets Between compare them
 * in all three formats.
 */
#include "StitchModel.h"

#include <cstdint>
#include <cstring>

#include "core/TIVCollectionUtility.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "stitching/TIVImageStitching.h"

namespace {

TIVImgWindowDimension* NewRect(Rect r) { return new TIVImgWindowDimension(TIVMakeRect(r.x, r.y, r.w, r.h)); }

}  // namespace

// For an index of 0 or more the remainders keep red and green within 10 to 120 and blue within 60
// to 120. Index 6 gives red 10 + 132 % 111 = 31, green 120 - 102 = 18 and blue 60 + 222 % 61 = 99.
FakeRgba PhotoColour(int index) {
    return {static_cast<unsigned char>(10 + 22 * index % 111),
            static_cast<unsigned char>(120 - 17 * index % 111),
            static_cast<unsigned char>(60 + 37 * index % 61), 255};
}

FakeHost::Colour Solid(int index) {
    const FakeRgba colour = PhotoColour(index);
    return [colour](int, int) { return colour; };
}

// Cells come out row by row. A cell ends where the next one would start without overlap, so the
// integer division leaves no gaps: W = 64 in 3 columns splits at 21 and 42, and an overlap of 4
// makes the middle cell start at 17 with width 42 - 17 = 25.
std::vector<Rect> GridCells(int W, int H, int cols, int rows, int overlap) {
    std::vector<Rect> cells;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int x0 = c * W / cols - (c > 0 ? overlap : 0);
            const int y0 = r * H / rows - (r > 0 ? overlap : 0);
            cells.push_back({x0, y0, (c + 1) * W / cols - x0, (r + 1) * H / rows - y0});
        }
    return cells;
}

StitchModel::StitchModel(int width, int height, e_TIVBufferPixelFormat format, bool blending)
    : m_width(width), m_height(height), m_format(format) {
    m_config.SetConfig(TIV_CONFIG_COLLAGE_WIDTH, width);
    m_config.SetConfig(TIV_CONFIG_COLLAGE_HEIGHT, height);
    m_config.SetConfig(TIV_CONFIG_PIXEL_FORMAT, format);
    m_config.SetConfig(TIV_CONFIG_STITCHING, blending);
    m_config.SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, 0);
    m_info.m_pImgInfoList = new TIVCollectionUtility();
    m_info.m_pImgInfoList->TIVConstruct();
}

StitchModel::~StitchModel() {
    const int count = m_info.m_pImgInfoList->TIVGetCount();
    for (int k = 0; k < count; ++k) {
        TIVImageInfoUnit* unit = Image(k);
        // The pixels belong to the host, so the pointer is cleared before TIVDeleteList below
        // disposes of the records.
        if (unit && unit->m_pImgBuffer) unit->m_pImgBuffer->SetBufferPointer(nullptr);
    }
    TIVDeleteList(m_info.m_pImgInfoList);
}

TIVImageInfoUnit* StitchModel::AddImage(const std::string& path, Rect cell, Rect place, Rect roi) {
    auto* unit = new TIVImageInfoUnit();
    unit->m_pFilePath = new char[path.size() + 1];
    std::memcpy(unit->m_pFilePath, path.c_str(), path.size() + 1);
    unit->m_pRankerInfo = new TIVImgRankerImageInfo();
    unit->m_pFinalROIDimension = NewRect(roi);
    unit->m_pCellDimension = NewRect(place);
    // Fixed and paste cell hold equal values but get separate objects, so no two pointers of the
    // record share a rectangle.
    unit->m_pFixedCellDimension = NewRect(cell);
    unit->m_pPasteCellDimension = NewRect(cell);
    m_info.m_pImgInfoList->TIVInsertItem(unit);
    m_cells.push_back(cell);
    // Count() reads m_cells, so the push_back above has to come first or the configured count
    // would lag by one.
    m_config.SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, Count());
    return unit;
}

TIVImageInfoUnit* StitchModel::AddImage(const std::string& path, Rect cell) {
    return AddImage(path, cell, cell, {0, 0, cell.w, cell.h});
}

void StitchModel::SetFaces(int k, const std::vector<Rect>& faces) {
    TIVImgRankerImageInfo* ranker = Image(k)->m_pRankerInfo;
    ranker->m_nFaceScore = 100;
    // The list is made on the first call; a later call for the same image appends to its faces
    // instead of replacing them.
    if (!ranker->m_pFaceList) {
        ranker->m_pFaceList = new TIVCollectionUtility();
        ranker->m_pFaceList->TIVConstruct();
    }
    for (const Rect& face : faces) ranker->m_pFaceList->TIVInsertItem(NewRect(face));
}

TIVBuffer* StitchModel::UseCanvas() {
    // A second call frees the previous canvas, so pointers returned earlier end with it. The
    // configuration receives the new address as a plain integer, and ownership stays with
    // m_canvas.
    m_canvas = std::make_unique<TIVBuffer>(m_width, m_height, m_format);
    m_canvas->SetBufferWithValue(kSentinel);
    m_config.SetConfig(TIV_CONFIG_OUTPUT_BUFFER, reinterpret_cast<intptr_t>(m_canvas.get()));
    return m_canvas.get();
}

TIVImageInfoUnit* StitchModel::Image(int k) {
    return static_cast<TIVImageInfoUnit*>(m_info.m_pImgInfoList->TIVGetAtPosition(k));
}

std::vector<int> PixelChannels(const TIVBuffer& image, int x, int y) {
    const int w = image.GetBufferWidth(), h = image.GetBufferHeight();
    const unsigned char* p = image.GetBuffer();
    switch (image.GetBufferPixelFormat()) {
        case TIV_PIXEL_FORMAT_RGB565: {
            uint16_t unit;
            std::memcpy(&unit, p + (static_cast<size_t>(y) * w + x) * 2, 2);
            return {unit >> 11, (unit >> 5) & 0x3F, unit & 0x1F};
        }
        case TIV_PIXEL_FORMAT_ARGB8888: {
            const unsigned char* q = p + (static_cast<size_t>(y) * w + x) * 4;
            return {q[0], q[1], q[2], q[3]};
        }
        case TIV_PIXEL_FORMAT_YUV420P: {
            // Each chroma plane holds a quarter of the luma count. In a 4 x 4 image, pixel (3, 2)
            // reads luma at 11, and its chroma index 1 * 2 + 1 = 3 reads bytes 16 + 3 = 19 and 20
            // + 3 = 23.
            const size_t chroma = static_cast<size_t>(y / 2) * (w / 2) + x / 2;
            const size_t luma = static_cast<size_t>(w) * h;
            return {p[static_cast<size_t>(y) * w + x], p[luma + chroma], p[luma * 5 / 4 + chroma]};
        }
        default:
            return {};
    }
}

std::unique_ptr<TIVBuffer> SolidBuffer(int width, int height, e_TIVBufferPixelFormat format,
                                       const std::vector<int>& channels) {
    auto image = std::make_unique<TIVBuffer>(width, height, format);
    unsigned char* p = image->GetBuffer();
    const size_t pixels = static_cast<size_t>(width) * height;
    if (format == TIV_PIXEL_FORMAT_RGB565) {
        // Nothing masks the fields, so they must already fit 5, 6 and 5 bits; 31, 0, 0 packs to
        // 0xF800.
        const uint16_t unit = static_cast<uint16_t>((channels[0] << 11) | (channels[1] << 5) | channels[2]);
        for (size_t i = 0; i < pixels; ++i) std::memcpy(p + 2 * i, &unit, 2);
    } else if (format == TIV_PIXEL_FORMAT_ARGB8888) {
        for (size_t i = 0; i < pixels; ++i)
            for (int c = 0; c < 4; ++c) p[4 * i + c] = static_cast<unsigned char>(channels[c]);
    } else {
        // Formats other than the two above are laid out as planar YUV: a 4 x 4 image gets 16 luma
        // bytes, then 4 bytes for each chroma plane at offsets 16 and 20.
        const size_t chroma = static_cast<size_t>(width / 2) * (height / 2);
        std::memset(p, channels[0], pixels);
        std::memset(p + pixels, channels[1], chroma);
        std::memset(p + pixels * 5 / 4, channels[2], chroma);
    }
    return image;
}

std::vector<int> ColourChannels(FakeRgba colour, e_TIVBufferPixelFormat format) {
    switch (format) {
        case TIV_PIXEL_FORMAT_RGB565: {
            const unsigned short unit = FakeHost::ToRgb565(colour);
            return {unit >> 11, (unit >> 5) & 0x3F, unit & 0x1F};
        }
        case TIV_PIXEL_FORMAT_ARGB8888:
            return {colour.r, colour.g, colour.b, colour.a};
        case TIV_PIXEL_FORMAT_YUV420P: {
            unsigned char y, u, v;
            FakeHost::ToYuv(colour, &y, &u, &v);
            return {y, u, v};
        }
        default:
            return {};
    }
}

bool Between(const std::vector<int>& value, const std::vector<int>& a, const std::vector<int>& b,
             int slack) {
    if (value.size() != a.size() || value.size() != b.size()) return false;
    for (size_t c = 0; c < value.size(); ++c) {
        const int low = a[c] < b[c] ? a[c] : b[c], high = a[c] < b[c] ? b[c] : a[c];
        // The slack widens the lower bound alone: for 100 and 60 with a slack of 1, values 59 to
        // 100 pass and 101 fails.
        if (value[c] < low - slack || value[c] > high) return false;
    }
    return true;
}

int StitchModel::StitchWith(TIVImageStitching& stitcher) { return stitcher.TIVStitchROI(&m_info, hostContext, pasteLast); }
