/*
 * Builds the data the ranking tests work on and reads it back in a form that GoogleTest can
 * compare and print. A model creates its list, fills it with new records and tears both down
 * again, so a test only holds the model and looks at records through it. The image and edge map
 * helpers stand apart from the model and share no state with it.
 */
#include "RankingTestSupport.h"

#include <cstring>

#include "core/TIVCollectionUtility.h"
#include "core/TIVStringUtility.h"
#include "model/TIVImgRankerImageInfo.h"

std::unique_ptr<TIVConfig> MakeConfig(int inputs, int outputs, bool faceDetection, e_TIVBufferPixelFormat format) {
    auto config = std::make_unique<TIVConfig>();
    config->SetConfig(TIV_CONFIG_NUM_INPUT_IMAGES, inputs);
    config->SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, outputs);
    config->SetConfig(TIV_CONFIG_FACE_DETECTION, faceDetection ? 1 : 0);
    config->SetConfig(TIV_CONFIG_PIXEL_FORMAT, format);
    return config;
}

TIVImageInfoUnit* NewUnit(const std::string& path) {
    TIVImageInfoUnit* unit = new TIVImageInfoUnit();
    // The record gets its own copy of the path, so the caller's string may go away.
    unit->m_pFilePath = TIVStringUtility::TIVStrdup(path.c_str());
    unit->m_nImgWidth = -1;
    unit->m_nImgHeight = -1;
    unit->m_pRankerInfo = new TIVImgRankerImageInfo();
    return unit;
}

RankingModel::RankingModel(const std::vector<std::string>& paths) {
    m_info.m_nImgToProcess = static_cast<int>(paths.size());
    m_info.m_pImgInfoList = new TIVCollectionUtility();
    // The list is constructed before the first insertion, and each new record is handed to it at
    // once.
    m_info.m_pImgInfoList->TIVConstruct();
    for (const std::string& path : paths) m_info.m_pImgInfoList->TIVInsertItem(NewUnit(path));
}

RankingModel::~RankingModel() {
    const int count = m_info.m_pImgInfoList->TIVGetCount();
    for (int i = 0; i < count; ++i) {
        TIVImageInfoUnit* unit = Unit(i);
        // This has to happen before the list is deleted, while the records can still be reached. A
        // buffer lent through LentBuffer is not touched here if its scope has ended, as the
        // pointer is null again by then.
        if (unit && unit->m_pImgBuffer) unit->m_pImgBuffer->SetBufferPointer(nullptr);
    }
    TIVDeleteList(m_info.m_pImgInfoList);
}

// The position refers to the current order, so after a ranking the same number may give another
// record.
TIVImageInfoUnit* RankingModel::Unit(int pos) {
    return static_cast<TIVImageInfoUnit*>(m_info.m_pImgInfoList->TIVGetAtPosition(pos));
}

std::vector<std::string> RankingModel::Order() {
    std::vector<std::string> order;
    const int count = m_info.m_pImgInfoList->TIVGetCount();
    for (int i = 0; i < count; ++i) order.push_back(Unit(i)->m_pFilePath);
    return order;
}

std::unique_ptr<TIVBuffer> SolidImage(int width, int height, e_TIVBufferPixelFormat format, unsigned unit) {
    auto image = std::make_unique<TIVBuffer>(width, height, format);
    unsigned char* p = image->GetBuffer();
    // The cast comes before the multiplication, so the product is formed in size_t and not in int.
    const size_t pixels = static_cast<size_t>(width) * height;
    if (format == TIV_PIXEL_FORMAT_RGB565) {
        const unsigned short value = static_cast<unsigned short>(unit);
        // Copying two bytes avoids any demand on the alignment of the buffer and keeps the
        // machine's own byte order.
        for (size_t i = 0; i < pixels; ++i) std::memcpy(p + 2 * i, &value, 2);
    } else if (format == TIV_PIXEL_FORMAT_ARGB8888) {
        for (size_t i = 0; i < pixels; ++i) {
            p[4 * i] = p[4 * i + 1] = p[4 * i + 2] = static_cast<unsigned char>(unit);
            p[4 * i + 3] = 255;
        }
    } else {
        // The remaining formats get one byte throughout, and only the low eight bits count: 0x1FF
        // fills with 0xFF.
        std::memset(p, static_cast<int>(unit & 0xFF), static_cast<size_t>(image->GetBufferSize()));
    }
    return image;
}

EdgeCanvas& EdgeCanvas::Fill(int x0, int y0, int x1, int y1) {
    // Pixels lie row by row, so on a canvas 10 wide the point (3, 2) is element 23. Nothing is
    // clipped: the rectangle must lie inside the canvas. An empty range draws nothing.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) pixels[static_cast<size_t>(y) * W + x] = 255;
    return *this;
}

std::vector<TIVImgWindowDimension> Rects(TIVCollectionUtility* list) {
    std::vector<TIVImgWindowDimension> rects;
    const int count = list ? list->TIVGetCount() : 0;
    // The rectangles are copied, so the result stays valid after the list is gone.
    for (int i = 0; i < count; ++i) rects.push_back(*static_cast<TIVImgWindowDimension*>(list->TIVGetAtPosition(i)));
    return rects;
}

bool operator==(const TIVImgWindowDimension& a, const TIVImgWindowDimension& b) {
    return a.width == b.width && a.height == b.height && a.x_pos == b.x_pos && a.y_pos == b.y_pos &&
           a.canvas_width == b.canvas_width && a.canvas_height == b.canvas_height && a.mergedType == b.mergedType;
}

// GoogleTest calls this to show a rectangle when a comparison fails.
void PrintTo(const TIVImgWindowDimension& rect, std::ostream* out) {
    *out << "{" << rect.x_pos << ", " << rect.y_pos << ", " << rect.width << ", " << rect.height;
    // Equality also looks at these three fields, so they are printed as soon as one is set;
    // otherwise two unequal rectangles could look the same in the message.
    if (rect.canvas_width || rect.canvas_height || rect.mergedType)
        *out << " / " << rect.canvas_width << ", " << rect.canvas_height << ", " << rect.mergedType;
    *out << "}";
}
