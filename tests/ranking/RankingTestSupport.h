// Fixtures of the ranking tests: configurations, image models over the fake
// host's images, engine-owned images of one colour and hand-drawn edge maps.
// Everything returned is owned by the caller (or by the fixture object).
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "RectFixtures.h"
#include "core/TIVBuffer.h"
#include "core/TIVImgWindowDimension.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"

std::unique_ptr<TIVConfig> MakeConfig(int inputs, int outputs, bool faceDetection = true,
                                      e_TIVBufferPixelFormat format = TIV_PIXEL_FORMAT_RGB565);

// A record as the controller creates it: path, size -1, zeroed ranker record.
TIVImageInfoUnit* NewUnit(const std::string& path);

// A model of one record per path, in path order, with a controller (no host
// context) and the number to process set to the number of paths. Buffers the
// records hold at the end are taken to be host memory and detached.
class RankingModel {
public:
    explicit RankingModel(const std::vector<std::string>& paths);
    ~RankingModel();
    RankingModel(const RankingModel&) = delete;
    RankingModel& operator=(const RankingModel&) = delete;

    TIVImageAnalysisInfo* Info() { return &m_info; }
    TIVImageInfoUnit* Unit(int pos);
    // The records' paths in the list's current order.
    std::vector<std::string> Order();

private:
    TIVImageAnalysisInfo m_info;
};

// An engine-owned width x height image with every byte of a pixel set from
// `unit` (RGB565: the 16-bit value; ARGB8888: bytes b0, b1, b2, 255; YUV420P
// and GREY8: the byte).
std::unique_ptr<TIVBuffer> SolidImage(int width, int height, e_TIVBufferPixelFormat format, unsigned unit);

// Lends an engine-owned buffer to a record for one scope.
class LentBuffer {
public:
    LentBuffer(TIVImageInfoUnit& unit, TIVBuffer* buffer) : m_unit(unit) { m_unit.m_pImgBuffer = buffer; }
    ~LentBuffer() { m_unit.m_pImgBuffer = nullptr; }
    LentBuffer(const LentBuffer&) = delete;
    LentBuffer& operator=(const LentBuffer&) = delete;

private:
    TIVImageInfoUnit& m_unit;
};

// A W x H edge map of zeros on which rectangles of edge pixels are drawn.
struct EdgeCanvas {
    EdgeCanvas(int width, int height) : W(width), H(height), pixels(static_cast<size_t>(width) * height, 0) {}
    // Columns x0..x1-1 and rows y0..y1-1 become edge pixels.
    EdgeCanvas& Fill(int x0, int y0, int x1, int y1);
    const unsigned char* Data() const { return pixels.data(); }

    int W;
    int H;
    std::vector<unsigned char> pixels;
};

// The rectangles of a face list, in list order; empty for null.
std::vector<TIVImgWindowDimension> Rects(TIVCollectionUtility* list);

// All seven fields equal; printed as "{x, y, w, h}" like Rect takes them (canvas fields when set).
bool operator==(const TIVImgWindowDimension& a, const TIVImgWindowDimension& b);
void PrintTo(const TIVImgWindowDimension& rect, std::ostream* out);
