// Everything one collage is made from, addressed by key: input files with their
// angles, canvas size and format, image count, the three switches, the layout
// mode and the output canvas. Owns the text of key 4 and the lists of keys 7, 9 and 12 with
// their items; the output buffer of key 13 is never owned. One thread at a time.
#pragma once

#include <cstdint>

#include "core/Obj.h"
#include "core/TIVBuffer.h"

class TIVCollectionUtility;

enum e_TIVConfigParam {
    TIV_CONFIG_NUM_INPUT_IMAGES = 0,
    TIV_CONFIG_NUM_OUTPUT_IMAGES = 1,
    TIV_CONFIG_COLLAGE_WIDTH = 2,
    TIV_CONFIG_COLLAGE_HEIGHT = 3,
    TIV_CONFIG_OUT_FILE_NAME = 4,
    TIV_CONFIG_CODEC_TYPE = 5,
    TIV_CONFIG_PREFERENCE = 6,
    TIV_CONFIG_FILE_LIST = 7,
    TIV_CONFIG_STITCHING = 8,
    TIV_CONFIG_ROI_INFO_LIST = 9,
    TIV_CONFIG_FACE_DETECTION = 10,
    TIV_CONFIG_RANDOM_PLACEMENT = 11,
    TIV_CONFIG_ANGLE_LIST = 12,
    TIV_CONFIG_OUTPUT_BUFFER = 13,
    TIV_CONFIG_PIXEL_FORMAT = 14,
    TIV_CONFIG_LAYOUT_MODE = 15,
};

// Values of TIV_CONFIG_LAYOUT_MODE: how the cells are chosen.
enum e_TIVLayoutMode {
    TIV_LAYOUT_GRID = 0,    // the grid from the counts of tall, wide and square photos
    TIV_LAYOUT_FACES = 1,   // the candidate layout that shows most of the photos' faces whole
};

class TIVConfig : public Obj {
public:
    TIVConfig();
    TIVConfig(const char* file, int line);   // debugging position, ignored
    ~TIVConfig() override;

    TIVConfig(const TIVConfig&) = delete;
    TIVConfig& operator=(const TIVConfig&) = delete;

    // Booleans (8, 10, 11) store value != 0; pointer keys (4, 7, 9, 12, 13) store
    // the pointer carried in `value` and take ownership as described above.
    int SetConfig(e_TIVConfigParam key, intptr_t value);
    // Numeric and boolean keys: the field's address; pointer keys: the pointer.
    void* GetConfig(e_TIVConfigParam key);
    // Copies every key of `other`, duplicating the owned text and lists, sharing
    // the output buffer (releases what this configuration owned before).
    int SetConfig(const TIVConfig* other);
    TIVConfig* GetConfigN() const;

private:
    void ReleaseOwned();
    void CopyFrom(const TIVConfig& other);

    int m_nNumInputImages;
    int m_nNumOutputImages;
    int m_nCollageWidth;
    int m_nCollageHeight;
    char* m_pOutFileName;
    int m_nCodecType;
    int m_nPreference;
    TIVCollectionUtility* m_pFileList;
    bool m_bStitching;
    TIVCollectionUtility* m_pRoiInfoList;
    bool m_bFaceDetection;
    bool m_bRandomPlacement;
    TIVCollectionUtility* m_pAngleList;
    TIVBuffer* m_pOutputBuffer;
    e_TIVBufferPixelFormat m_ePixelFormat;
    int m_nLayoutMode;
};
