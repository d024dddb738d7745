// Chooses each shown image's region of interest (ROI), fits it to its layout cell
// and enlarges the canvas rectangles for blending. Owns only its worker pool, during
// SelectROI; model and configuration are the controller's. Engine worker thread only,
// except TIVExtractEdgeRoi and TIVUpdateROIResult, which the pool workers run, one image
// record each.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/Obj.h"
#include "core/TIVImgWindowDimension.h"
#include "model/TIVConfig.h"

class TIVCollectionUtility;
class TIVJobWorker;
class TIVImageAnalysisInfo;
class TIVImageInfoUnit;

class TIVROISelector : public Obj {
public:
    explicit TIVROISelector(TIVConfig* config);
    TIVROISelector(const char* file, int line, TIVConfig* config);   // debugging position, ignored

    TIVROISelector(const TIVROISelector&) = delete;
    TIVROISelector& operator=(const TIVROISelector&) = delete;

    // ROI, aspect ratio, score and both face lists of the first N images, and
    // the model's tall, wide and square counts. Returns after every request
    // posted to the pool is answered and every worker is joined. 1, or -2 when
    // a worker cannot be started (the images already done keep their ROIs).
    int SelectROI(TIVImageAnalysisInfo* info);

    // The face-based ROI of one image in x, y, width, height. Enlarges the
    // faces in place and makes them relative to the ROI. 1, or -2 when no
    // usable face ROI exists (a lone small face without skin is then dropped).
    int TIVROISelectorGetExtremeDimensions(TIVImageInfoUnit* image, int& x, int& y, int& width,
                                           int& height);
    // Rebuilds the image-coordinate face list from the ROI-relative one.
    void TIVCreateFaceListWrtImage(TIVImageInfoUnit* image);
    // Stores one edge-projection result in its image and counts it as answered;
    // takes over `faces`. An empty ROI (a failed search) becomes the whole image.
    static int TIVUpdateROIResult(TIVImageInfoUnit* image, TIVImgWindowDimension roi,
                                  TIVImgWindowDimension core, TIVCollectionUtility* faces,
                                  float density);
    // The edge-projection search of one image, its result stored and counted
    // as answered whatever the search returned, since SelectROI counts
    // answers: the job each pool worker runs.
    static void TIVExtractEdgeRoi(TIVConfig* config, TIVImageInfoUnit* image);

    // 1 when more than a tenth of `rect` (clipped to the image) is skin
    // coloured, else 0; one variant per pixel format of the decoded buffer.
    static int TIVIsSkinColorPresentARGB(TIVImageInfoUnit* image, TIVImgWindowDimension rect);
    static int TIVIsSkinColorPresentRGB565(TIVImageInfoUnit* image, TIVImgWindowDimension rect);
    static int TIVIsSkinColorPresentYUV(TIVImageInfoUnit* image, TIVImgWindowDimension rect);
    // Whether every pixel of the box (clipped to the image) has no colour in
    // `format`: channels equal within the format's rounding (RGB565's 5- and
    // 6-bit fields; U and V within 1 of 128). An empty box or unreadable image
    // has none to judge: false.
    static bool TIVIsColourlessBox(TIVImageInfoUnit* image, TIVImgWindowDimension rect,
                                   e_TIVBufferPixelFormat format);

    // Assigns every image a cell of the model's cell list: tallest ROIs to the
    // tall cells, widest to the wide cells, the rest by face score from the
    // middle free cell on, with the layout's numbers of tall and wide cells.
    // Leaves image i in cell i. 1, or -2 on a count mismatch.
    int TIVContentBasedCellAssignment(TIVImageAnalysisInfo* info, int tallCells, int wideCells);
    // Fits every image's ROI to its cell. 1, or -2 when cells and N differ.
    int TIVROIModifyRoiBasedOnCellStage2(TIVImageAnalysisInfo* info);
    // Grows one image's ROI to its cell's aspect ratio inside the photo and
    // makes its faces relative to the new ROI. Always 1.
    int TIVROIModifyRoiOfSpecificImageBasedOnCellStage2(TIVImageInfoUnit* image);
    // Snapshot of the fitted ROI and faces of every image that has a cell; owned by the caller.
    TIVCollectionUtility* TIVCreateRoiComponentList(TIVImageAnalysisInfo* info);

    // Position of cell `col` of row `row` when row k holds counts[k] cells.
    int GetIndexByRowAndCol(const int* counts, int row, int col);
    // A simpler fitting around each ROI's centre, pairing images and cells by
    // aspect ratio. 1, or -2 when the numbers of images and cells differ.
    int TIVROIModifyRoiBasedOnCell(TIVImageAnalysisInfo* info);

    // Enlarges every image's canvas rectangle for overlapping blends and
    // rebuilds its paste rectangle; picks the variant by canvas shape. 1.
    int TIVROISelectorModifyOverLapRegion(TIVImageAnalysisInfo* info);
    int TIVROISelectorModifyOverLapRegionPortraitMode(TIVImageAnalysisInfo* info);
    int TIVROISelectorModifyOverLapRegionSquareMode(TIVImageAnalysisInfo* info);

    // Posted ROI-extraction requests whose result is not stored yet; shared by
    // the pool workers, hence atomic.
    static std::atomic<int32_t> gRemainingFDCount;

private:
    int ConfigValue(e_TIVConfigParam key) const;
    void CanvasConfig(int& images, int& width, int& height) const;
    void ResetExtremes();
    void ChooseFaceRoi(TIVImageInfoUnit* image);
    void UniteFaceContext(TIVImageInfoUnit* image, int faceCount);
    bool IsRejectedSmallFace(TIVImageInfoUnit* image, int detectedWidth, int detectedHeight);
    int IsSkinColorPresentByConfig(TIVImageInfoUnit* image, TIVImgWindowDimension rect);
    int RequestEdgeRoi(TIVJobWorker* workers[], int& requests, TIVImageInfoUnit* image);
    void ClassifyRoi(TIVImageAnalysisInfo* info, TIVImageInfoUnit* image, int canvasWidth,
                     int canvasHeight);
    void NarrowWideRois(TIVImageAnalysisInfo* info, int images);
    static void GrowAroundCentre(TIVImageInfoUnit* image, const TIVImgWindowDimension& cell);
    static void MoveRects(TIVCollectionUtility* rects, int dx, int dy);

    int32_t m_nMinX;
    int32_t m_nMaxX;
    int32_t m_nMinY;
    int32_t m_nMaxY;
    TIVConfig* m_pTIVConfig;   // not owned
};
