/*
 * Builds image records, lists and pixel buffers in memory for the ROI tests, and turns the
 * resulting rectangles into plain boxes that can be compared and printed. The model creates its
 * image and cell lists at once, fills them with heap objects and deletes the lists when it ends.
 * The free setters each replace one part of an image record, releasing the old part first. An
 * image has to come from AddImage before faces or scores are set, because those go through the
 * ranker record made there, and FillImage has to run before SetPixel, which writes into its
 * buffer.
 */
#include "RoiModel.h"

#include <cstdint>
#include <cstring>
#include <ostream>

#include "core/TIVCollectionUtility.h"
#include "core/TIVStringUtility.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"

bool Box::operator==(const Box& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
}

Box BoxOf(const TIVImgWindowDimension& rect) {
    return {rect.x_pos, rect.y_pos, rect.width, rect.height};
}

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << "(" << box.x << ", " << box.y << ", " << box.width << " x " << box.height << ")";
}

std::unique_ptr<TIVConfig> MakeConfig(int images, int width, int height, bool faceDetection,
                                      e_TIVBufferPixelFormat format) {
    std::unique_ptr<TIVConfig> config(new TIVConfig());
    config->SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, images);
    config->SetConfig(TIV_CONFIG_COLLAGE_WIDTH, width);
    config->SetConfig(TIV_CONFIG_COLLAGE_HEIGHT, height);
    config->SetConfig(TIV_CONFIG_FACE_DETECTION, faceDetection);
    config->SetConfig(TIV_CONFIG_PIXEL_FORMAT, format);
    return config;
}

TIVCollectionUtility* RectList(const std::vector<TIVImgWindowDimension>& rects) {
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    // The list stores pointers, so each rectangle is copied to the heap; the vector passed in may
    // be a temporary.
    for (const TIVImgWindowDimension& rect : rects) list->TIVInsertItem(new TIVImgWindowDimension(rect));
    return list;
}

std::vector<Box> Boxes(TIVCollectionUtility* rects) {
    std::vector<Box> boxes;
    // A null list gives an empty vector, so an image that never got faces reads as having none.
    for (int i = 0; rects && i < rects->TIVGetCount(); ++i)
        boxes.push_back(BoxOf(*static_cast<TIVImgWindowDimension*>(rects->TIVGetAtPosition(i))));
    return boxes;
}

void FillImage(TIVImageInfoUnit* image, e_TIVBufferPixelFormat format, std::vector<int> pixel) {
    // Deleting the old buffer lets an image be filled again. The new one takes its size from the
    // record, so width and height must be set by then.
    delete image->m_pImgBuffer;
    image->m_pImgBuffer = new TIVBuffer(image->m_nImgWidth, image->m_nImgHeight, format);
    const int w = image->m_nImgWidth;
    const int h = image->m_nImgHeight;
    unsigned char* bytes = image->m_pImgBuffer->GetBuffer();
    if (format == TIV_PIXEL_FORMAT_YUV420P) {
        const size_t luma = static_cast<size_t>(w) * h;
        // The planes follow one another: 16 x 12 has 192 bytes of Y, then 8 * 6 = 48 of U. V is
        // given whatever remains of the buffer, so no byte stays unset.
        const size_t chroma = static_cast<size_t>(w / 2) * (h / 2);
        std::memset(bytes, pixel[0], luma);
        std::memset(bytes + luma, pixel[1], chroma);
        std::memset(bytes + luma + chroma, pixel[2], image->m_pImgBuffer->GetBufferSize() - luma - chroma);
        return;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetPixel(image, x, y, pixel);
}

void SetPixel(TIVImageInfoUnit* image, int x, int y, std::vector<int> pixel) {
    TIVBuffer* buffer = image->m_pImgBuffer;
    unsigned char* bytes = buffer->GetBuffer();
    // Counts pixels, not bytes, in rows without padding: in a 16 wide image, pixel (2, 1) has
    // index 18. The position is not checked against the image size.
    const size_t index = static_cast<size_t>(y) * image->m_nImgWidth + x;
    if (buffer->GetBufferPixelFormat() == TIV_PIXEL_FORMAT_RGB565) {
        const uint16_t unit = static_cast<uint16_t>(pixel[0]);
        // Copying the bytes keeps the native byte order and needs no aligned 16-bit access.
        std::memcpy(bytes + index * 2, &unit, sizeof unit);
    } else if (buffer->GetBufferPixelFormat() == TIV_PIXEL_FORMAT_YUV420P) {
        // Only Y changes. U and V are shared by neighbouring pixels and keep the values FillImage
        // gave them.
        bytes[index] = static_cast<unsigned char>(pixel[0]);
    } else {
        // GREY8 takes one byte and the remaining formats four. A shorter pixel vector leaves the
        // other bytes as they were.
        const size_t unitSize = buffer->GetBufferPixelFormat() == TIV_PIXEL_FORMAT_GREY8 ? 1 : 4;
        for (size_t k = 0; k < unitSize && k < pixel.size(); ++k)
            bytes[index * unitSize + k] = static_cast<unsigned char>(pixel[k]);
    }
}

RoiModel::RoiModel() {
    info.m_pImgInfoList = new TIVCollectionUtility();
    info.m_pImgInfoList->TIVConstruct();
    info.m_pCellList = new TIVCollectionUtility();
    info.m_pCellList->TIVConstruct();
}

RoiModel::~RoiModel() {
    TIVDeleteList(info.m_pImgInfoList);
    TIVDeleteList(info.m_pCellList);
    // The constructor does not make this list, so one found here was added while the test ran.
    TIVDeleteList(info.m_pRoiComponentList);
}

TIVImageInfoUnit* RoiModel::AddImage(const std::string& path, int width, int height) {
    TIVImageInfoUnit* image = new TIVImageInfoUnit();
    image->m_pFilePath = TIVStringUtility::TIVStrdup(path.c_str());
    image->m_nImgWidth = width;
    image->m_nImgHeight = height;
    // Created with the image, so that the face and score helpers can use the record without a null
    // check.
    image->m_pRankerInfo = new TIVImgRankerImageInfo();
    info.m_pImgInfoList->TIVInsertItem(image);
    return image;
}

TIVImageInfoUnit* RoiModel::Image(int pos) {
    return static_cast<TIVImageInfoUnit*>(info.m_pImgInfoList->TIVGetAtPosition(pos));
}

TIVImageInfoUnit* RoiModel::ImageNamed(const std::string& path) {
    // Compares the text, not the pointers. If two images share a path, the one added first is
    // returned.
    for (int i = 0; i < ImageCount(); ++i)
        if (path == Image(i)->m_pFilePath) return Image(i);
    return nullptr;
}

int RoiModel::ImageCount() { return info.m_pImgInfoList->TIVGetCount(); }

std::vector<std::string> RoiModel::Paths() {
    std::vector<std::string> paths;
    for (int i = 0; i < ImageCount(); ++i) paths.push_back(Image(i)->m_pFilePath);
    return paths;
}

void RoiModel::AddCell(const TIVImgWindowDimension& cell) {
    info.m_pCellList->TIVInsertItem(new TIVImgWindowDimension(cell));
}

void SetFaces(TIVImageInfoUnit* image, const std::vector<TIVImgWindowDimension>& faces) {
    TIVDeleteList(image->m_pRankerInfo->m_pFaceList);
    image->m_pRankerInfo->m_pFaceList = RectList(faces);
    // The score becomes the number of faces, so a SetScore made earlier is lost. SetFixedFaces
    // leaves the score alone.
    image->m_pRankerInfo->m_nFaceScore = static_cast<int>(faces.size());
}

void SetFixedFaces(TIVImageInfoUnit* image, const std::vector<TIVImgWindowDimension>& faces) {
    TIVDeleteList(image->m_pRankerInfo->m_pFixedFaceList);
    image->m_pRankerInfo->m_pFixedFaceList = RectList(faces);
}

std::vector<Box> Faces(TIVImageInfoUnit* image) { return Boxes(image->m_pRankerInfo->m_pFaceList); }

std::vector<Box> FixedFaces(TIVImageInfoUnit* image) {
    return Boxes(image->m_pRankerInfo->m_pFixedFaceList);
}

void SetRoi(TIVImageInfoUnit* image, const TIVImgWindowDimension& roi) {
    delete image->m_pFinalROIDimension;
    image->m_pFinalROIDimension = new TIVImgWindowDimension(roi);
    // Divided as floats: 400 x 300 gives about 1.33, where integers would give 1. The height must
    // not be 0.
    image->m_fRoiAspectRatio = static_cast<float>(roi.width) / static_cast<float>(roi.height);
}

Box RoiOf(TIVImageInfoUnit* image) {
    // A missing ROI reads as an all-zero box, so tests can compare without checking for null.
    return image->m_pFinalROIDimension ? BoxOf(*image->m_pFinalROIDimension) : Box{0, 0, 0, 0};
}

void SetCell(TIVImageInfoUnit* image, const TIVImgWindowDimension& cell) {
    delete image->m_pFixedCellDimension;
    // The two rectangles are separate copies, so a change to one does not reach the other and each
    // can be deleted on its own.
    image->m_pFixedCellDimension = new TIVImgWindowDimension(cell);
    delete image->m_pCellDimension;
    image->m_pCellDimension = new TIVImgWindowDimension(cell);
    image->m_bCellAssigned = true;
}

int Score(TIVImageInfoUnit* image) { return image->m_pRankerInfo->m_nFaceScore; }

void SetScore(TIVImageInfoUnit* image, int score) { image->m_pRankerInfo->m_nFaceScore = score; }
