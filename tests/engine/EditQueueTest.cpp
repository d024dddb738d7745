// Commands a host posts back to back, without waiting for the answers: each is
// carried out after the one before it has answered, in posting order, and gets
// its own answer; the result equals that of the same edits made one at a time.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "CollageRequest.h"
#include "FakeHost.h"
#include "LogCapture.h"
#include "NativeResponseHost.h"
#include "WorkerEnd.h"
#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVResponse.h"
#include "model/TIVConfig.h"
#include "model/TivROIInfo.h"

namespace {

using Post = std::function<int(TIVEngineIntf&)>;

// What a host can compare of two answers: the code and each record's path, cell and ROI.
struct Outcome {
    int code = 0;
    std::vector<std::string> records;

    // Records compare in list order, so the same photos in other positions make a different
    // outcome.
    bool operator==(const Outcome& other) const { return code == other.code && records == other.records; }
};

// Gives one line such as "a.jpg cell 0,0 160x120 roi 10,0 220x165", so equal text means equal
// path, cell and ROI. A null path becomes an empty string, because std::string must not be built
// from null.
std::string Describe(const TivROIInfo& r) {
    const TIVImgWindowDimension& c = r.m_placement;
    const TIVImgWindowDimension& roi = r.m_roi;
    return std::string(r.m_pFilePath ? r.m_pFilePath : "") + " cell " + std::to_string(c.x_pos) + "," +
           std::to_string(c.y_pos) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) + " roi " +
           std::to_string(roi.x_pos) + "," + std::to_string(roi.y_pos) + " " + std::to_string(roi.width) + "x" +
           std::to_string(roi.height);
}

// Copies the answer into strings, so an Outcome can be compared later without touching the
// placement list again. A null list gives the code and no records.
Outcome OutcomeOf(const NativeResponseHost::Answer& answer) {
    Outcome outcome;
    outcome.code = answer.code;
    for (int k = 0; answer.placements && k < answer.placements->TIVGetCount(); ++k)
        outcome.records.push_back(Describe(*static_cast<TivROIInfo*>(answer.placements->TIVGetAtPosition(k))));
    return outcome;
}

// Copies the pixels, so two canvases compare by content and not by address. The canvas must not be
// null.
std::vector<unsigned char> CanvasBytes(const TIVBuffer* canvas) {
    const unsigned char* bytes = canvas->GetBuffer();
    return std::vector<unsigned char>(bytes, bytes + canvas->GetBufferSize());
}

class EditQueue : public ::testing::Test {
protected:
    void SetUp() override {
        // Four photos share the shape 4:3; the next two are 2:5 and 3:1, so replacing or adding
        // one also changes the proportions to be placed.
        for (const char* path : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) m_photos.AddImage(path, 240, 180);
        m_photos.AddImage("tall.jpg", 120, 300);
        m_photos.AddImage("wide.jpg", 360, 120);
    }

    // A collage of a, b, c and d on a 320 x 240 canvas, created and answered 2.
    void Start(NativeResponseHost& host) {
        // A return of 1 only says the request was accepted; the collage is there once its answer
        // has come. The ASSERT macros return from the function they stand in, so this one has to
        // be void.
        ASSERT_EQ(host.Create(NewCollageConfig(CollageRequest({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}))), 1);
        ASSERT_EQ(host.WaitForAnswer().code, TIV_RESPONSE_CREATE_COLLAGE_DONE);
    }

    // Fixture members outlive the locals of a test body, so the photos are still there while a
    // test's hosts shut down.
    FakeHost m_photos;
    // Non-const because the edits pass &m_tall[0] as a writable char*, and members so that those
    // pointers outlast the hosts. missing.jpg is never added to m_photos, which is what makes its
    // replace fail.
    std::string m_tall = "tall.jpg", m_wide = "wide.jpg", m_missing = "missing.jpg";
};

}  // namespace

TEST_F(EditQueue, EditsPostedBackToBackAreEachAnsweredAndEndAsWhenMadeOneAtATime) {
    // Each edit works on the result of the ones before, so a lost or reordered edit shows in later
    // answers. Index 9 is past the end of four photos; the add makes five and the delete leaves
    // four, so the last swap of 1 and 2 is in range. The two failing edits stand between good ones
    // to show that the queue carries on after a failure.
    const struct {
        const char* name;
        Post post;
        int code;
    } edits[] = {
        {"swap 0, 3", [](TIVEngineIntf& e) { return e.SwapRoiAndRecreateCollage(0, 3); }, TIV_RESPONSE_ROI_SWAPPING_DONE},
        {"zoom 2", [](TIVEngineIntf& e) { return e.ResizeRoiAndRecreateCollage(2, -6); }, TIV_RESPONSE_ROI_RESIZE_DONE},
        {"pan 2", [](TIVEngineIntf& e) { return e.TranslateRoiAndRecreateCollage(2, 3, -2); },
         TIV_RESPONSE_ROI_TRANSLATION_DONE},
        {"replace 1", [&](TIVEngineIntf& e) { return e.ReplaceROI(1, &m_tall[0]); }, TIV_RESPONSE_ROI_REPLACE_DONE},
        {"swap past the end", [](TIVEngineIntf& e) { return e.SwapRoiAndRecreateCollage(0, 9); },
         TIV_RESPONSE_EDITING_OPERATION_FAILED},
        {"add", [&](TIVEngineIntf& e) { return e.AddImage(&m_wide[0]); }, TIV_RESPONSE_ADD_IMAGE_DONE},
        {"replace with a missing photo", [&](TIVEngineIntf& e) { return e.ReplaceROI(0, &m_missing[0]); },
         TIV_RESPONSE_EDITING_OPERATION_FAILED},
        {"delete 0", [](TIVEngineIntf& e) { return e.DeleteImage(0); }, TIV_RESPONSE_DELETE_IMAGE_DONE},
        {"swap 1, 2", [](TIVEngineIntf& e) { return e.SwapRoiAndRecreateCollage(1, 2); }, TIV_RESPONSE_ROI_SWAPPING_DONE},
    };
    LogCapture log;
    NativeResponseHost oneAtATime, backToBack;
    Start(oneAtATime);
    Start(backToBack);
    std::vector<Outcome> expected;
    for (const auto& edit : edits) {
        // Even the edits that fail are accepted with 1 here; their failure arrives as the answer's
        // code.
        ASSERT_EQ(edit.post(oneAtATime.Engine()), 1) << edit.name;
        expected.push_back(OutcomeOf(oneAtATime.WaitForAnswer()));
        EXPECT_EQ(expected.back().code, edit.code) << edit.name << " made on its own";
    }
    // All nine are posted before the first answer is taken, which is the only difference from the
    // loop above.
    for (const auto& edit : edits) ASSERT_EQ(edit.post(backToBack.Engine()), 1) << edit.name;
    // Answers carry no edit number, so the k-th answer is matched with the k-th edit; an answer
    // out of order fails here.
    for (size_t k = 0; k < expected.size(); ++k) {
        const Outcome answer = OutcomeOf(backToBack.WaitForAnswer());
        EXPECT_EQ(answer.code, edits[k].code) << edits[k].name << " posted back to back";
        EXPECT_TRUE(answer == expected[k]) << edits[k].name << ": not the answer it gets on its own";
    }
    // Every answer has been taken by now, so both canvases hold their final pixels. They are read
    // before End.
    EXPECT_EQ(CanvasBytes(backToBack.Canvas()), CanvasBytes(oneAtATime.Canvas()));
    EXPECT_FALSE(log.ContainsFragment("NeighborHoodTable is empty"));
    EXPECT_EQ(backToBack.End(), 1);
    EXPECT_EQ(oneAtATime.End(), 1);
    // The workers log their last line after answering 3: the capture waits for it.
    EXPECT_TRUE(WaitForEndedWorkers(log, 2));
}

TEST_F(EditQueue, EditsPostedDuringTheCreationWaitForItAndADeInitWaitsForTheEdits) {
    NativeResponseHost host;
    // Posted between placement and stitching, the swaps would otherwise change
    // the model the creation is drawing.
    std::vector<int> early;
    // Set before Create, or the placement answer could be missed. The check on early lets only the
    // first placement post the two swaps; a later placement answer adds none.
    host.SetObserver([&](int code) {
        if (code != TIV_RESPONSE_ROI_PLACEMENT_DONE || !early.empty()) return;
        early.push_back(host.Engine().SwapRoiAndRecreateCollage(0, 1));
        early.push_back(host.Engine().SwapRoiAndRecreateCollage(1, 2));
    });
    ASSERT_EQ(host.Create(NewCollageConfig(CollageRequest({"a.jpg", "b.jpg", "c.jpg"}))), 1);
    EXPECT_EQ(host.WaitForAnswer().code, TIV_RESPONSE_CREATE_COLLAGE_DONE);
    // Both swaps were accepted while the creation was still under way, yet their answers come
    // after the creation's.
    EXPECT_EQ(early, (std::vector<int>{1, 1}));
    EXPECT_EQ(host.WaitForAnswer().code, TIV_RESPONSE_ROI_SWAPPING_DONE);
    EXPECT_EQ(host.WaitForAnswer().code, TIV_RESPONSE_ROI_SWAPPING_DONE);

    ASSERT_EQ(host.Engine().SwapRoiAndRecreateCollage(0, 2), 1);
    ASSERT_EQ(host.Engine().DeleteImage(0), 1);
    EXPECT_EQ(host.End(), 1);   // takes the answers up to 3
    // Progress codes are filtered out, so that only the answers that finish a command remain in
    // order.
    std::vector<int> codes;
    for (int code : host.Codes())
        if (code != TIV_RESPONSE_INIT_COLLAGE_DONE && code != TIV_RESPONSE_ROI_PLACEMENT_DONE) codes.push_back(code);
    // Guards the end() - 3 below, which would point before the start of a shorter vector.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(std::vector<int>(codes.end() - 3, codes.end()),
              (std::vector<int>{TIV_RESPONSE_ROI_SWAPPING_DONE, TIV_RESPONSE_DELETE_IMAGE_DONE,
                                TIV_RESPONSE_EVENT_DEINIT_DONE}));
}

TEST_F(EditQueue, AnAbortDoesNotWaitAndReleasesTheCommandsThatWaited) {
    NativeResponseHost host;
    Start(host);
    TIVEngineIntf& engine = host.Engine();
    // The second index runs 1, 2, 3, 1, 2, so each swap is valid for four photos and none is
    // dropped for a bad index.
    for (int k = 0; k < 5; ++k) ASSERT_EQ(engine.SwapRoiAndRecreateCollage(0, 1 + k % 3), 1);
    ASSERT_EQ(engine.ReplaceROI(0, &m_tall[0]), 1);
    ASSERT_EQ(engine.AddImage(&m_wide[0]), 1);
    EXPECT_EQ(engine.AbortCollage(), 1);   // payloads still waiting are released (checked by the leak checker)
    // After the abort a post is refused by its return value, with no answer to wait for.
    EXPECT_EQ(engine.SwapRoiAndRecreateCollage(0, 1), -2);
}

TEST(EngineLimits, ACollageOfMoreThanTheMostPhotosShownIsRefusedAtOnce) {
    // The first value is the smallest one refused; INT_MAX would expose arithmetic on the count
    // done before the check.
    for (int shown : {kTIVMostPhotosShown + 1, 10000, INT_MAX}) {
        LogCapture log;
        // Only two paths are given and no photos are set up, so the refusal has to come from the
        // shown count alone.
        CollageRequest request({"a.jpg", "b.jpg"});
        request.shown = shown;
        TIVConfig* config = NewCollageConfig(request);
        NativeResponseHost host;
        EXPECT_EQ(host.Create(config), -2) << shown;
        EXPECT_TRUE(log.Contains("CoreException:TIVEngineIntf::InitCollage refuses " + std::to_string(shown) +
                                 " photos shown: a collage shows at most " + std::to_string(kTIVMostPhotosShown)))
            << shown;
        EXPECT_TRUE(host.Codes().empty());
        delete config;   // refused: still the caller's
    }
}

// The accepting side of the same limit: exactly kTIVMostPhotosShown photos must each get a record.
TEST(EngineLimits, ACollageOfTheMostPhotosShownIsMade) {
    FakeHost photos;
    std::vector<std::string> paths;
    for (int k = 0; k < kTIVMostPhotosShown; ++k) {
        paths.push_back("p" + std::to_string(k) + ".jpg");
        // Widths run from 60 to 120 and heights from 60 to 100, so neighbours differ in shape: k =
        // 8 gives 70 x 90.
        photos.AddImage(paths.back(), 60 + k % 7 * 10, 60 + k % 5 * 10);
    }
    CollageRequest request(paths);
    request.width = 1000;
    request.height = 1000;
    NativeResponseHost host;
    ASSERT_EQ(host.Create(NewCollageConfig(request)), 1);
    EXPECT_EQ(OutcomeOf(host.WaitForAnswer()).records.size(), static_cast<size_t>(kTIVMostPhotosShown));
    EXPECT_EQ(host.End(), 1);
}

TEST(HostContext, EachCollagesHostCallsCarryItsOwnContext) {
    FakeHost photos;
    // The first letter of a path tells which collage it belongs to; the check on the calls relies
    // on it.
    const std::vector<std::string> first = {"a1.jpg", "a2.jpg", "a3.jpg"}, second = {"b1.jpg", "b2.jpg"};
    for (const auto* set : {&first, &second})
        for (const std::string& path : *set) photos.AddImage(path, 200, 150);
    NativeResponseHost a, b;
    // Both are created before either answer is awaited, so their host calls may interleave.
    ASSERT_EQ(a.Create(NewCollageConfig(CollageRequest(first))), 1);
    ASSERT_EQ(b.Create(NewCollageConfig(CollageRequest(second))), 1);
    EXPECT_EQ(a.WaitForAnswer().code, TIV_RESPONSE_CREATE_COLLAGE_DONE);
    EXPECT_EQ(b.WaitForAnswer().code, TIV_RESPONSE_CREATE_COLLAGE_DONE);
    void* contextOfA = nullptr;
    void* contextOfB = nullptr;
    for (const FakeHostCall& call : photos.Calls()) {
        // A reference to the pointer, so the first call of each collage stores its context and the
        // later ones are compared with it. A collage with no calls, or only null contexts, stays
        // null and fails below.
        void*& expected = call.path[0] == 'a' ? contextOfA : contextOfB;
        if (!expected) expected = call.context;
        EXPECT_EQ(call.context, expected) << call.path;
    }
    EXPECT_NE(contextOfA, nullptr);
    EXPECT_NE(contextOfB, nullptr);
    EXPECT_NE(contextOfA, contextOfB);
    EXPECT_EQ(a.End(), 1);
    EXPECT_EQ(b.End(), 1);
}

// Collages made at the same time take turns with the engine's process-wide
// state: each ends exactly as when made alone (the thread checker sees any mix).
TEST(CollagesAtOnce, EachEndsAsWhenMadeAlone) {
    FakeHost photos;
    constexpr int kCollages = 6;
    std::vector<CollageRequest> requests;
    for (int c = 0; c < kCollages; ++c) {
        std::vector<std::string> paths;
        // Gives 3, 4, 5, 3, 4, 5 photos: at least three, so that the swap of 0 and 2 is in range
        // for each collage.
        for (int k = 0; k < 3 + c % 3; ++k) {
            paths.push_back("c" + std::to_string(c) + "-" + std::to_string(k) + ".jpg");
            // Sizes depend on both numbers, so mixed-up collages would show: c = 2, k = 3 gives
            // 160 x 150.
            photos.AddImage(paths.back(), 120 + 40 * ((c + k) % 4), 120 + 30 * ((c * k) % 5));
        }
        requests.emplace_back(paths);
        requests.back().width = 300 + 20 * c;
        requests.back().height = 400 - 20 * c;
    }
    const Post swap = [](TIVEngineIntf& e) { return e.SwapRoiAndRecreateCollage(0, 2); };
    // Two outcomes per collage: the creation at 2 * c and the swap at 2 * c + 1, so collage 4 has
    // 8 and 9.
    std::vector<Outcome> alone;
    for (const CollageRequest& request : requests) {
        NativeResponseHost host;
        ASSERT_EQ(host.Create(NewCollageConfig(request)), 1);
        alone.push_back(OutcomeOf(host.WaitForAnswer()));
        ASSERT_EQ(swap(host.Engine()), 1);
        alone.push_back(OutcomeOf(host.WaitForAnswer()));
        EXPECT_EQ(host.End(), 1);
    }
    // Sized once and never grown, so no host moves while its engine is at work.
    std::vector<NativeResponseHost> hosts(kCollages);
    for (int c = 0; c < kCollages; ++c) ASSERT_EQ(hosts[c].Create(NewCollageConfig(requests[c])), 1);
    for (int c = 0; c < kCollages; ++c) EXPECT_TRUE(OutcomeOf(hosts[c].WaitForAnswer()) == alone[2 * c]) << c;
    // Posted only after every creation has answered, so the swaps compete with each other and not
    // with a creation.
    for (int c = 0; c < kCollages; ++c) ASSERT_EQ(swap(hosts[c].Engine()), 1);
    for (int c = 0; c < kCollages; ++c) EXPECT_TRUE(OutcomeOf(hosts[c].WaitForAnswer()) == alone[2 * c + 1]) << c;
    for (NativeResponseHost& host : hosts) EXPECT_EQ(host.End(), 1);
}
