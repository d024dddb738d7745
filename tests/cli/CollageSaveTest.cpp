// A saved collage shows exactly the canvas the engine made, as a single-stream
// JPEG of it would: the tool's writer may lay its file out differently, but
// never changes a decoded pixel.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli/CollageRun.h"
#include "core/TIVBuffer.h"
#include "host/codecs/TIVImageWriter.h"

TEST(CollageSave, TheSavedCollageDecodesToTheCanvasEncodedInOneStream) {
    PlexaOptions options;
    options.width = 540;
    options.height = 960;
    options.faces = false;
    options.output = testing::TempDir() + "plexa-save-" + std::to_string(getpid()) + ".jpg";
    for (const char* name : {"messi5.jpg", "basketball1.png", "building.jpg", "fruits.jpg"})
        options.photos.push_back(std::string(PLEXA_SAMPLE_PHOTOS) + "/" + name);
    options.count = static_cast<int>(options.photos.size());
    CollageRun run;
    std::string error;
    ASSERT_TRUE(run.Create(options, error)) << error;
    ASSERT_TRUE(run.Save(options.output, error)) << error;

    const TIVBuffer& canvas = *run.Canvas();
    cv::Mat bgr;
    cv::cvtColor(cv::Mat(canvas.GetBufferHeight(), canvas.GetBufferWidth(), CV_8UC4, canvas.GetBuffer()), bgr,
                 cv::COLOR_RGBA2BGR);
    std::vector<unsigned char> single;
    ASSERT_TRUE(cv::imencode(".jpg", bgr, single, {cv::IMWRITE_JPEG_QUALITY, TIVImageWriter::kDefaultJpegQuality}));
    const cv::Mat expected = cv::imdecode(single, cv::IMREAD_COLOR);
    const cv::Mat saved = cv::imread(options.output);   // the description after the image is ignored
    ASSERT_EQ(saved.size(), expected.size());
    EXPECT_EQ(cv::norm(saved, expected, cv::NORM_INF), 0.0);
    std::remove(options.output.c_str());
}
