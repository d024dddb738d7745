// Collage models made in code for the ROI tests: a configuration, an analysis
// record owning its image and cell lists, images with ranker records, faces,
// ROIs, cells and decoded buffers of one colour. Everything made here is
// released when the model ends.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "RectFixtures.h"
#include "core/TIVBuffer.h"
#include "core/TIVImgWindowDimension.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"

class TIVCollectionUtility;
class TIVImageInfoUnit;

// The four geometry fields, for comparisons and messages.
struct Box {
    int x, y, width, height;
    bool operator==(const Box& other) const;
};
Box BoxOf(const TIVImgWindowDimension& rect);
std::ostream& operator<<(std::ostream& out, const Box& box);

std::unique_ptr<TIVConfig> MakeConfig(int images, int width, int height, bool faceDetection = false,
                                      e_TIVBufferPixelFormat format = TIV_PIXEL_FORMAT_ARGB8888);

// A list of copies of `rects`; the caller owns it.
TIVCollectionUtility* RectList(const std::vector<TIVImgWindowDimension>& rects);
std::vector<Box> Boxes(TIVCollectionUtility* rects);

// An engine-owned buffer of `image`'s size whose every pixel is `pixel`:
// the bytes of one pixel (ARGB8888 R, G, B, A; RGB565 one native 16-bit
// unit; YUV420P Y, U, V).
void FillImage(TIVImageInfoUnit* image, e_TIVBufferPixelFormat format, std::vector<int> pixel);
// Sets pixel (x, y) of a buffer made by FillImage.
void SetPixel(TIVImageInfoUnit* image, int x, int y, std::vector<int> pixel);

class RoiModel {
public:
    RoiModel();
    ~RoiModel();

    RoiModel(const RoiModel&) = delete;
    RoiModel& operator=(const RoiModel&) = delete;

    // Appends an image of that size, named by `path`, with a zeroed ranker record.
    TIVImageInfoUnit* AddImage(const std::string& path, int width, int height);
    TIVImageInfoUnit* Image(int pos);
    TIVImageInfoUnit* ImageNamed(const std::string& path);
    int ImageCount();
    std::vector<std::string> Paths();
    void AddCell(const TIVImgWindowDimension& cell);

    TIVImageAnalysisInfo info;
};

// Parts of one image record.
void SetFaces(TIVImageInfoUnit* image, const std::vector<TIVImgWindowDimension>& faces);
void SetFixedFaces(TIVImageInfoUnit* image, const std::vector<TIVImgWindowDimension>& faces);
std::vector<Box> Faces(TIVImageInfoUnit* image);
std::vector<Box> FixedFaces(TIVImageInfoUnit* image);
// Sets the ROI and its aspect ratio.
void SetRoi(TIVImageInfoUnit* image, const TIVImgWindowDimension& roi);
Box RoiOf(TIVImageInfoUnit* image);
// Assigns the cell: both the cell and the placement rectangle become copies.
void SetCell(TIVImageInfoUnit* image, const TIVImgWindowDimension& cell);
int Score(TIVImageInfoUnit* image);
void SetScore(TIVImageInfoUnit* image, int score);
