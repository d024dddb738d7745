// The controller of one collage: runs the creation stages, the edits and the
// collage-info file on its model. Owns the configuration, the model with its
// lists and the stage objects of the latest run. Worker thread only.
#pragma once

#include "core/Obj.h"
#include "model/TIVConfig.h"

class TIVBuffer;
class TIVCollectionUtility;
class TIVImageAnalysisInfo;
class TIVImageInfoUnit;
class TIVImageStitching;
class TIVImgRanker;
class TIVImgWindowDimension;
class TIVOsAL;
class TIVROIPlacement;
class TIVROISelector;
class TIVRoiComponentUnit;

class TIVController : public Obj {
public:
    TIVController();
    explicit TIVController(TIVOsAL* engineThread);
    TIVController(const char* file, int line, TIVOsAL* engineThread);   // debugging position, ignored
    ~TIVController() override;                                          // runs DoDeInitCollage

    TIVController(const TIVController&) = delete;
    TIVController& operator=(const TIVController&) = delete;

    // Creation pipeline: each stage returns 1 on success.
    int DoInitCollage(TIVConfig* config);   // takes over `config`
    int DoCreateCollage();
    int DoRoiSelection(TIVImageAnalysisInfo* info);
    int DoRoiPlacement(TIVImageAnalysisInfo* info);
    int DoRoiStitching(TIVImageAnalysisInfo* info);
    // One placement record per image, in image-list order; owned by the caller.
    TIVCollectionUtility* CreatePlacementInfoList(TIVImageAnalysisInfo* info);
    int DoDeInitCollage();        // releases everything; safe to call again

    TIVConfig* GetConfig();
    TIVROIPlacement* GetRoiPlacementObject();

    int _RemoveNonSelectedImages(TIVImageAnalysisInfo* info);
    void __DoCroppedRectangleCleanUp(TIVImageAnalysisInfo* info);
    void __DoRoiComponentCleanUp(TIVImageAnalysisInfo* info);

    // In-place edits of a finished collage; positions are in cell raster order.
    int DoRoiSwapping(TIVImageAnalysisInfo* info, int first, int second);
    // Positions whose cell has exactly the size of `index`'s cell; owned by the caller, null for none.
    TIVCollectionUtility* GetSwappableCellList(int index);
    int DoRoiTranslation(TIVImageAnalysisInfo* info, int index, int dx, int dy);
    int DoRoiResize(TIVImageAnalysisInfo* info, int index, int value);
    int DoReplaceROI(TIVImageAnalysisInfo* info, const char* path, int index);

    // Edits that change the number of pictures; placement must run next.
    int DoAddImage(TIVImageAnalysisInfo* info, const char* path);
    int DoDeleteImage(TIVImageAnalysisInfo* info, int index);

    // Collage-info file appended to an image file.
    // Appends the collage-info block to `path`, recording `name` (null: `path`)
    // as the collage's file.
    int DoSaveRoiInfo(TIVImageAnalysisInfo* info, const char* path, const char* name = nullptr);
    int DoLoadRoiInfo(const char* path);
    int DoLoadDecodedBufferData();

    TIVImageAnalysisInfo* m_pImgAnalysisInfo;
    void* m_pHostContext;    // passed unchanged to every host call of this collage
    int m_nPasteLastIndex;   // image the stitcher pastes last; -1 for none
    TIVConfig* m_pTIVConfig;
    TIVImgRanker* m_pImgRanker;
    TIVROISelector* m_pRoiSelector;
    TIVROIPlacement* m_pRoiPlacement;
    TIVImageStitching* m_pImageStitching;
    TIVOsAL* m_pEngineThread;   // not owned
    // Pending-edit flags, set and cleared by the worker around an edit.
    bool m_bSwapPending;
    bool m_bReplacePending;
    bool m_bAddPending;
    bool m_bDeletePending;
    bool m_bTranslatePending;
    bool m_bResizePending;

private:
    void ReleaseModel();
    int ConfigValue(e_TIVConfigParam key) const;   // numeric keys; 0 without configuration
    bool ConfigFlag(e_TIVConfigParam key) const;   // switches 8, 10 and 11
    // True when `info` is a laid-out collage (cells, snapshots and a selector
    // for every image) that holds an image at `index`.
    bool IsEditable(TIVImageAnalysisInfo* info, int index) const;

    // The decoded pixels of a picture the user brings in, or null.
    TIVBuffer* DecodeNewPicture(const char* path);
    // Faces, ROI and image-coordinate faces of a newly decoded picture: the
    // face-based ROI when usable faces are found, else the edge-projection ROI.
    // 1, or the failure of the edge-projection search.
    int FindNewPictureRoi(TIVImageInfoUnit* image);
    // Overlap adjustment after a pan or zoom, and the paste order it needs.
    int FinishRoiEdit(TIVImageAnalysisInfo* info, int index, const char* logFormat);

    static TIVCollectionUtility* NewList();
    // A record for one picture before decoding: size unknown (-1), zeroed ranking data.
    static TIVImageInfoUnit* NewImageRecord(const char* path, int rotation);
    static TIVImageInfoUnit* ImageAt(TIVImageAnalysisInfo* info, int position);
    static TIVImgWindowDimension* CellAt(TIVImageAnalysisInfo* info, int position);
    static TIVRoiComponentUnit* ComponentAt(TIVImageAnalysisInfo* info, int position);
    static void DetachHostPixels(TIVImageInfoUnit* image);
    // Orders images and cells alike, so that image k sits in cell k.
    static void SortIntoCells(TIVImageAnalysisInfo* info);
    // Field-by-field copy into `target`, which is created when missing.
    static void CopyRectangle(TIVImgWindowDimension*& target, const TIVImgWindowDimension* source);
    // Replaces `target` with an independent copy of `source` (null for an empty source).
    static void CopyFaceList(TIVCollectionUtility*& target, TIVCollectionUtility* source);
    // Puts an image back into the state recorded for its position: unpasted,
    // its cell, the snapshot's ROI and faces (and image-coordinate faces when asked).
    static void ResetToSnapshot(TIVImageInfoUnit* image, const TIVImgWindowDimension* cell,
                                const TIVRoiComponentUnit* component, bool withFixedFaces);
    // ResetToSnapshot for every position; `logFormat` names the edit in the trace.
    static void ResetAllToSnapshots(TIVImageAnalysisInfo* info, bool withFixedFaces, const char* logFormat);
    // Drops every image's cell and paste state before a new placement run.
    static void ForgetCells(TIVImageAnalysisInfo* info);
};
