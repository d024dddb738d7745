// Grey-scale reduction, binary edge maps and the edge-projection search for an
// image's region of interest. Every returned buffer belongs to the caller. No
// state but the process-wide grey table (built once, thread-safe): any thread.
#pragma once

#include "core/Obj.h"
#include "core/TIVImgWindowDimension.h"

class TIVBuffer;
class TIVCollectionUtility;
class TIVConfig;
class TIVImageInfoUnit;

class TIVImgRankerEdgeFilter : public Obj {
public:
    explicit TIVImgRankerEdgeFilter(TIVConfig* config) : m_pTIVConfig(config) {}

    // Builds the process-wide RGB565-to-grey table once; later calls return at once.
    static void TIVCreateRGB565ToGreyLUT();

    // Full-size grey copies of an image in the named format. `avg` receives the
    // truncated mean grey level. Null (avg 0) when the source holds fewer bytes
    // than width x height pixels of its format need, or a size is below 1.
    static TIVBuffer* GetGrayScaleImageN(TIVBuffer* rgb565, int width, int height, int& avg);
    static TIVBuffer* GetGrayScaleImageARGB8888(TIVBuffer* argb, int width, int height, int& avg);
    static TIVBuffer* GetGrayScaleImageYUV420P(TIVBuffer* yuv, int width, int height, int& avg);

    // Nearest-neighbour reductions into a grey image of the output size, sampled
    // in 24.8 fixed point from the source's own width and height. Null (avg 0)
    // for an unusable source or an output size below 1.
    static TIVBuffer* TIVResizeIntoGrayScaleRGB565N(TIVBuffer* rgb565, int outWidth, int outHeight, int& avg);
    static TIVBuffer* TIVResizeIntoGrayScaleARGB8888N(TIVBuffer* argb, int outWidth, int outHeight, int& avg);
    static TIVBuffer* TIVResizeIntoGrayScaleYUV420N(TIVBuffer* yuv, int outWidth, int outHeight, int& avg);

    // Binary (0/255) map of the pixels whose 8-neighbour Laplacian response
    // reaches `threshold`; border pixels, and every pixel of an image under 3
    // rows, are 0. Null for a null grey image or a size below 1.
    static TIVBuffer* EdgeDetect(const unsigned char* grey, int width, int height, int threshold);

    // Number of edge pixels in the bandW x bandH window at (x, y).
    static int CountOneInaGivenBand(const unsigned char* edge, int x, int y, int bandW, int bandH,
                                    int stride, int unused = 0);
    // Smallest distance, over nCols columns from `col`, from `row` down to the
    // first edge pixel, looking at most bandH / 4 rows (that limit when none).
    static int GetTopOneIndexInaGivenBand(const unsigned char* edge, int col, int row, int nCols,
                                          int bandH, int stride, int unused = 0);
    // Sum of counts[first..last] divided by `divisor`.
    static float GetEdgeDensity(const int* counts, int unused, int first, int last, int divisor);
    // Index of the largest entry below `limit` (first on ties), -1 if none.
    static int GetMaxLessThanGivenNumber(const int* values, int count, int limit);
    // Truncated mean of width x height grey bytes; 0 without pixels.
    static int CalculateAvgLumaValue(const unsigned char* grey, int width, int height);

    // Finds the region of interest of `unit`'s decoded image (decoding it for
    // this call when the record has no buffer) in decoded-image coordinates,
    // with its core rectangle and, in most cases, one content rectangle
    // appended to `faces`. `density` is carried through unchanged. 1, or -2
    // when no edge map can be made (the outputs are then left as they were).
    int TIVExtractROI(TIVImageInfoUnit* unit, TIVImgWindowDimension* roi, TIVImgWindowDimension* core,
                      TIVCollectionUtility* faces, float* density);
    // The projection search on a W x H edge map; `core` and `faces` receive the
    // core and content rectangles relative to the returned ROI.
    static TIVImgWindowDimension ExtractRoi(const unsigned char* edge, int width, int height,
                                            TIVImgWindowDimension* core, TIVCollectionUtility* faces,
                                            float* density, int avg);

private:
    TIVConfig* m_pTIVConfig;   // not owned
};
