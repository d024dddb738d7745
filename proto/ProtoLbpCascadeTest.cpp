// Our LBP evaluator against OpenCV's own detectMultiScale on the same images:
// the same faces, and the cascade files it must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <opencv2/objdetect.hpp>

#include "BenchPhotoSet.h"
#include "ProtoLbpCascade.h"

namespace {

const std::string kLbp = "/usr/share/opencv4/lbpcascades/lbpcascade_frontalface.xml";
const std::string kHaar = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt.xml";

// EXPECT_EQ compares vectors element by element, so both results are put into one order first;
// only the set of boxes matters, not the sequence in which they were found.
std::vector<cv::Rect> Sorted(std::vector<cv::Rect> rects) {
    std::sort(rects.begin(), rects.end(), [](const cv::Rect& a, const cv::Rect& b) {
        return std::tie(a.x, a.y, a.width, a.height) < std::tie(b.x, b.y, b.width, b.height);
    });
    return rects;
}

TEST(ProtoLbpCascadeTest, FindsTheFacesOpenCvFinds) {
    const std::unique_ptr<ProtoLbpCascade> ours = ProtoLbpCascade::Load(kLbp);
    cv::CascadeClassifier theirs(kLbp);
    ASSERT_TRUE(ours);
    ASSERT_FALSE(theirs.empty());
    cv::setNumThreads(1);
    for (const char* photo : {"astronaut.png", "grace_hopper.jpg", "camera.png"}) {
        const cv::Mat grey = FaceSearchImage(std::string(PROTO_FACE_SET) + "/" + photo, 640);
        ASSERT_FALSE(grey.empty()) << photo;
        // With 0 the raw windows are compared, so one wrongly accepted or skipped position shows
        // up; with 3 the grouped faces are.
        for (const int neighbours : {0, 3}) {
            std::vector<cv::Rect> expected, found;
            theirs.detectMultiScale(grey, expected, 1.2, neighbours, 0, cv::Size(24, 24));
            ours->Candidates(grey, ours->Scales(grey.size(), 1.2, 24), &found);
            // Candidates returns ungrouped windows, so the grouping detectMultiScale does
            // internally is repeated here, with the same tolerance of 0.2.
            if (neighbours > 0) cv::groupRectangles(found, neighbours, 0.2);
            EXPECT_EQ(Sorted(found), Sorted(expected)) << photo << ", neighbours " << neighbours;
        }
    }
}

// The Haar file is a genuine cascade whose feature type is not LBP, so it tests the refusal by
// content, while the last path tests a file that cannot be opened.
TEST(ProtoLbpCascadeTest, LoadsOnlyLbpStumpCascades) {
    EXPECT_TRUE(ProtoLbpCascade::Load(kLbp));
    EXPECT_FALSE(ProtoLbpCascade::Load(kHaar));
    EXPECT_FALSE(ProtoLbpCascade::Load("/nonexistent/cascade.xml"));
}

}  // namespace
