// The collage-info file of the controller: saving the model behind the image
// data of a file, rebuilding a fresh controller's configuration and model from
// it, and decoding the loaded images again.
#include "collage/TIVController.h"

#include "collage/TIVCollageInfoReader.h"
#include "collage/TIVCollageInfoWriter.h"
#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"
#include "model/TIVConfig.h"
#include "model/TIVImageAnalysisInfo.h"
#include "model/TIVImageInfoUnit.h"
#include "pixel/TIVMediaUtility.h"
#include "roi/TIVROISelector.h"

int TIVController::DoSaveRoiInfo(TIVImageAnalysisInfo* info, const char* path, const char* name) {
    TIVDebugMsgFlow("DoSaveRoiInfo enter");
    const int result = TIVCollageInfoWriter::TIVAppendBlock(info, m_pTIVConfig, path, name);
    TIVDebugMsgFlow("DoSaveRoiInfo exit");
    return result;
}

// Meant for a controller that holds nothing yet: the loaded configuration and
// model become its own, and a selector is made so that the edits find one.
int TIVController::DoLoadRoiInfo(const char* path) {
    TIVDebugMsgFlow("DoLoadRoiInfo enter");
    TIVCollageInfoReader reader;
    const int result = reader.TIVLoad(path);
    if (result != 1) return result;
    m_pTIVConfig = reader.TakeConfig();
    m_pImgAnalysisInfo = reader.TakeModel();
    m_pRoiSelector = new TIVROISelector(m_pTIVConfig);
    TIVDebugMsgFlow("DoLoadRoiInfo exit");
    return 1;
}

// An image that already holds its pixels keeps them: decoding it again would
// take a second block of host memory that stays taken until the collage ends.
// A failed decode leaves the image without pixels; stitching decodes it later.
int TIVController::DoLoadDecodedBufferData() {
    if (!m_pImgAnalysisInfo || !m_pImgAnalysisInfo->m_pImgInfoList || !m_pTIVConfig) return -1;
    const e_TIVBufferPixelFormat format =
        *static_cast<e_TIVBufferPixelFormat*>(m_pTIVConfig->GetConfig(TIV_CONFIG_PIXEL_FORMAT));
    TIVMediaUtility media;
    media.TIVConstruct();
    TIVCollectionUtility* images = m_pImgAnalysisInfo->m_pImgInfoList;
    for (int k = 0; k < images->TIVGetCount(); ++k) {
        TIVImageInfoUnit* image = static_cast<TIVImageInfoUnit*>(images->TIVGetAtPosition(k));
        if (image->m_pImgBuffer) continue;
        media.TIVSetRotation(image->m_nRotation);
        image->m_pImgBuffer = media.TIVDecode(image->m_pFilePath, format, true, m_pHostContext);
    }
    return 1;
}
