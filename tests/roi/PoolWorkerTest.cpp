// The ROI selector's pool workers: job workers that run an edge-projection
// search per posted job and count each answer, whatever the search found.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "CollageRequest.h"
#include "FakeHost.h"
#include "core/TIVJobWorker.h"
#include "core/TIVStringUtility.h"
#include "model/TIVConfig.h"
#include "model/TIVImageInfoUnit.h"
#include "model/TIVImgRankerImageInfo.h"
#include "roi/TIVROISelector.h"

// Each case runs one search on a worker of its own, waits for the counter to fall and joins the
// thread before reading the image.
TEST(PoolWorker, ExtractsTheEdgeRoiOfTheImageAndCountsTheAnswer) {
    FakeHost host;
    host.AddImage("photo.jpg", 200, 150);
    CollageRequest request({"photo.jpg"});
    std::unique_ptr<TIVConfig> config(NewCollageConfig(request));
    TIVConfig* searchConfig = config.get();
    // missing.jpg was not added to the host, so its case expects the whole 200 x 150 image as ROI.
    struct Case {
        const char* path;
        bool searchable;
    } cases[] = {{"photo.jpg", true}, {"missing.jpg", false}};
    for (const Case& c : cases) {
        TIVImageInfoUnit image;
        image.m_pFilePath = TIVStringUtility::TIVStrdup(c.path);
        image.m_nImgWidth = 200;
        image.m_nImgHeight = 150;
        image.m_pRankerInfo = new TIVImgRankerImageInfo();

        TIVJobWorker worker;
        // The worker is a local object, destroyed at the end of the loop body, so it must not be
        // deleted on exit as well.
        worker.m_bDeleteOnExit = false;
        ASSERT_EQ(worker.TIVCreateThread(nullptr, "PoolWorkerTest", &worker), 1);
        // Set before the job is posted: set afterwards, it could overwrite the count of a quick
        // job, and the wait below would not end.
        TIVROISelector::gRemainingFDCount = 1;
        TIVImageInfoUnit* searched = &image;
        ASSERT_EQ(worker.TIVPostJob([searchConfig, searched] { TIVROISelector::TIVExtractEdgeRoi(searchConfig, searched); }), 1);
        while (TIVROISelector::gRemainingFDCount.load() > 0) TIVOsAL::TIVSleep(1000);
        // Set only once the answer is counted. The join then ensures the thread has ended before
        // the image it wrote to is read and destroyed.
        worker.m_bExit = true;
        worker.TIVJoin(worker.m_nThreadId, nullptr);

        ASSERT_NE(image.m_pFinalROIDimension, nullptr) << c.path;
        const TIVImgWindowDimension& roi = *image.m_pFinalROIDimension;
        EXPECT_GT(roi.width, 0) << c.path;
        EXPECT_GT(roi.height, 0) << c.path;
        EXPECT_LE(roi.x_pos + roi.width, 200) << c.path;
        EXPECT_LE(roi.y_pos + roi.height, 150) << c.path;
        ASSERT_NE(image.m_pRankerInfo->m_pFaceList, nullptr) << c.path;   // the candidate list, handed over
        if (!c.searchable) {
            EXPECT_EQ(roi.width, 200);
            EXPECT_EQ(roi.height, 150);
        }
    }
}
