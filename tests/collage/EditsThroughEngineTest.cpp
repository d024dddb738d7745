// The edits as a host makes them: through TIVEngineIntf, answered on the
// worker thread, with the fake host serving the photos.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CollageRequest.h"
#include "ControllerFixture.h"
#include "FakeHost.h"
#include "NativeResponseHost.h"
#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVResponse.h"
#include "model/TivROIInfo.h"

namespace {

TivROIInfo* RecordAt(TIVCollectionUtility* records, int k) {
    return static_cast<TivROIInfo*>(records->TIVGetAtPosition(k));
}

// Tells a missing list (-1) from an empty one (0).
int RecordCount(const NativeResponseHost::Answer& answer) {
    return answer.placements ? answer.placements->TIVGetCount() : -1;
}

// Marks every canvas pixel unwritten (alpha 0); every pasted ARGB8888 pixel has alpha 255.
void ClearCanvas(TIVBuffer* canvas) {
    std::memset(canvas->GetBuffer(), 0, static_cast<size_t>(canvas->GetBufferSize()));
}

// The fourth byte of each pixel is its alpha, so bytes 3, 7, 11 and so on are examined. This needs
// a 4-byte format without padding between rows.
bool FullyWritten(const TIVBuffer* canvas) {
    const unsigned char* pixels = canvas->GetBuffer();
    const int count = canvas->GetBufferWidth() * canvas->GetBufferHeight();
    for (int k = 0; k < count; ++k)
        if (pixels[4 * k + 3] == 0) return false;
    return true;
}

}  // namespace

TEST(EditsThroughEngine, EveryEditAnswersItsOwnResponse) {
    FakeHost photos;
    for (const char* path : {"a.jpg", "b.jpg", "c.jpg", "new.jpg", "extra.jpg"}) photos.AddImage(path, 240, 180);
    CollageRequest request({"a.jpg", "b.jpg", "c.jpg"});
    NativeResponseHost host;
    ASSERT_EQ(host.Create(NewCollageConfig(request)), 1);
    ASSERT_EQ(host.WaitForAnswer().code, TIV_RESPONSE_CREATE_COLLAGE_DONE);
    TIVEngineIntf& engine = host.Engine();
    // The engine gets a writable character pointer, hence strings and not literals. They live
    // until the end of the test, past the edits that are given them.
    std::string replacement = "new.jpg", extra = "extra.jpg";

    struct Edit {
        const char* name;
        std::function<int()> post;
        int code;
        int records;   // -1: no placement list
    };
    // The rows build on each other: three pictures become four with add and three again with
    // delete. The zoom by -5 shrinks the ROI about its centre, which leaves the pan by 2 room to
    // move. Position 9 does not exist, yet posting that swap is accepted and only the answer
    // reports the failure.
    const Edit edits[] = {
        {"swap", [&] { return engine.SwapRoiAndRecreateCollage(0, 2); }, TIV_RESPONSE_ROI_SWAPPING_DONE, 3},
        {"zoom", [&] { return engine.ResizeRoiAndRecreateCollage(0, -5); }, TIV_RESPONSE_ROI_RESIZE_DONE, -1},
        {"pan", [&] { return engine.TranslateRoiAndRecreateCollage(0, 2, 2); }, TIV_RESPONSE_ROI_TRANSLATION_DONE,
         -1},
        {"replace", [&] { return engine.ReplaceROI(1, &replacement[0]); }, TIV_RESPONSE_ROI_REPLACE_DONE, 3},
        {"add", [&] { return engine.AddImage(&extra[0]); }, TIV_RESPONSE_ADD_IMAGE_DONE, 4},
        {"delete", [&] { return engine.DeleteImage(0); }, TIV_RESPONSE_DELETE_IMAGE_DONE, 3},
        {"failed swap", [&] { return engine.SwapRoiAndRecreateCollage(0, 9); },
         TIV_RESPONSE_EDITING_OPERATION_FAILED, -1},
        {"create again", [&] { return engine.CreateCollage(); }, TIV_RESPONSE_CREATE_COLLAGE_DONE, 3},
    };
    for (const Edit& edit : edits) {
        // A result of 1 only says that the edit was accepted; its outcome comes from the worker
        // thread. Waiting for it before the next post keeps each answer tied to its edit.
        ASSERT_EQ(edit.post(), 1) << edit.name;
        const NativeResponseHost::Answer answer = host.WaitForAnswer();
        EXPECT_EQ(answer.code, edit.code) << edit.name;
        EXPECT_EQ(RecordCount(answer), edit.records) << edit.name;
    }
    EXPECT_EQ(host.End(), 1);
}

namespace {

// One seeded run of random edits on a collage of `photos` pictures.
class EditSequence {
public:
    // Registers three photos more than are shown; these are the spares that replace and add pick
    // from. With two pictures, r0 and r1 are shown and r2 to r4 are spare. Sizes are kept by path
    // for the later bounds check.
    EditSequence(unsigned seed, int photos) : m_random(seed), m_count(photos) {
        for (int k = 0; k < photos + 3; ++k) {
            const std::string path = "r" + std::to_string(k) + ".jpg";
            const int width = Between(90, 400), height = Between(90, 400);
            m_photos.AddImage(path, width, height);
            m_sizes[path] = {width, height};
            (k < photos ? m_shown : m_spare).push_back(path);
        }
        static const int canvases[][2] = {{320, 240}, {240, 320}, {300, 300}};
        const int* canvas = canvases[Between(0, 2)];
        m_request.reset(new CollageRequest(m_shown));
        m_request->width = canvas[0];
        m_request->height = canvas[1];
        m_request->blending = Between(0, 3) != 0;
    }

    void Run(int edits) {
        ASSERT_EQ(m_host.Create(NewCollageConfig(*m_request)), 1);
        ExpectSound(m_host.WaitForAnswer(), TIV_RESPONSE_CREATE_COLLAGE_DONE, "create");
        // An ASSERT inside Edit or its helpers only leaves that function, so the loop itself has
        // to stop after a fatal failure.
        for (int k = 0; k < edits && !::testing::Test::HasFatalFailure(); ++k) Edit();
        // Swapping position 0 with itself is possible at any count and answers with a placement
        // list, so the run ends with a placement check even when its last edits were pans or
        // zooms.
        ExpectSound(Answer([&] { return m_host.Engine().SwapRoiAndRecreateCollage(0, 0); }),
                    TIV_RESPONSE_ROI_SWAPPING_DONE, "final swap");
        EXPECT_EQ(m_host.End(), 1);
    }

private:
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool Valid(int position) const { return position >= 0 && position < m_count; }
    // A position of the collage, and now and then one just past its end.
    int Position() { return Between(0, 7) ? Between(0, m_count - 1) : m_count + Between(0, 1); }

    // Clears the canvas first, so that pixels left by the previous edit cannot pass for new ones.
    // Each accepted post is waited for, so the earlier edit has been answered by then. If the post
    // is not accepted, a default answer comes back without waiting.
    NativeResponseHost::Answer Answer(const std::function<int()>& post) {
        ClearCanvas(m_host.Canvas());
        if (post() != 1) return NativeResponseHost::Answer();
        return m_host.WaitForAnswer();
    }

    // One random edit, sometimes at a position outside the collage.
    void Edit() {
        TIVEngineIntf& engine = m_host.Engine();
        const int a = Position(), b = Position();
        const bool valid = Valid(a) && Valid(b);
        switch (Between(0, 5)) {
            case 0:
                ExpectSound(Answer([&] { return engine.SwapRoiAndRecreateCollage(a, b); }),
                            valid ? TIV_RESPONSE_ROI_SWAPPING_DONE : TIV_RESPONSE_EDITING_OPERATION_FAILED, "swap");
                break;
            case 1:
                ExpectSoundOrRefused(Answer([&] {
                                         return engine.TranslateRoiAndRecreateCollage(a, Between(-40, 40),
                                                                                      Between(-40, 40));
                                     }),
                                     TIV_RESPONSE_ROI_TRANSLATION_DONE, Valid(a), "pan");
                break;
            case 2:
                ExpectSoundOrRefused(Answer([&] { return engine.ResizeRoiAndRecreateCollage(a, Between(-20, 20)); }),
                                     TIV_RESPONSE_ROI_RESIZE_DONE, Valid(a), "zoom");
                break;
            case 3: {
                // Four times in five this is one of the spares, else a name the fake host was
                // never given. A spare can be picked repeatedly, so one photo may appear in
                // several cells.
                std::string path = Between(0, 4) ? m_spare[Between(0, 2)] : "missing.jpg";
                const bool usable = path != "missing.jpg" && Valid(a);
                ExpectSound(Answer([&] { return engine.ReplaceROI(a, &path[0]); }),
                            usable ? TIV_RESPONSE_ROI_REPLACE_DONE : TIV_RESPONSE_EDITING_OPERATION_FAILED,
                            "replace");
                break;
            }
            case 4: {
                if (m_count >= 9) return;
                std::string path = Between(0, 4) ? m_spare[Between(0, 2)] : "missing.jpg";
                const bool usable = path != "missing.jpg";
                // Counted before posting, because ExpectSound compares the number of records with
                // the new count.
                if (usable) ++m_count;
                ExpectSound(Answer([&] { return engine.AddImage(&path[0]); }),
                            usable ? TIV_RESPONSE_ADD_IMAGE_DONE : TIV_RESPONSE_EDITING_OPERATION_FAILED, "add");
                break;
            }
            default:
                if (m_count < 3) return;   // a single picture has no neighbour to stitch with
                // Decided before the count drops: with four pictures position 3 is valid, but it
                // would not be after the decrement.
                const bool deletes = Valid(a);
                if (deletes) --m_count;
                ExpectSound(Answer([&] { return engine.DeleteImage(a); }),
                            deletes ? TIV_RESPONSE_DELETE_IMAGE_DONE : TIV_RESPONSE_EDITING_OPERATION_FAILED,
                            "delete");
        }
    }

    // Pans and zooms of an existing picture may be refused when nothing would change.
    void ExpectSoundOrRefused(const NativeResponseHost::Answer& answer, int done, bool valid, const char* edit) {
        // The canvas was cleared before the edit, so after a permitted refusal it is not examined.
        // At a position outside the collage the failure is not just tolerated but required.
        if (valid && answer.code == TIV_RESPONSE_EDITING_OPERATION_FAILED) return;
        ExpectSound(answer, valid ? done : TIV_RESPONSE_EDITING_OPERATION_FAILED, edit);
    }

    // Stops at the first point where there is nothing more to check: after an expected failure the
    // canvas is skipped, and an answer without a list, as pans and zooms give, ends after the
    // canvas.
    void ExpectSound(const NativeResponseHost::Answer& answer, int code, const char* edit) {
        ASSERT_EQ(answer.code, code) << edit;
        if (code == TIV_RESPONSE_EDITING_OPERATION_FAILED) return;
        EXPECT_TRUE(FullyWritten(m_host.Canvas())) << edit;
        if (!answer.placements) return;
        ASSERT_EQ(answer.placements->TIVGetCount(), m_count) << edit;
        for (int k = 0; k < m_count; ++k) {
            const TivROIInfo* record = RecordAt(answer.placements.get(), k);
            // Looked up by path, so the check holds however the edits have reordered the pictures.
            // The ROI is measured against the photo, the placement against the canvas.
            const std::pair<int, int> photo = m_sizes[record->m_pFilePath];
            EXPECT_TRUE(Inside(&record->m_roi, photo.first, photo.second))
                << edit << ": " << record->m_pFilePath << " shows " << BoxOf(&record->m_roi);
            EXPECT_TRUE(Inside(&record->m_placement, m_request->width, m_request->height))
                << edit << ": " << record->m_pFilePath << " placed at " << BoxOf(&record->m_placement);
        }
    }

    std::mt19937 m_random;
    int m_count;
    // Declared before the response host, so the photos still exist while that host is destroyed.
    FakeHost m_photos;
    std::map<std::string, std::pair<int, int>> m_sizes;
    std::vector<std::string> m_shown, m_spare;
    std::unique_ptr<CollageRequest> m_request;
    NativeResponseHost m_host;
};

}  // namespace

TEST(EditsThroughEngine, RandomEditSequencesKeepTheCollageSound) {
    for (int photos = 2; photos <= 9; ++photos) {
        // The seed follows from the number of photos, and the trace prints both to identify a
        // failing run.
        const unsigned seed = 1000u + static_cast<unsigned>(photos);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(photos) + " photos");
        EditSequence(seed, photos).Run(50);
        if (HasFatalFailure()) return;
    }
}
