/*
 * Runs whole collages through the engine against a fake host that serves made-up images and
 * records its calls. A request is accepted with 1, then a worker carries it out and an answer code
 * arrives, so a test waits for the answer before it reads the canvas or the records. The codes
 * collected on the way show the stages in order. Placement records belong to the answer that
 * brought them. The failure and shutdown tests also follow the log, to see causes and to know that
 * the worker has ended.
 */
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CollageInfoFixtures.h"
#include "CollageRequest.h"
#include "FailingAllocation.h"
#include "FakeHost.h"
#include "LogCapture.h"
#include "NativeResponseHost.h"
#include "WorkerEnd.h"
#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "model/TivROIInfo.h"

namespace {

using Codes = std::vector<int>;

struct Photo {
    std::string path;
    int width, height;
};

// A finished collage of one landscape and one portrait photo.
void MakeTwoPhotoCollage(FakeHost& host, NativeResponseHost& collage) {
    host.AddImage("a.jpg", 320, 240);
    host.AddImage("b.jpg", 240, 320);
    // A failed ASSERT leaves this helper alone, not the test that called it, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(collage.Create(NewCollageConfig(CollageRequest({"a.jpg", "b.jpg"}))), 1);
    ASSERT_EQ(collage.WaitForAnswer().code, TIV_RESPONSE_CREATE_COLLAGE_DONE);
}

// Borrows the pointers: they last as long as the list, so the answer that holds it must outlive
// their use. A null list gives an empty vector.
std::vector<TivROIInfo*> Records(TIVCollectionUtility* list) {
    std::vector<TivROIInfo*> records;
    for (int k = 0; list && k < list->TIVGetCount(); ++k)
        records.push_back(static_cast<TivROIInfo*>(list->TIVGetAtPosition(k)));
    return records;
}

// Collects the keys with which orientation was asked for this path; a record's key must be among
// them, which ties the record to a request the host saw.
std::set<int> OrientationKeys(const FakeHost& host, const std::string& path) {
    std::set<int> keys;
    for (const FakeHostCall& call : host.Calls())
        if (call.service == FakeService::Orientation && call.path == path) keys.insert(call.key);
    return keys;
}

// Alpha is the fourth byte of a pixel, so the scan starts at 3 and steps by 4; it fits four-byte
// pixel formats alone.
bool EveryPixelOpaque(const TIVBuffer* canvas) {
    const unsigned char* bytes = canvas->GetBuffer();
    for (int k = 3; k < canvas->GetBufferSize(); k += 4)
        if (bytes[k] != 255) return false;
    return true;
}

}  // namespace

TEST(CollageEndToEnd, ACreateRunAnswersInitPlacementAndOneRecordPerShownImage) {
    const std::vector<Photo> photos = {
        {"wide.jpg", 320, 240}, {"tall.jpg", 240, 320}, {"square.jpg", 300, 300}, {"pano.jpg", 400, 200}};
    FakeHost host;
    CollageRequest request({});
    for (const Photo& photo : photos) {
        host.AddImage(photo.path, photo.width, photo.height);
        request.paths.push_back(photo.path);
    }
    NativeResponseHost collage;
    ASSERT_EQ(collage.Create(NewCollageConfig(request)), 1);
    NativeResponseHost::Answer answer = collage.WaitForAnswer();

    ASSERT_EQ(answer.code, TIV_RESPONSE_CREATE_COLLAGE_DONE);
    EXPECT_EQ(collage.Codes(), (Codes{TIV_RESPONSE_INIT_COLLAGE_DONE, TIV_RESPONSE_ROI_PLACEMENT_DONE,
                                      TIV_RESPONSE_CREATE_COLLAGE_DONE}));
    const std::vector<TivROIInfo*> records = Records(answer.placements.get());
    ASSERT_EQ(records.size(), photos.size());
    long long cellArea = 0;
    std::set<std::string> shown;
    for (const TivROIInfo* record : records) {
        const Photo& photo = *std::find_if(photos.begin(), photos.end(),
                                           [&](const Photo& p) { return p.path == record->m_pFilePath; });
        shown.insert(photo.path);
        const TIVImgWindowDimension& cell = record->m_placement;
        const TIVImgWindowDimension& roi = record->m_roi;
        // Cells are in canvas coordinates and the ROI below in those of the photo, hence the
        // different bounds.
        EXPECT_TRUE(cell.x_pos >= 0 && cell.y_pos >= 0 && cell.x_pos + cell.width <= request.width &&
                    cell.y_pos + cell.height <= request.height)
            << photo.path;
        EXPECT_TRUE(roi.width > 0 && roi.height > 0 && roi.x_pos >= 0 && roi.y_pos >= 0 &&
                    roi.x_pos + roi.width <= photo.width && roi.y_pos + roi.height <= photo.height)
            << photo.path;
        EXPECT_EQ(OrientationKeys(host, photo.path).count(record->m_nKey), 1u) << photo.path;
        cellArea += static_cast<long long>(cell.width) * cell.height;
    }
    // Four records and four distinct paths mean that no photo is shown twice.
    EXPECT_EQ(shown.size(), photos.size());
    EXPECT_EQ(cellArea, static_cast<long long>(request.width) * request.height);   // the cells tile the canvas
    ASSERT_NE(collage.Canvas(), nullptr);
    EXPECT_TRUE(EveryPixelOpaque(collage.Canvas()));   // every canvas pixel was pasted
    EXPECT_EQ(collage.End(), 1);
}

TEST(CollageEndToEnd, TenFilesForSixImagesKeepTheFirstSixOfTheFaceOrderAndLeaveHostMemoryAlone) {
    FakeHost host;
    CollageRequest request({});
    for (int k = 0; k < 10; ++k) {
        request.paths.push_back("f" + std::to_string(k) + ".jpg");
        host.AddImage(request.paths.back(), 320, 240);
    }
    // Three, two and one faces put f7, f2 and f5 in front; the others tie and keep the order of
    // the request.
    host.SetFaces("f7.jpg", {{20, 40, 50, 50}, {120, 40, 50, 50}, {220, 40, 50, 50}});
    host.SetFaces("f2.jpg", {{40, 60, 60, 60}, {180, 60, 60, 60}});
    host.SetFaces("f5.jpg", {{130, 70, 70, 70}});
    request.shown = 6;
    request.faceDetection = true;

    NativeResponseHost collage;
    ASSERT_EQ(collage.Create(NewCollageConfig(request)), 1);
    NativeResponseHost::Answer answer = collage.WaitForAnswer();
    ASSERT_EQ(answer.code, TIV_RESPONSE_CREATE_COLLAGE_DONE);

    std::set<std::string> shown;
    for (const TivROIInfo* record : Records(answer.placements.get())) shown.insert(record->m_pFilePath);
    // The faceless photos fill the three places left, in request order: f0, f1, f3. That leaves
    // out f4, f6, f8 and f9.
    EXPECT_EQ(shown, (std::set<std::string>{"f7.jpg", "f2.jpg", "f5.jpg", "f0.jpg", "f1.jpg", "f3.jpg"}));
    int decodes = 0;
    for (const FakeHostCall& call : host.Calls()) decodes += call.service == FakeService::Decode;
    EXPECT_EQ(host.CallCount(FakeService::Decode, "f9.jpg"), 1);   // examined, then released
    EXPECT_EQ(host.LiveImages(), decodes);                         // the engine freed no host memory
    EXPECT_EQ(collage.End(), 1);
    EXPECT_EQ(host.LiveImages(), decodes);
}

TEST(CollageEndToEnd, FailuresOfTheStagesAreAnsweredAsSuch) {
    // The codes field holds the full sequence, with the awaited answer last. One photo alone has
    // no neighbours, so that case fails after placement.
    struct Case {
        const char* name;
        int shown;
        bool failDecode;
        bool failStitchingList;
        Codes codes;
        const char* cause;   // the exception line that names the failure
    } cases[] = {
        {"decode failure", 3, true, false, {TIV_RESPONSE_INIT_COLLAGE_DONE, TIV_RESPONSE_GENERIC_ERROR},
         "CoreException:pImgBitmap is NULL\n"},
        {"stitching result 0", 3, false, true,
         {TIV_RESPONSE_INIT_COLLAGE_DONE, TIV_RESPONSE_ROI_PLACEMENT_DONE, TIV_RESPONSE_STITCHING_FAILED},
         "CoreException:pasteRoiOnCanvas: m_pAllFaceList is NULL"},
        {"no neighbours", 1, false, false,
         {TIV_RESPONSE_INIT_COLLAGE_DONE, TIV_RESPONSE_ROI_PLACEMENT_DONE, TIV_RESPONSE_GENERIC_ERROR},
         "CoreException:Error: There is no entry in neighborhood table"},
    };
    for (const Case& c : cases) {
        // Fresh objects per case keep log lines and host calls apart. They are destroyed in
        // reverse order, so the collage goes while the host and the log still exist.
        LogCapture log;
        FakeHost host;
        CollageRequest request({"a.jpg", "b.jpg", "c.jpg"});
        for (const std::string& path : request.paths) host.AddImage(path, 320, 240);
        // The host knows three images in each case; the request is cut to the number the case
        // needs.
        request.paths.resize(c.shown);
        if (c.failDecode) host.FailDecode("b.jpg");
        NativeResponseHost collage;
        // The observer must be in place before Create, or the placement code could pass unseen.
        // The failure is chosen by allocation size, so allocations of other sizes go through.
        if (c.failStitchingList) {
            collage.SetObserver([](int code) {
                // After placement the next list allocated without throwing is the stitcher's face list.
                if (code == TIV_RESPONSE_ROI_PLACEMENT_DONE) FailNextNothrowAllocationOfSize(sizeof(TIVCollectionUtility));
            });
        }
        ASSERT_EQ(collage.Create(NewCollageConfig(request)), 1) << c.name;
        EXPECT_EQ(collage.WaitForAnswer().code, c.codes.back()) << c.name;
        EXPECT_EQ(collage.Codes(), c.codes) << c.name;
        EXPECT_TRUE(log.Contains(c.cause)) << c.name;
        EXPECT_EQ(collage.End(), 1) << c.name;
        // Waiting here keeps a worker from running on into the next case.
        EXPECT_TRUE(WaitForEndedWorkers(log)) << c.name;
    }
}

TEST(CollageEndToEnd, DeInitialisationAnswersAndTheWorkerIsGone) {
    LogCapture log;
    FakeHost host;
    NativeResponseHost collage;
    ASSERT_NO_FATAL_FAILURE(MakeTwoPhotoCollage(host, collage));
    EXPECT_EQ(collage.End(), 1);
    EXPECT_EQ(collage.Codes().back(), TIV_RESPONSE_EVENT_DEINIT_DONE);
    EXPECT_TRUE(WaitForEndedWorkers(log));
    // After de-initialisation the engine refuses a new collage with -2.
    EXPECT_EQ(collage.Engine().CreateCollage(), -2);
}

TEST(CollageEndToEnd, AbortStopsTheCollageWithoutAnAnswer) {
    LogCapture log;
    FakeHost host;
    NativeResponseHost collage;
    ASSERT_NO_FATAL_FAILURE(MakeTwoPhotoCollage(host, collage));
    EXPECT_EQ(collage.Engine().AbortCollage(), 1);
    ASSERT_TRUE(WaitForEndedWorkers(log));   // the canvas may go only once the worker is gone
    // The last code is still that of the creation: the abort added none.
    EXPECT_EQ(collage.Codes().back(), TIV_RESPONSE_CREATE_COLLAGE_DONE);
    // After an abort, End is refused with -2, unlike the 1 it gives for a finished collage.
    EXPECT_EQ(collage.End(), -2);
}

TEST(CollageEndToEnd, ASavedCollageLoadsBackWithItsRecordsWithOrWithoutDecodingAgain) {
    FakeHost host;
    CollageRequest request({"a.jpg", "b.jpg", "c.jpg"});
    for (const std::string& path : request.paths) host.AddImage(path, 320, 240);
    TempPath file("saved.jpg");
    // The records are saved to a file that already holds a picture's bytes.
    WriteBytes(file.str(), PictureBytes(64));
    // Paths are copied as strings because the records go when the block below ends, before
    // anything is loaded.
    std::vector<std::string> saved;
    {
        NativeResponseHost collage;
        ASSERT_EQ(collage.Create(NewCollageConfig(request)), 1);
        NativeResponseHost::Answer created = collage.WaitForAnswer();
        ASSERT_EQ(created.code, TIV_RESPONSE_CREATE_COLLAGE_DONE);
        for (const TivROIInfo* record : Records(created.placements.get())) saved.push_back(record->m_pFilePath);
        ASSERT_EQ(collage.Engine().SaveROIInfo(const_cast<char*>(file.c_str())), 1);
        EXPECT_EQ(collage.WaitForAnswer().code, TIV_RESPONSE_SAVE_ROI_INFO_DONE);
    }
    struct Case {
        bool withoutBuffer;
        int answer;
    } cases[] = {{false, TIV_RESPONSE_LOAD_ROI_INFO_DONE}, {true, TIV_RESPONSE_LOAD_ROI_INFO_WO_BUFFER_DONE}};
    for (const Case& c : cases) {
        NativeResponseHost loaded;
        ASSERT_EQ(loaded.Load(file.c_str(), c.withoutBuffer), 1);
        NativeResponseHost::Answer answer = loaded.WaitForAnswer();
        ASSERT_EQ(answer.code, c.answer);
        std::vector<std::string> paths;
        for (const TivROIInfo* record : Records(answer.placements.get())) paths.push_back(record->m_pFilePath);
        // Vectors are compared, so the order of the records must survive as well.
        EXPECT_EQ(paths, saved) << c.answer;
        EXPECT_NE(loaded.Engine().GetConfig(), nullptr);
        // Both ways of loading accept this step and give the same answer code. The new answer
        // replaces the old one, so records of the first must not be used after it.
        ASSERT_EQ(loaded.Engine().LoadDecodedBufferData(), 1);
        answer = loaded.WaitForAnswer();
        EXPECT_EQ(answer.code, TIV_RESPONSE_LOAD_DECODED_BUFFER_DATA_DONE) << c.answer;
        EXPECT_EQ(Records(answer.placements.get()).size(), saved.size()) << c.answer;
    }
}
