// The interleaved search against today's: the faces it gives are today's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "BenchPhotoSet.h"
#include "ProtoCandidates.h"

namespace {

// Returns a reference into `all`, so the vector must outlive it. An unknown name throws, which
// fails the test.
const ProtoCandidate& Named(const std::vector<ProtoCandidate>& all, const std::string& name) {
    const auto found = std::find_if(all.begin(), all.end(), [&](const ProtoCandidate& c) { return c.name == name; });
    if (found == all.end()) throw std::runtime_error("no candidate " + name);
    return *found;
}

TEST(ProtoCandidatesTest, InterleavedSearchGivesTodaysFaces) {
    const std::vector<ProtoCandidate> all = AllCandidates();
    const ProtoCandidate& today = Named(all, "haar-today");
    // Takes factors 1, 3, 5 and so on over the whole image, and 0, 2, 4 only around the windows
    // found there. Its divisor of 24 gives the same smallest face as today's search, so both work
    // from one list of factors.
    const ProtoCandidate& interleaved = Named(all, "every2.1-min24+haar");
    const std::string set = PROTO_FACE_SET;
    const std::string doc = "/usr/share/doc/opencv-doc/examples/data/";
    size_t faces = 0;
    for (const std::string& photo : {set + "/astronaut.png", set + "/grace_hopper.jpg", set + "/camera.png",
                                     doc + "messi5.jpg", doc + "basketball1.png", doc + "basketball2.png"}) {
        const cv::Mat grey = FaceSearchImage(photo, 640);
        ASSERT_FALSE(grey.empty()) << photo;
        const std::vector<cv::Rect> expected = today.search(grey);
        // Compares order as well as rectangles; both searches sort their windows before grouping,
        // so the order of finding them doesn't matter.
        EXPECT_EQ(interleaved.search(grey), expected) << photo;
        faces += expected.size();
    }
    EXPECT_GE(faces, 4u);   // the photos hold faces today's search finds
}

}  // namespace
