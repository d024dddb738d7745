// Faults of the host services — decoding, face detection, orientation — met at
// every stage that calls them: each is answered with its response code, the
// process survives, the engine frees no host memory, and the collage stays
// usable wherever it is meant to.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CollageInfoFixtures.h"
#include "FakeHost.h"
#include "HostedCollage.h"
#include "core/TIVResponse.h"

namespace {

const CollageRequest kThreePhotos({"a.jpg", "b.jpg", "c.jpg"});

// Three landscape photos a, b, c and the spares of the edits.
void AddPhotos(HostedCollage& collage) {
    for (const char* path : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "spare.jpg"}) collage.AddPhoto(path, 320, 240);
}

// Failed decodes count too, so a caller after the number of images handed out has to take those
// off.
int Decodes(const FakeHost& host) {
    int count = 0;
    for (const FakeHostCall& call : host.Calls()) count += call.service == FakeService::Decode;
    return count;
}

// Decodes of `path` work again from now on.
void Mend(FakeHost& host, const std::string& path) { host.FailDecode(path, INT_MAX); }

int SwapFirstAndLast(TIVEngineIntf& engine) { return engine.SwapRoiAndRecreateCollage(0, 2); }

}  // namespace

// Creates with one undecodable file, checks the code, then posts CreateCollage again on the same
// engine. No configuration is handed over the second time, so the engine has to have kept the
// request through the failure.
TEST(HostFaults, ADecodeFailureWhileRankingIsAnErrorAndACreateAfterTheMendSucceeds) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        int shown;
        bool faces;
        const char* failing;
        int answer;
    } cases[] = {
        {"first photo", {"a.jpg", "b.jpg", "c.jpg"}, 3, false, "a.jpg", TIV_RESPONSE_GENERIC_ERROR},
        {"middle photo", {"a.jpg", "b.jpg", "c.jpg"}, 3, false, "b.jpg", TIV_RESPONSE_GENERIC_ERROR},
        {"last photo", {"a.jpg", "b.jpg", "c.jpg"}, 3, true, "c.jpg", TIV_RESPONSE_GENERIC_ERROR},
        {"last of more files than shown", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, 3, false, "d.jpg",
         TIV_RESPONSE_GENERIC_ERROR},
        // Enough faces were found before the last file, so it is never decoded.
        {"a file ranking never reaches", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, 2, true, "d.jpg",
         TIV_RESPONSE_CREATE_COLLAGE_DONE},
    };
    for (const Case& c : cases) {
        FakeHost host;
        HostedCollage collage(host);
        AddPhotos(collage);
        // Two files have faces. With two photos shown that is enough and d.jpg stays untouched;
        // with three shown ranking has to go on to c.jpg, whose failure then decides the answer.
        host.SetFaces("a.jpg", {{100, 60, 80, 80}});
        host.SetFaces("b.jpg", {{120, 80, 70, 70}});
        host.FailDecode(c.failing);
        CollageRequest request(c.files);
        request.shown = c.shown;
        request.faceDetection = c.faces;

        EXPECT_EQ(collage.Create(request), c.answer) << c.name;
        // Taken before the mend: later decodes of the same path succeed, and counting them as
        // failures would spoil the balance at the end of the case.
        const int failedDecodes = host.CallCount(FakeService::Decode, c.failing);
        Mend(host, c.failing);
        EXPECT_EQ(collage.Run([](TIVEngineIntf& e) { return e.CreateCollage(); }), TIV_RESPONSE_CREATE_COLLAGE_DONE)
            << c.name;
        EXPECT_TRUE(collage.Sound()) << c.name;
        EXPECT_EQ(collage.RecordCount(), c.shown) << c.name;
        EXPECT_EQ(collage.End(), 1) << c.name;
        // Each decode that worked should have left one live image, even after de-initialising:
        // with 7 calls of which 1 failed, 6 images have to be alive.
        EXPECT_EQ(host.LiveImages(), Decodes(host) - failedDecodes) << c.name;   // the engine freed none
    }
}

TEST(HostFaults, BadFaceDetectorAnswersStillGiveSoundCollagesThroughCreateReplaceAndAdd) {
    struct Case {
        const char* name;
        bool detectorFails;   // the detector answers null
        // x, y, width and height in a 320 x 240 photo. {290, 210, 80, 80} runs to 370 and 290, so
        // only its first 30 x 30 pixels are on the photo. INT_MAX - 10 plus 50 does not fit an
        // int, and neither does INT_MIN negated.
        std::vector<FakeFace> faces;
    } cases[] = {
        {"null list", true, {}},
        {"empty list", false, {}},
        {"outside the photo", false, {{400, 300, 50, 50}}},
        {"far outside the photo", false, {{5000, -5000, 60, 60}}},
        {"partly outside", false, {{290, 210, 80, 80}}},
        {"left of and above the photo", false, {{-30, -20, 60, 60}}},
        {"zero size", false, {{40, 40, 0, 0}}},
        {"negative size", false, {{200, 150, -60, -60}}},
        {"larger than the photo", false, {{0, 0, 400, 300}}},
        {"at the far end of the coordinates", false, {{INT_MAX - 10, INT_MAX - 10, 50, 50}}},
        {"at the near end of the coordinates", false, {{INT_MIN, INT_MIN, 50, 50}}},
        {"of the most negative size", false, {{100, 100, INT_MIN, INT_MIN}}},
        {"a good face among bad ones", false, {{-500, 0, 40, 40}, {100, 60, 80, 80}, {10, 10, -5, 30}}},
    };
    for (const Case& c : cases) {
        FakeHost host;
        HostedCollage collage(host);
        AddPhotos(collage);
        // Each path brings the same detector answer to a different stage: b.jpg to the creation,
        // spare.jpg to the replace and d.jpg to the add. a.jpg and c.jpg are left out, so the
        // creation mixes them with the bad answer.
        for (const char* path : {"b.jpg", "spare.jpg", "d.jpg"}) {
            if (c.detectorFails) host.FailFaceDetect(path);
            host.SetFaces(path, c.faces);
        }
        CollageRequest request = kThreePhotos;
        request.faceDetection = true;

        EXPECT_EQ(collage.Create(request), TIV_RESPONSE_CREATE_COLLAGE_DONE) << c.name;
        EXPECT_TRUE(collage.Sound()) << c.name;
        EXPECT_EQ(collage.Run(SwapFirstAndLast), TIV_RESPONSE_ROI_SWAPPING_DONE) << c.name;
        EXPECT_TRUE(collage.Sound()) << c.name;
        // ReplaceROI and AddImage take a writable char*, hence local strings. The lambdas capture
        // them by reference, which works because Run waits for the answer before it returns.
        std::string spare = "spare.jpg", extra = "d.jpg";
        EXPECT_EQ(collage.Run([&](TIVEngineIntf& e) { return e.ReplaceROI(1, &spare[0]); }),
                  TIV_RESPONSE_ROI_REPLACE_DONE)
            << c.name;
        EXPECT_TRUE(collage.Sound()) << c.name;
        EXPECT_EQ(collage.Run([&](TIVEngineIntf& e) { return e.AddImage(&extra[0]); }), TIV_RESPONSE_ADD_IMAGE_DONE)
            << c.name;
        EXPECT_TRUE(collage.Sound()) << c.name;
        EXPECT_EQ(collage.RecordCount(), 4) << c.name;
        EXPECT_EQ(collage.End(), 1) << c.name;
    }
}

TEST(HostFaults, AFailedOrientationQueryLeavesThePhotoAsDecoded) {
    for (int angle : {0, 90, 270}) {
        FakeHost host;
        HostedCollage collage(host);
        AddPhotos(collage);
        // -1 stands for a failed query. b.jpg meets it during the creation, spare.jpg during the
        // replace.
        host.SetOrientation("b.jpg", -1);
        host.SetOrientation("spare.jpg", -1);
        CollageRequest request = kThreePhotos;
        request.angles = {angle, angle, 0};
        // With 90 requested this is 270, together a full turn, so a.jpg also ends as 320 x 240,
        // the size that Sound compares with.
        host.SetOrientation("a.jpg", 360 - angle);   // upright after the requested turn

        EXPECT_EQ(collage.Create(request), TIV_RESPONSE_CREATE_COLLAGE_DONE) << angle;
        // A turn of 90 applied to b.jpg all the same would make it 240 x 320, and an ROI reaching
        // below row 240 would fail here.
        EXPECT_TRUE(collage.Sound()) << angle;   // every ROI inside the 320 x 240 photo as decoded
        EXPECT_EQ(collage.Run([](TIVEngineIntf& e) { return e.ReplaceROI(0, const_cast<char*>("spare.jpg")); }),
                  TIV_RESPONSE_ROI_REPLACE_DONE)
            << angle;
        EXPECT_TRUE(collage.Sound()) << angle;
        EXPECT_EQ(collage.End(), 1) << angle;
    }
}

TEST(HostFaults, AnEditWhosePhotoCannotBeDecodedIsRefusedAndLeavesTheCollageAsItWas) {
    struct Case {
        const char* name;
        HostedCollage::Post edit;
        int done;
    } cases[] = {
        {"replace", [](TIVEngineIntf& e) { return e.ReplaceROI(1, const_cast<char*>("spare.jpg")); },
         TIV_RESPONSE_ROI_REPLACE_DONE},
        {"add", [](TIVEngineIntf& e) { return e.AddImage(const_cast<char*>("spare.jpg")); },
         TIV_RESPONSE_ADD_IMAGE_DONE},
    };
    for (const Case& c : cases) {
        for (bool faces : {false, true}) {
            FakeHost host;
            HostedCollage collage(host);
            AddPhotos(collage);
            host.FailDecode("spare.jpg");
            CollageRequest request = kThreePhotos;
            request.faceDetection = faces;
            ASSERT_EQ(collage.Create(request), TIV_RESPONSE_CREATE_COLLAGE_DONE) << c.name;
            // Copied now, because the next answer replaces the records that Paths reads.
            const std::vector<std::string> before = collage.Paths();

            EXPECT_EQ(collage.Run(c.edit), TIV_RESPONSE_EDITING_OPERATION_FAILED) << c.name;
            // Swapping a record with itself keeps the order but makes the engine draw again and
            // answer with its current records. Run blanked the canvas before the refused edit, so
            // Sound needs this redraw to have something to judge.
            EXPECT_EQ(collage.Run([](TIVEngineIntf& e) { return e.SwapRoiAndRecreateCollage(1, 1); }),
                      TIV_RESPONSE_ROI_SWAPPING_DONE)
                << c.name;
            EXPECT_EQ(collage.Paths(), before) << c.name;
            EXPECT_TRUE(collage.Sound()) << c.name;
            Mend(host, "spare.jpg");
            // The same edit now goes through, which ties the refusal to the decode and shows that
            // it left nothing in the way of a retry.
            EXPECT_EQ(collage.Run(c.edit), c.done) << c.name;
            EXPECT_TRUE(collage.Sound()) << c.name;
            EXPECT_EQ(collage.End(), 1) << c.name;
        }
    }
}

TEST(HostFaults, ADecodeFailureWhileStitchingALoadedCollageIsAnErrorAndTheCollageStaysEditable) {
    FakeHost host;
    TempPath file("stitch-fault.jpg");
    WriteBytes(file.str(), PictureBytes(64));
    {
        // The block destroys the saving collage before a loading one is built; only the file and
        // the fake host carry over.
        HostedCollage saved(host);
        AddPhotos(saved);
        ASSERT_EQ(saved.Create(kThreePhotos), TIV_RESPONSE_CREATE_COLLAGE_DONE);
        ASSERT_EQ(saved.Run([&](TIVEngineIntf& e) { return e.SaveROIInfo(const_cast<char*>(file.c_str())); }),
                  TIV_RESPONSE_SAVE_ROI_INFO_DONE);
    }
    struct Case {
        const char* name;
        bool decodeFirst;   // DecodeImages before the edit
    } cases[] = {{"decoded only by the stitcher", false}, {"after DecodeImages", true}};
    for (const Case& c : cases) {
        // Set again for each case, since the case before ended with b.jpg mended.
        host.FailDecode("b.jpg");
        HostedCollage loaded(host);
        AddPhotos(loaded);
        ASSERT_EQ(loaded.Load(file.str()), TIV_RESPONSE_LOAD_ROI_INFO_DONE) << c.name;
        if (c.decodeFirst) {
            // Answers done although b.jpg cannot be decoded, so the fault comes to light only in
            // the swap below.
            EXPECT_EQ(loaded.Run([](TIVEngineIntf& e) { return e.LoadDecodedBufferData(); }),
                      TIV_RESPONSE_LOAD_DECODED_BUFFER_DATA_DONE)
                << c.name;
        }

        EXPECT_EQ(loaded.Run(SwapFirstAndLast), TIV_RESPONSE_GENERIC_ERROR) << c.name;
        Mend(host, "b.jpg");
        EXPECT_EQ(loaded.Run(SwapFirstAndLast), TIV_RESPONSE_ROI_SWAPPING_DONE) << c.name;
        EXPECT_TRUE(loaded.Sound()) << c.name;
        EXPECT_EQ(loaded.End(), 1) << c.name;
    }
}
