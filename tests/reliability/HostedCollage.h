// One collage as a host drives it through the engine, with the fake host
// serving its photos, and the checks a host can make on every answer: each
// placement lies on the canvas, each ROI inside its photo, every canvas pixel
// was written. Owns the native response host of the collage; the FakeHost
// belongs to the test and outlives the collage. Single test thread.
//
//   FakeHost host;
//   HostedCollage collage(host);
//   collage.AddPhoto("a.jpg", 320, 240); ...
//   ASSERT_EQ(collage.Create(request), TIV_RESPONSE_CREATE_COLLAGE_DONE);
//   EXPECT_EQ(collage.Run([](TIVEngineIntf& e) { return e.SwapRoiAndRecreateCollage(0, 1); }),
//             TIV_RESPONSE_ROI_SWAPPING_DONE);
//   EXPECT_TRUE(collage.Sound());
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CollageRequest.h"
#include "FakeHost.h"
#include "NativeResponseHost.h"
#include "engine/TIVEngineIntf.h"

class TIVConfig;

// What Run answers when the entry point refused the call at once.
constexpr int kRefusedAtOnce = -2;

class HostedCollage {
public:
    using Post = std::function<int(TIVEngineIntf&)>;

    explicit HostedCollage(FakeHost& host) : m_host(host) {}

    HostedCollage(const HostedCollage&) = delete;
    HostedCollage& operator=(const HostedCollage&) = delete;

    // Serves a photo of that size under `path` and remembers its size.
    void AddPhoto(const std::string& path, int width, int height);

    // Initialises and creates the collage of `request` (ARGB8888 whatever it
    // asks, so that the canvas check can see every pixel): the code of the
    // first final answer, 0 when none came, kRefusedAtOnce when refused.
    int Create(CollageRequest request);
    // The same for a configuration made by the test; the engine takes it over
    // (released here when the engine refuses it).
    int Create(TIVConfig* config);
    // Rebuilds a saved collage from `path`; the code of the answer, or kRefusedAtOnce.
    int Load(const std::string& path, bool withoutBuffer = false);
    // Blanks the canvas, then runs `post` on the engine: the code of the
    // answer, kRefusedAtOnce when the entry point refused, 0 when no answer came.
    int Run(const Post& post);
    // De-initialises: 1 once the engine answered 3.
    int End() { return m_collage.End(); }

    // True when the latest answer left the canvas fully written and each of
    // its records (when it carried them) inside the canvas and its photo.
    bool Sound() const;
    // Paths of the latest records, in record order.
    std::vector<std::string> Paths() const;
    int RecordCount() const;   // -1 when the latest answer carried no records
    TIVEngineIntf& Engine() { return m_collage.Engine(); }
    std::vector<int> Codes() const { return m_collage.Codes(); }

private:
    int Answer();
    bool CanvasFullyWritten() const;
    bool RecordsInside() const;

    FakeHost& m_host;
    NativeResponseHost m_collage;
    std::map<std::string, std::pair<int, int>> m_sizes;
    NativeResponseHost::Answer m_last;
};
