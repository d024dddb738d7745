/*
 * Checks which answer the engine thread gives to each command and in what order, with the whole
 * flow running on the test thread. A test posts the first command, uses Then to say what follows
 * each answer, calls RunLoop, and compares the recorded codes once the loop has ended. Edits need
 * a finished collage, so their steps hang on TIV_RESPONSE_CREATE_COLLAGE_DONE. Payloads are handed
 * over with the command, and the tests do not free them.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CollageRequest.h"
#include "FailingAllocation.h"
#include "FakeHost.h"
#include "LogCapture.h"
#include "SynchronousEngine.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVString.h"
#include "core/TIVStringUtility.h"
#include "core/TivInteger.h"
#include "model/TIVConfig.h"

namespace {

using Codes = std::vector<int>;
using Step = SynchronousEngine::Step;

// Shared by the tests; Then takes a step by value, so every script moves from its own copy.
const Step kStop = SynchronousEngine::StopLoop();

Step Post(int cmd, std::function<void*()> payload = nullptr) { return SynchronousEngine::PostCommand(cmd, payload); }

// Response 1 as a host answers it: canvas in place, creation started.
const Step kCreateOnInit = [](SynchronousEngine& engine, void*) {
    // This cannot be done before RunLoop, because the configuration that gives the canvas its size
    // exists only after the init command was handled.
    engine.AttachCanvas();
    engine.Post(TIV_EVENT_CREATE_COLLAGE);
};

// Three photos served by the fake host, all shown on a 600 x 400 canvas.
class Dispatcher : public ::testing::Test {
protected:
    // d.jpg is served but not part of the request, so that the add and replace edits have a new
    // photo to bring in.
    void SetUp() override {
        for (const char* path : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) host.AddImage(path, 320, 240);
    }
    TIVConfig* NewConfig() { return NewCollageConfig(request); }
    // Takes the first place in the script, so a test must call it before its own Then calls.
    // Nothing is handled until RunLoop, which is why posting ahead of Then loses no answer.
    void StartCreation() {
        engine.Post(TIV_EVENT_INIT_COLLAGE, NewConfig());
        engine.Then(TIV_RESPONSE_INIT_COLLAGE_DONE, kCreateOnInit);
    }
    // -1 stands for an answer without a list, as opposed to an empty list, which counts 0.
    int PlacementCount(int code) const {
        auto* list = static_cast<TIVCollectionUtility*>(engine.DataOf(code));
        return list ? list->TIVGetCount() : -1;
    }

    // Declared before the engine and so destroyed after it, which keeps the fake host in place for
    // as long as a worker may use it.
    FakeHost host;
    CollageRequest request{{"a.jpg", "b.jpg", "c.jpg"}};
    SynchronousEngine engine;
};

// Edit arguments as the interface packs them: TivInteger arrays allocated as arrays.
void* Integers(int a, int b) { return new TivInteger[2]{TivInteger(a), TivInteger(b)}; }
void* Integers(int a, int b, int c) { return new TivInteger[3]{TivInteger(a), TivInteger(b), TivInteger(c)}; }

}  // namespace

TEST_F(Dispatcher, EndingWithoutAControllerStillAnswersAndStopsTheWorker) {
    LogCapture log;
    engine.Post(TIV_EVENT_DEINIT_COLLAGE);
    engine.RunLoop();   // returns only because the worker stopped
    EXPECT_EQ(engine.Codes(), (Codes{TIV_RESPONSE_EVENT_DEINIT_DONE}));
    EXPECT_TRUE(log.Contains("CoreMsg:[MC]TIVOnMessageReceived - TIV_EVENT_DEINIT_COLLAGE - Exit"));
}

// The closing de-initialisation ends the run. An answer to any of the five commands before it
// would stand ahead of its code in the list.
TEST_F(Dispatcher, UnknownCommandsAndCommandsWithoutAControllerAreDroppedUnanswered) {
    engine.Post(21);
    engine.Post(0);
    engine.Post(TIV_EVENT_CREATE_COLLAGE);
    engine.Post(TIV_EVENT_REPORT_RESULT);
    engine.Post(TIV_EVENT_ADD_IMAGE, TIVString::Copy("a.jpg"));
    engine.Post(TIV_EVENT_DEINIT_COLLAGE);
    engine.RunLoop();
    EXPECT_EQ(engine.Codes(), (Codes{TIV_RESPONSE_EVENT_DEINIT_DONE}));
}

TEST_F(Dispatcher, InitialisationAnswersWithTheControllersResult) {
    struct Case {
        bool withConfig;
        int answer;
    } cases[] = {{true, TIV_RESPONSE_INIT_COLLAGE_DONE}, {false, TIV_RESPONSE_GENERIC_ERROR}};
    for (const Case& c : cases) {
        // Hides the fixture's engine, because each case needs a worker without a controller and an
        // empty script.
        SynchronousEngine engine;
        engine.Post(TIV_EVENT_INIT_COLLAGE, c.withConfig ? NewConfig() : nullptr);
        engine.Then(c.answer, kStop);
        engine.RunLoop();
        EXPECT_EQ(engine.Codes(), (Codes{c.answer})) << c.withConfig;
        // The controller exists even after the failed initialisation, so a null controller cannot
        // be used as the sign of an error.
        EXPECT_NE(engine.Thread().TIVGetController(), nullptr);
    }
}

// The placement answer has no step of its own; TIVResponseN lets it pass without stopping the
// loop. The final list has 3 records for the 3 photos of the request.
TEST_F(Dispatcher, ACreateRunAnswersInitThenPlacementThenOneRecordPerShownImage) {
    StartCreation();
    engine.Then(TIV_RESPONSE_CREATE_COLLAGE_DONE, kStop);
    engine.RunLoop();
    EXPECT_EQ(engine.Codes(), (Codes{TIV_RESPONSE_INIT_COLLAGE_DONE, TIV_RESPONSE_ROI_PLACEMENT_DONE,
                                     TIV_RESPONSE_CREATE_COLLAGE_DONE}));
    EXPECT_EQ(PlacementCount(TIV_RESPONSE_CREATE_COLLAGE_DONE), 3);
}

// Initialisation succeeds although b.jpg cannot be decoded, so the failure belongs to the
// creation. No placement code appears, which shows that the chain broke before that stage was
// answered.
TEST_F(Dispatcher, AFailedStageAnswersAGenericErrorAndEndsTheChain) {
    host.FailDecode("b.jpg");
    StartCreation();
    engine.Then(TIV_RESPONSE_GENERIC_ERROR, kStop);
    engine.RunLoop();
    EXPECT_EQ(engine.Codes(), (Codes{TIV_RESPONSE_INIT_COLLAGE_DONE, TIV_RESPONSE_GENERIC_ERROR}));
}

TEST_F(Dispatcher, AStitchingResultOfZeroAnswersStitchingFailed) {
    StartCreation();
    // Armed only at this point, since the failure hits the next matching allocation. Armed before
    // RunLoop, it could be used up by a list made for an earlier stage.
    engine.Then(TIV_RESPONSE_ROI_PLACEMENT_DONE, [](SynchronousEngine&, void*) {
        // The stitcher's face list is the next list allocated without throwing.
        FailNextNothrowAllocationOfSize(sizeof(TIVCollectionUtility));
    });
    engine.Then(TIV_RESPONSE_STITCHING_FAILED, kStop);
    engine.RunLoop();
    EXPECT_EQ(engine.Codes(), (Codes{TIV_RESPONSE_INIT_COLLAGE_DONE, TIV_RESPONSE_ROI_PLACEMENT_DONE,
                                     TIV_RESPONSE_STITCHING_FAILED}));
}

// Index 99 does not exist among three photos, so the swap fails. The report that follows shows
// what the failed edit left behind: it is answered with TIV_RESPONSE_CREATE_COLLAGE_DONE, where a
// pending swap would bring its own code.
TEST_F(Dispatcher, AFailedEditAnswersEditingFailedAndLeavesNoEditPending) {
    StartCreation();
    engine.Then(TIV_RESPONSE_CREATE_COLLAGE_DONE, Post(TIV_EVENT_ROI_SWAPPING, [] { return Integers(0, 99); }));
    engine.Then(TIV_RESPONSE_EDITING_OPERATION_FAILED, Post(TIV_EVENT_REPORT_RESULT));
    engine.Then(TIV_RESPONSE_CREATE_COLLAGE_DONE, kStop);
    engine.RunLoop();
    const Codes codes = engine.Codes();
    const Codes tail(codes.end() - 2, codes.end());
    EXPECT_EQ(tail, (Codes{TIV_RESPONSE_EDITING_OPERATION_FAILED, TIV_RESPONSE_CREATE_COLLAGE_DONE}));
}

// Every edit starts from 3 photos. Swap and replace keep 3 records, add gives 4 and delete 2,
// while translation and resize answer without a list, hence -1.
TEST_F(Dispatcher, EachSuccessfulEditIsAnsweredWithItsOwnCodeAndData) {
    struct Case {
        int cmd;
        std::function<void*()> payload;
        int answer;
        int records;   // -1: no placement list
    } cases[] = {
        {TIV_EVENT_ROI_SWAPPING, [] { return Integers(0, 1); }, TIV_RESPONSE_ROI_SWAPPING_DONE, 3},
        {TIV_EVENT_ROI_TRANSLATION, [] { return Integers(0, 2, 2); }, TIV_RESPONSE_ROI_TRANSLATION_DONE, -1},
        {TIV_EVENT_ROI_RESIZE, [] { return Integers(1, -4); }, TIV_RESPONSE_ROI_RESIZE_DONE, -1},
        {TIV_EVENT_ROI_REPLACE,
         [] {
             // The path goes in first and the index second; the list holds both as untyped
             // pointers, so the order is what tells them apart.
             auto* list = new TIVCollectionUtility();
             list->TIVConstruct();
             list->TIVInsertItem(TIVString::Copy("d.jpg"));
             list->TIVInsertItem(new TivInteger(2));
             return static_cast<void*>(list);
         },
         TIV_RESPONSE_ROI_REPLACE_DONE, 3},
        {TIV_EVENT_ADD_IMAGE, [] { return static_cast<void*>(TIVString::Copy("d.jpg")); },
         TIV_RESPONSE_ADD_IMAGE_DONE, 4},
        {TIV_EVENT_DELETE_IMAGE, [] { return static_cast<void*>(new TivInteger(1)); },
         TIV_RESPONSE_DELETE_IMAGE_DONE, 2},
    };
    // A new engine for each case, so that no edit sees the result of the one before.
    for (const Case& c : cases) {
        SynchronousEngine engine;
        engine.Post(TIV_EVENT_INIT_COLLAGE, NewConfig());
        engine.Then(TIV_RESPONSE_INIT_COLLAGE_DONE, kCreateOnInit);
        // Only the creation itself is answered with this code. The rebuild after the edit ends
        // with the edit's own code, so this step runs once.
        engine.Then(TIV_RESPONSE_CREATE_COLLAGE_DONE, Post(c.cmd, c.payload));
        engine.Then(c.answer, kStop);
        engine.RunLoop();
        ASSERT_EQ(engine.Codes().back(), c.answer) << c.cmd;
        auto* list = static_cast<TIVCollectionUtility*>(engine.DataOf(c.answer));
        EXPECT_EQ(list ? list->TIVGetCount() : -1, c.records) << c.cmd;
    }
}

// The add itself succeeds and is placed, which gives the second placement code; then stitching
// fails for want of a canvas. That is answered with a generic error, not with
// TIV_RESPONSE_EDITING_OPERATION_FAILED, and the edit stays pending. The later report brings
// TIV_RESPONSE_ADD_IMAGE_DONE without a third placement.
TEST_F(Dispatcher, AnEditWhoseRebuildFailsStaysPendingUntilTheNextReport) {
    StartCreation();
    engine.Then(TIV_RESPONSE_CREATE_COLLAGE_DONE, [](SynchronousEngine& engine, void*) {
        engine.Config()->SetConfig(TIV_CONFIG_OUTPUT_BUFFER, 0);   // stitching cannot write a canvas
        engine.Post(TIV_EVENT_ADD_IMAGE, TIVString::Copy("d.jpg"));
    });
    engine.Then(TIV_RESPONSE_GENERIC_ERROR, [](SynchronousEngine& engine, void*) {
        // The canvas has to be back before the report is handled. This creates a new buffer and
        // frees the one that was taken out of the configuration.
        engine.AttachCanvas();
        engine.Post(TIV_EVENT_REPORT_RESULT);
    });
    engine.Then(TIV_RESPONSE_ADD_IMAGE_DONE, kStop);
    engine.RunLoop();
    EXPECT_EQ(engine.Codes(), (Codes{TIV_RESPONSE_INIT_COLLAGE_DONE, TIV_RESPONSE_ROI_PLACEMENT_DONE,
                                     TIV_RESPONSE_CREATE_COLLAGE_DONE, TIV_RESPONSE_ROI_PLACEMENT_DONE,
                                     TIV_RESPONSE_GENERIC_ERROR, TIV_RESPONSE_ADD_IMAGE_DONE}));
}

// The abort is posted from inside a handler, so it belongs to the running pass and is handled
// although the exit flag is already set. The controller is gone afterwards, and the answer to the
// initialisation remains the only one.
TEST_F(Dispatcher, AbortReleasesTheCollageWithoutAnAnswer) {
    LogCapture log;
    engine.Post(TIV_EVENT_INIT_COLLAGE, NewConfig());
    engine.Then(TIV_RESPONSE_INIT_COLLAGE_DONE, [](SynchronousEngine& engine, void*) {
        engine.Stop();   // as the interface does before posting the abort
        engine.Post(TIV_EVENT_ABLORT_APPLICATION);
    });
    engine.RunLoop();
    EXPECT_EQ(engine.Codes(), (Codes{TIV_RESPONSE_INIT_COLLAGE_DONE}));
    EXPECT_EQ(engine.Thread().TIVGetController(), nullptr);
    EXPECT_TRUE(log.Contains("CoreMsg:DoDeInitCollage - Enter"));
}

// The flag is set before the loop starts, so none of the three messages is handled. They carry a
// configuration, an array and a list of strings, and because a queued payload is an untyped
// pointer, the worker must choose the right release by the command.
TEST_F(Dispatcher, MessagesStillQueuedWhenTheWorkerStopsAreReleasedUnanswered) {
    engine.Post(TIV_EVENT_INIT_COLLAGE, NewConfig());
    engine.Post(TIV_EVENT_ROI_SWAPPING, Integers(0, 1));
    TIVCollectionUtility* save = new TIVCollectionUtility();
    save->TIVConstruct();
    save->TIVInsertItem(TIVString::Copy("/tmp/.x.jpg.part"));
    save->TIVInsertItem(TIVString::Copy("/tmp/x.jpg"));
    engine.Post(TIV_EVENT_SAVE_ROI_INFO, save);
    engine.Stop();
    engine.RunLoop();   // the leak checker of the sanitizer build sees any payload left behind
    EXPECT_TRUE(engine.Codes().empty());
    EXPECT_EQ(engine.Thread().TIVGetController(), nullptr);
}
