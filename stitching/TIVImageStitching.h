// The stitcher of one collage run: finds the overlapping cells, pastes every
// image's fitted ROI onto the canvas, mixes each overlap with the neighbours
// already pasted and softens hard edges where overlap strips end. Owns its
// neighbourhood table and face list, and a canvas only while it makes one
// itself; never the model, the configuration or a caller's canvas. Worker thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Obj.h"
#include "core/TIVBuffer.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVPixelMemory.h"
#include "model/TIVConfig.h"
#include "stitching/TIVDrawnArea.h"

class TIVCollectionUtility;
class TIVColor;
class TIVController;
class TIVImageAnalysisInfo;
class TIVImageInfoUnit;
class TIVImgWindowDimension;
class TIVMediaUtility;

class TIVImageStitching : public Obj {
public:
    // Side of the image being pasted that overlaps an already pasted neighbour.
    enum e_BorderType {
        BORDER_LEFT = 0x1,
        BORDER_RIGHT = 0x10,
        BORDER_TOP = 0x100,
        BORDER_BOTTOM = 0x1000,
    };

    explicit TIVImageStitching(TIVConfig* config);   // config is not owned
    TIVImageStitching(TIVConfig* config, const char* file, int line);   // debugging position, ignored
    ~TIVImageStitching() override;

    TIVImageStitching(const TIVImageStitching&) = delete;
    TIVImageStitching& operator=(const TIVImageStitching&) = delete;

    // Pasting. TIVStitchROI: -2 when no two cells overlap, else the result of
    // pasteRoiOnCanvas: 1 (caller's canvas filled), the encoder's result (file
    // written), -1 (no model or configuration), 0 (no face list), -2 (no
    // image list, unusable canvas, decoding failed, negative ROI).
    // `hostContext` goes unchanged with every decoding; image `pasteLast`
    // (-1 for none) is pasted after all the others, so that it shows whole.
    int TIVStitchROI(TIVImageAnalysisInfo* info, void* hostContext, int pasteLast);
    int pasteRoiOnCanvas(TIVImageAnalysisInfo* info, void* hostContext, int pasteLast);

    // Neighbourhood table: one record per pair of images whose paste cells
    // overlap with a positive area, height-wise records first. 1, or 0 when
    // the model or configuration is missing or no cells overlap.
    int createNeighborHoodTable(TIVImageAnalysisInfo* info);
    // Quick overlap test of the cells of images i and j; `direction` is not written.
    bool isNeighbor(int i, int j, int& direction);
    // The overlap of the cells of i and j relative to cell i (a), cell j (b) and
    // the canvas (c); `diagonal` when it is at most half of both cells each way.
    int getOverLapArea(int i, int j, TIVImgWindowDimension& a, TIVImgWindowDimension& b,
                       TIVImgWindowDimension& c, bool& diagonal);
    bool IsAlreadyExist(int i, int j);
    // True when `face` collides with a face already on the canvas; never when a = b.
    bool IsFaceOverlap(TIVImgWindowDimension* face, int a, int b);

    // Blend masks: w x h weights of the new image (255 = only the new image) for
    // the strip at (x, y) of a W x H canvas on side `border`. Return 1.
    int generateMaskEx(int w, int h, int W, int H, int x, int y, e_BorderType border,
                       unsigned char* mask);
    int generateBellCurve(int w, int h, int W, int H, int x, int y, e_BorderType border,
                          unsigned char* mask);
    // Alternatives that blending never selects: a ramp reaching full weight
    // halfway across the strip, a ramp across the whole strip, and nothing.
    int generateYequalsMxplusC(int w, int h, int W, int H, int x, int y, e_BorderType border,
                               unsigned char* mask);
    int generateNormalMask(int w, int h, int W, int H, int x, int y, e_BorderType border,
                           unsigned char* mask);
    int generateArcOfACircle(int w, int h, int W, int H, int x, int y, e_BorderType border,
                             unsigned char* mask);

    // Mixes the strips of `image` (w x h, going to (x, y) of the W x H canvas)
    // that overlap already pasted neighbours with the canvas, in place. 1, or
    // -2 for an empty strip.
    int blendImages(TIVBuffer* image, TIVBuffer* canvas, int w, int h, int W, int H, int x, int y);
    // Mix `strip` in place with the canvas area at (x, y) (canvas W pixels
    // wide) by `mask`. 1, or -1 when the area does not lie inside the canvas.
    int blendRgb565Components(TIVBuffer* strip, TIVBuffer* canvas, unsigned char* mask, int W,
                              int x, int y);
    int blendArgb8888Components(TIVBuffer* strip, TIVBuffer* canvas, unsigned char* mask, int W,
                                int x, int y);
    int blendYuv420PComponents(TIVBuffer* strip, TIVBuffer* canvas, unsigned char* mask, int W,
                               int x, int y);
    // Softens hard edges at the ends of the overlaps of an ARGB8888 canvas.
    void DoBlurOverlapArea();

    // Helpers that the stitching flow does not call.
    int GetBestPosibleImage(TIVImageAnalysisInfo* info);   // -1
    int pasteShapeRoiOnCanvas(TIVImageAnalysisInfo* info);   // 1
    int pasteShapeRoiOnTemplate(TIVImageAnalysisInfo* info);   // 1
    int TIVApplyArtGalleryTemplate(TIVImageAnalysisInfo* info);   // 1
    int TIVApplyInkSplatterTemplate(TIVImageAnalysisInfo* info);   // 1
    int TIVApplyAmeobaTemplate(TIVImageAnalysisInfo* info);   // 1
    int TIVApplyPostageTemplate(TIVImageAnalysisInfo* info);   // 1
    int TIVApplyPolaroidTemplate(TIVImageAnalysisInfo* info);   // 1
    void GenerateElipticalImage(TIVBuffer* image, TIVColor& colour);
    void GenerateElipticalImage(TIVBuffer* image, TIVImgWindowDimension* area, TIVColor& colour);
    void GenerateCircularImage(TIVBuffer* image, TIVColor& colour);
    void GenerateCircularImage(TIVBuffer* image, TIVImgWindowDimension* area, TIVColor& colour);
    void GenerateRoundedImage(TIVBuffer* image, TIVColor& colour);
    void GenerateRoundedImage(TIVBuffer* image, TIVImgWindowDimension* area, TIVColor& colour);
    void GenerateHeartImage(TIVBuffer* image, TIVColor& colour);
    void GenerateFlagShapeImage(TIVBuffer* image, TIVColor& colour);
    void GenerateStarImage(TIVBuffer* image, TIVColor& colour);
    // Writes 0 into the one-pixel outline of `face` in a width x height 16-bit buffer.
    void DrawFaces(TIVImgWindowDimension* face, unsigned char* buffer, int width, int height);
    // Fill every rectangle of `rects` with one value: 16-bit starting at 0 and
    // growing by 0x1111 per rectangle across calls, or 32-bit 0x444444FF. Only
    // pixel indexes in [0, (height - 1) * (width - 1)) are written.
    void FillWithBlack(unsigned short* buffer, TIVCollectionUtility* rects, int width, int height);
    void FillARGBWithBlack(unsigned int* buffer, TIVCollectionUtility* rects, int width, int height);
    // Whether p1 and p2 lie on the same side of the line a-b (on it counts as same).
    bool SameSide(int p1x, int p1y, int p2x, int p2y, int ax, int ay, int bx, int by);
    bool PointInTriangle(int px, int py, int ax, int ay, int bx, int by, int cx, int cy);

    int m_nBlendWidth;
    int m_nBlendHeight;
    TIVBuffer* m_pCanvas;
    TIVCollectionUtility* m_pNeighbourhoodTable;   // of TIVRoiNeighbourInfoNode, owned
    TIVCollectionUtility* m_pImageList;            // the model's image list, not owned
    TIVConfig* m_pTIVConfig;                       // not owned
    int m_nCurrentImage;                           // index of the image being pasted
    TIVCollectionUtility* m_pAllFaceList;          // faces on the canvas, canvas coordinates; owned
    int m_bytesPerPixel;

    // Canvas pixels over which a photo fades out before a kept face of another
    // (or a strip fades into the face of its own photo): a face cut out of a
    // neighbour with a hard edge shows as a box.
    static constexpr int kFaceGuardFeather = 24;

    // A kept face of a pasted image on the canvas; the pasting of every later
    // image leaves its pixels as they are, and seam smoothing passes over it.
    struct KeptFace {
        int owner;
        TIVImgWindowDimension box;
    };

private:
    int ConfigValue(e_TIVConfigParam key);
    bool ConfigFlag(e_TIVConfigParam key);
    e_TIVBufferPixelFormat ConfigFormat();
    TIVImageInfoUnit* ImageAt(int index);
    TIVImgWindowDimension* PasteCellOf(int index);
    // The faces of the image being pasted when it has any (score above 0), else null.
    TIVCollectionUtility* CurrentFaces();

    // Steps of pasteRoiOnCanvas.
    bool OpenCanvas(std::unique_ptr<TIVBuffer>& own);
    int PasteImage(int k, TIVImageInfoUnit* unit, TIVMediaUtility& media, void* hostContext);
    std::unique_ptr<TIVBuffer> CellPiece(int k, TIVImageInfoUnit* unit, const TIVDrawnArea& area);
    // Where image k is drawn this run, from its photo, ROI, cell and paste rectangle.
    TIVDrawnArea AreaOf(const TIVImageInfoUnit* unit);
    void PlanDrawings(TIVImageAnalysisInfo* info);
    void FillNeighbourhoodTable(int n);
    // The table again, from the paste cells as they are now; it may be empty.
    void RebuildNeighbourhoodTable();
    void ConvertFaces(int k, TIVImageInfoUnit* unit, const TIVDrawnArea& area);
    void CopyToCanvas(TIVBuffer* piece, int x, int y);
    // The canvas under a kept face of another image and around it, saved
    // before image k is copied over it.
    struct GuardedFace {
        TIVImgWindowDimension face;          // put back whole
        TIVImgWindowDimension box;           // the face and the surround it fades out over
        std::unique_ptr<TIVBuffer> pixels;   // the canvas of `box`, in the canvas format
    };
    std::vector<GuardedFace> SaveKeptFaces(int k, const TIVImgWindowDimension& area);
    // Puts the saved canvas back, whole over each face and fading out around
    // it, so that the guard leaves no edge; lowers the weights of the piece
    // pasted at `area` by as much.
    void RestoreKeptFaces(const std::vector<GuardedFace>& saved, const TIVImgWindowDimension& area);
    // Marks the canvas pixels image k now shows most of (weight at least half).
    void ClaimPixels(int k, const TIVImgWindowDimension& area, const std::vector<TIVImgWindowDimension>& kept);
    std::vector<uint16_t> OwnersIn(const TIVImgWindowDimension& box) const;
    void SetOwnersIn(const TIVImgWindowDimension& box, const std::vector<uint16_t>& owners);
    // Each pasted image's drawn, source and visible rectangles into its record.
    void RecordDrawings();
    // Raises the mask over the current image's own kept faces to 255, so that
    // no neighbour is mixed into them, fading back to the strip's own weights
    // around them; (x, y) is the strip's place on the canvas.
    void KeepOwnFacesOpaque(int x, int y, int w, int h, unsigned char* mask);
    // Raises the mask to 255 where no image has been drawn on the canvas yet
    // (the strip at (x, y) of the canvas): there is nothing to fade into.
    void KeepWhereNothingIsUnder(int x, int y, int w, int h, unsigned char* mask);

    // Masks of the four sides.
    void LeftMask(int w, int h, int x, int y, unsigned char* mask);
    void TopMask(int w, int h, int W, int H, int x, int y, unsigned char* mask);

    // Bytes of one canvas pixel: 4 for ARGB8888, 2 otherwise (YUV420P pieces
    // are moved by plane, not by this count).
    static int UnitBytes(e_TIVBufferPixelFormat format);
    // Copies the rows of `piece` to (x, y) of the width x height `target`,
    // dropping what falls outside it.
    static void CopyRows(TIVBuffer* piece, TIVBuffer* target, int width, int height, int x, int y,
                         int bytesPerPixel);

    unsigned short m_nFillValue;   // FillWithBlack's value, kept between calls

    std::vector<TIVDrawnArea> m_areas;           // per image index, of this run
    std::vector<KeptFace> m_keptFaces;           // canvas coordinates
    // Per canvas pixel: index + 1 of the image shown most, 0 none.
    std::vector<uint16_t, TIVPixelAllocator<uint16_t>> m_owners;
    std::vector<unsigned char> m_pieceWeights;   // per pixel of the piece being pasted: its weight
};
