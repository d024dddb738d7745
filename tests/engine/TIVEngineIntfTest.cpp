/*
 * Checks what a host sees of TIVEngineIntf: 1 for an accepted call, -2 for a refused one, the
 * logged failure text, and the answers that the worker sends later from its own thread. The tests
 * begin with an interface that has no worker, go on to the path and index checks, and end with the
 * worker's life through initialisation, de-initialisation, abort and load. A return value of 1
 * says only that the request was taken, so the tests wait for a response code or for the worker's
 * end before they judge the outcome.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CollageRequest.h"
#include "LogCapture.h"
#include "RecordingWorker.h"
#include "WorkerEnd.h"
#include "engine/TIVEngineIntf.h"
#include "model/TIVConfig.h"

namespace {

using Codes = std::vector<int>;
using Call = std::function<int(TIVEngineIntf&)>;

// InitCollage takes the configuration over when it returns 1. After a refusal it still belongs to
// the caller.
TIVConfig* NewConfig() { return NewCollageConfig(CollageRequest({"a.jpg", "b.jpg"})); }

// The interface takes char*, but these are string literals, so the result fits only calls that do
// not write to the path.
char* Text(const char* text) { return const_cast<char*>(text); }

struct CheckCase {
    const char* name;
    Call call;
    const char* line;   // the failure text, without the flow prefix
};

// Each case gets its own LogCapture, because several cases expect the same text and an earlier
// line could otherwise satisfy a later case.
void ExpectRefused(TIVEngineIntf& engine, const std::vector<CheckCase>& cases) {
    for (const CheckCase& c : cases) {
        LogCapture log;
        EXPECT_EQ(c.call(engine), -2) << c.name;
        // A null line checks the return value alone, as in the "decode loaded" case.
        if (c.line) {
            EXPECT_TRUE(log.Contains(std::string("CoreMsg:") + c.line)) << c.name;
        }
    }
}

// An interface with a running, initialised worker, de-initialised at the end.
class RunningEngine : public ::testing::Test {
protected:
    // Waiting for the answer lets each test start with an idle worker and a known list of codes,
    // so that later comparisons can name the whole list.
    void SetUp() override {
        ASSERT_EQ(engine.InitCollage(NewConfig()), 1);
        ASSERT_EQ(response.WaitFor(TIV_RESPONSE_INIT_COLLAGE_DONE), (Codes{TIV_RESPONSE_INIT_COLLAGE_DONE}));
    }
    // A result other than 1 means that no worker is left to answer. Otherwise the wait keeps
    // `response` alive until the worker has sent its last answer to it.
    void TearDown() override {
        if (engine.DeInitCollage() == 1) response.WaitFor(TIV_RESPONSE_EVENT_DEINIT_DONE);
    }

    // Declared before the engine, so it is built first and destroyed last; the engine holds its
    // address.
    RecordingResponse response;
    TIVEngineIntf engine{&response};
};

}  // namespace

// The worker check comes before the index checks. Swapping 0 with -1 logs the plain "failed" here,
// while the same call on a running engine logs "wrong index".
TEST(TIVEngineIntf, EveryCommandIsRefusedWithoutAWorker) {
    RecordingResponse response;
    TIVEngineIntf engine(&response);
    ExpectRefused(engine, {
        {"create", [](TIVEngineIntf& e) { return e.CreateCollage(); }, "TIVEngineIntf::CreateCollage failed"},
        {"deinit", [](TIVEngineIntf& e) { return e.DeInitCollage(); }, "TIVEngineIntf::DeInitCollage failed"},
        {"abort", [](TIVEngineIntf& e) { return e.AbortCollage(); }, "TIVEngineIntf::AbortCollage failed"},
        {"swap", [](TIVEngineIntf& e) { return e.SwapRoiAndRecreateCollage(0, -1); },
         "TIVEngineIntf::SwapRoiAndRecreateCollage failed"},
        {"translate", [](TIVEngineIntf& e) { return e.TranslateRoiAndRecreateCollage(-1, 0, 0); },
         "TIVEngineIntf::TranslateRoiAndRecreateCollage failed"},
        {"resize", [](TIVEngineIntf& e) { return e.ResizeRoiAndRecreateCollage(-1, 1); },
         "TIVEngineIntf::ResizeRoiAndRecreateCollage failed"},
        {"replace", [](TIVEngineIntf& e) { return e.ReplaceROI(0, Text("a.jpg")); }, "TIVEngineIntf::ReplaceROI Failed"},
        {"add", [](TIVEngineIntf& e) { return e.AddImage(Text("a.jpg")); }, "TIVEngineIntf::AddImage Failed"},
        {"delete", [](TIVEngineIntf& e) { return e.DeleteImage(-1); }, "TIVEngineIntf::DeleteImage Failed"},
        {"save", [](TIVEngineIntf& e) { return e.SaveROIInfo(nullptr); }, "TIVEngineIntf::SaveROIInfo Failed"},
        {"decode loaded", [](TIVEngineIntf& e) { return e.LoadDecodedBufferData(); }, nullptr},
    });
    // Without a worker there is no configuration to return, but the response given to the
    // constructor is known from the start. The refusals are told by return value and log only, so
    // no code may have arrived.
    EXPECT_EQ(engine.GetConfig(), nullptr);
    EXPECT_EQ(engine.GetTIVApplicationContext(), &response);
    EXPECT_TRUE(response.Codes().empty());
}

// There is no worker here, yet the logged text names the path, so these checks run first. The last
// case proves that the refused loads started nothing: with a worker in place, CreateCollage would
// not fail this way. LoadROIInfoWoBuffer logs under the name of LoadROIInfo.
TEST(TIVEngineIntf, PathChecksComeBeforeTheWorkerCheckAndALoadWithABadPathStartsNoWorker) {
    RecordingResponse response;
    TIVEngineIntf engine(&response);
    ExpectRefused(engine, {
        {"replace -1 null", [](TIVEngineIntf& e) { return e.ReplaceROI(-1, nullptr); },
         "TIVEngineIntf::ReplaceROI wrong index or filepath is null"},
        {"replace 0 null", [](TIVEngineIntf& e) { return e.ReplaceROI(0, nullptr); },
         "TIVEngineIntf::ReplaceROI wrong index or filepath is null"},
        {"replace empty", [](TIVEngineIntf& e) { return e.ReplaceROI(0, Text("")); },
         "TIVEngineIntf::ReplaceROI wrong filepath"},
        {"add null", [](TIVEngineIntf& e) { return e.AddImage(nullptr); }, "TIVEngineIntf::AddImage filepath is null"},
        {"add empty", [](TIVEngineIntf& e) { return e.AddImage(Text("")); }, "TIVEngineIntf::AddImage filepath is wrong"},
        {"load null", [](TIVEngineIntf& e) { return e.LoadROIInfo(nullptr); },
         "TIVEngineIntf::LoadROIInfo Failed file path is null"},
        {"load empty", [](TIVEngineIntf& e) { return e.LoadROIInfo(Text("")); },
         "TIVEngineIntf::LoadROIInfo Failed file path is wrong"},
        {"load without buffer empty", [](TIVEngineIntf& e) { return e.LoadROIInfoWoBuffer(Text("")); },
         "TIVEngineIntf::LoadROIInfo Failed file path is wrong"},
        {"still no worker", [](TIVEngineIntf& e) { return e.CreateCollage(); }, "TIVEngineIntf::CreateCollage failed"},
    });
}

// The worker check passes here, so the calls get as far as their index and path checks. The swap
// is tried with -1 on either side, because one negative index must be enough to refuse it.
TEST_F(RunningEngine, IndexAndPathChecksRefuseWhatTheWorkerCannotUse) {
    ExpectRefused(engine, {
        {"swap 0 -1", [](TIVEngineIntf& e) { return e.SwapRoiAndRecreateCollage(0, -1); },
         "TIVEngineIntf::SwapRoiAndRecreateCollage wrong index"},
        {"swap -1 0", [](TIVEngineIntf& e) { return e.SwapRoiAndRecreateCollage(-1, 0); },
         "TIVEngineIntf::SwapRoiAndRecreateCollage wrong index"},
        {"translate", [](TIVEngineIntf& e) { return e.TranslateRoiAndRecreateCollage(-1, 0, 0); },
         "TIVEngineIntf::TranslateRoiAndRecreateCollage wrong index"},
        {"resize", [](TIVEngineIntf& e) { return e.ResizeRoiAndRecreateCollage(-1, 1); },
         "TIVEngineIntf::ResizeRoiAndRecreateCollage wrong index"},
        {"delete", [](TIVEngineIntf& e) { return e.DeleteImage(-1); }, "TIVEngineIntf::DeleteImage failed wrong index"},
        {"save null", [](TIVEngineIntf& e) { return e.SaveROIInfo(nullptr); },
         "TIVEngineIntf::SaveROIInfo Failed file path is null"},
        {"save empty", [](TIVEngineIntf& e) { return e.SaveROIInfo(Text("")); },
         "TIVEngineIntf::SaveROIInfo Failed file path is wrong"},
    });
}

// The offsets of -5 are passed on, so the call returns 1 and the failure arrives later as an
// answer. WaitFor returns every code so far, of which the last is the one awaited.
TEST_F(RunningEngine, OnlyTheIndexOfATranslationIsChecked) {
    EXPECT_EQ(engine.TranslateRoiAndRecreateCollage(0, -5, -5), 1);
    // No collage exists yet, so the edit itself fails on the worker.
    EXPECT_EQ(response.WaitFor(TIV_RESPONSE_EDITING_OPERATION_FAILED).back(), TIV_RESPONSE_EDITING_OPERATION_FAILED);
}

TEST_F(RunningEngine, ASecondInitialisationIsRefusedAndKeepsTheFirstCollage) {
    TIVConfig* first = engine.GetConfig();
    ASSERT_NE(first, nullptr);
    LogCapture log;
    // The refused configuration is not taken over, so the unique_ptr frees it. Comparing pointers
    // below shows that the first one is still in use.
    std::unique_ptr<TIVConfig> second(NewConfig());
    EXPECT_EQ(engine.InitCollage(second.get()), -2);
    EXPECT_TRUE(log.Contains("CoreMsg:TIVEngineIntf::InitCollage Failed"));
    EXPECT_EQ(engine.GetConfig(), first);
}

// De-initialisation is requested without waiting for the first answer. Both commands go through
// the same queue, so their answers must come in posting order, and comparing the whole list rules
// out any extra code up to that point.
TEST(TIVEngineIntf, DeInitialisationAnswersOnceAndTheWorkerDeletesItself) {
    LogCapture log;
    RecordingResponse response;
    TIVEngineIntf engine(&response);
    ASSERT_EQ(engine.InitCollage(NewConfig()), 1);
    ASSERT_EQ(engine.DeInitCollage(), 1);
    EXPECT_EQ(response.WaitFor(TIV_RESPONSE_EVENT_DEINIT_DONE),
              (Codes{TIV_RESPONSE_INIT_COLLAGE_DONE, TIV_RESPONSE_EVENT_DEINIT_DONE}));
    // The answer is sent while the worker still exists, so its end has to be awaited separately.
    EXPECT_TRUE(WaitForEndedWorkers(log));
    // The stopped worker is forgotten, so nothing can be posted to it.
    EXPECT_EQ(engine.CreateCollage(), -2);
    EXPECT_EQ(engine.DeInitCollage(), -2);
}

// Even rounds abort an idle worker, odd rounds one that may not have begun its initialisation, be
// in the middle of it or have finished it.
TEST(TIVEngineIntf, AbortStopsTheWorkerWithoutAnAnswerWhateverItIsDoing) {
    LogCapture log;
    for (int round = 0; round < 10; ++round) {
        RecordingResponse response;
        TIVEngineIntf engine(&response);
        ASSERT_EQ(engine.InitCollage(NewConfig()), 1);
        if (round % 2 == 0) response.WaitFor(TIV_RESPONSE_INIT_COLLAGE_DONE);   // idle, else maybe busy
        EXPECT_EQ(engine.AbortCollage(), 1);
        // The log spans all rounds, so the expected number of ended workers grows: round 3 waits
        // for 4. It must be an ASSERT, because `response` and `engine` die with the round and a
        // worker still running would use them.
        ASSERT_TRUE(WaitForEndedWorkers(log, round + 1)) << round;
        const Codes codes = response.Codes();
        // Empty when the abort came before the initialisation was answered. An error or a
        // de-initialisation code would break the rule that an abort is silent.
        EXPECT_TRUE(codes.empty() || codes == Codes{TIV_RESPONSE_INIT_COLLAGE_DONE}) << round;
        EXPECT_EQ(engine.AbortCollage(), -2);
    }
}

// The path is neither null nor empty, so the call is accepted, and the missing file shows only on
// the worker. TearDown later ends the fresh worker.
TEST_F(RunningEngine, ALoadStopsTheRunningWorkerSilentlyAndStartsAFreshOne) {
    LogCapture log;
    EXPECT_EQ(engine.LoadROIInfo(Text("/nonexistent/collage.jpg")), 1);
    EXPECT_TRUE(WaitForEndedWorkers(log));   // the old worker
    // The fresh worker answers the failed load; the old one never answered its end.
    EXPECT_EQ(response.WaitFor(TIV_RESPONSE_GENERIC_ERROR),
              (Codes{TIV_RESPONSE_INIT_COLLAGE_DONE, TIV_RESPONSE_GENERIC_ERROR}));
}
