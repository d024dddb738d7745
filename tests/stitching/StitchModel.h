// Collage models for the stitcher's tests: a configuration, a controller and
// one image record per added image, with the paste cell, placement and ROI a
// test chooses, plus helpers that read canvases pixel by pixel. A StitchModel
// owns all of it; decoded host buffers are detached before the records go.
//
//   FakeHost host;
//   host.AddImage("a.jpg", 40, 48, Solid(0));
//   StitchModel model(64, 48, TIV_PIXEL_FORMAT_RGB565, /*blending=*/false);
//   model.AddImage("a.jpg", {0, 0, 40, 48});     // cell = placement, ROI = whole photo
//   TIVBuffer* canvas = model.UseCanvas();      // caller's canvas, filled with kSentinel
//   TIVImageStitching stitcher(&model.Config());
//   stitcher.TIVStitchROI(&model.Info());
//
// Single test thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "core/TIVBuffer.h"
#include "core/TIVImgWindowDimension.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"

class TIVImageInfoUnit;
class TIVImageStitching;

// x, y, width, height.
struct Rect {
    int x, y, w, h;
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Byte that pre-fills a caller's canvas; no photo colour of these tests has
// a channel this bright, in any format.
constexpr unsigned char kSentinel = 0xFE;

// A dark solid colour per photo index (every channel at most 120).
FakeRgba PhotoColour(int index);
FakeHost::Colour Solid(int index);

// Cells of a cols x rows grid tiling W x H; every cell but those of the
// first column and row reaches `overlap` pixels into its left and upper neighbours.
std::vector<Rect> GridCells(int W, int H, int cols, int rows, int overlap);

class StitchModel {
public:
    StitchModel(int width, int height, e_TIVBufferPixelFormat format, bool blending);
    ~StitchModel();

    StitchModel(const StitchModel&) = delete;
    StitchModel& operator=(const StitchModel&) = delete;

    // An image whose `roi` of photo `path` is scaled to `place` and trimmed to
    // `cell`; the shown image count follows the records added.
    TIVImageInfoUnit* AddImage(const std::string& path, Rect cell, Rect place, Rect roi);
    // Placement = cell, ROI = the whole cell-sized photo.
    TIVImageInfoUnit* AddImage(const std::string& path, Rect cell);
    // Faces of image k (relative to its ROI) with a face score of 100.
    void SetFaces(int k, const std::vector<Rect>& faces);
    // A caller's canvas of the model's size and format, filled with kSentinel
    // and stored as the configuration's output buffer.
    TIVBuffer* UseCanvas();

    TIVImageAnalysisInfo& Info() { return m_info; }
    // What the controller hands the stitcher: the host context of its decodes
    // and the image pasted last (-1 for none).
    void* hostContext = nullptr;
    int pasteLast = -1;
    // TIVStitchROI of the model with those two.
    int StitchWith(TIVImageStitching& stitcher);
    TIVConfig& Config() { return m_config; }
    TIVImageInfoUnit* Image(int k);
    int Count() const { return static_cast<int>(m_cells.size()); }
    const std::vector<Rect>& Cells() const { return m_cells; }

private:
    TIVConfig m_config;
    TIVImageAnalysisInfo m_info;
    std::unique_ptr<TIVBuffer> m_canvas;
    std::vector<Rect> m_cells;
    int m_width;
    int m_height;
    e_TIVBufferPixelFormat m_format;
};

// The channels of canvas pixel (x, y): RGB565 red, green, blue fields;
// ARGB8888 bytes 0-3; YUV420P luma and the chroma of its 2 x 2 block.
std::vector<int> PixelChannels(const TIVBuffer& image, int x, int y);
// A width x height image of `format` whose every pixel has `channels`, in the
// order PixelChannels reads them.
std::unique_ptr<TIVBuffer> SolidBuffer(int width, int height, e_TIVBufferPixelFormat format,
                                       const std::vector<int>& channels);
// The same channels for a colour as the fake host serves it in `format`.
std::vector<int> ColourChannels(FakeRgba colour, e_TIVBufferPixelFormat format);

// Whether every channel of `value` lies between those of `a` and `b`. Mixes
// that divide by 256 instead of 255 may land `slack` below the smaller one.
bool Between(const std::vector<int>& value, const std::vector<int>& a, const std::vector<int>& b,
             int slack);
