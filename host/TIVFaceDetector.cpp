#include "host/TIVFaceDetector.h"

#include <cmath>
#include <exception>
#include <system_error>
#include <utility>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"

const char* const TIVFaceDetector::kDefaultCascade =
    "/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt.xml";

namespace {

// Long side of the grey copy the cascade searches. The search costs about the
// square of it; at 640 the faces that can frame a collage cell still span more
// than the smallest window, and on a multi-core machine the search of a
// 12-megapixel photo stays under half the time of decoding it.
constexpr int kSearchLongSide = 640;
// Search settings, tuned on the opencv-doc sample photos (every face found, no
// false ones): 20% steps between window sizes, a face confirmed by 5
// neighbouring windows, and faces below 24 pixels of the search image ignored
// (under 4% of its long side: too small to frame a collage cell).
constexpr double kScaleStep = 1.2;
constexpr int kMinNeighbours = 5;
constexpr int kMinFaceSide = 24;

// The decoded image as one grey plane at full size: the luma plane of YUV420P
// as it stands, a conversion for the packed formats; empty for other formats.
cv::Mat FullGrey(const TIVBuffer& image) {
    const int w = image.GetBufferWidth(), h = image.GetBufferHeight();
    unsigned char* pixels = image.GetBuffer();
    cv::Mat grey;
    switch (image.GetBufferPixelFormat()) {
        case TIV_PIXEL_FORMAT_YUV420P:
            return cv::Mat(h, w, CV_8UC1, pixels);
        case TIV_PIXEL_FORMAT_RGB565:
            cv::cvtColor(cv::Mat(h, w, CV_8UC2, pixels), grey, cv::COLOR_BGR5652GRAY);
            return grey;
        case TIV_PIXEL_FORMAT_ARGB8888:
            cv::cvtColor(cv::Mat(h, w, CV_8UC4, pixels), grey, cv::COLOR_RGBA2GRAY);
            return grey;
        default:
            return grey;
    }
}

bool HoldsItsPixels(const TIVBuffer& image) {
    const int needed = TIVBufferByteSize(image.GetBufferWidth(), image.GetBufferHeight(),
                                         image.GetBufferPixelFormat());
    return image.GetBuffer() && image.GetBufferWidth() > 0 && image.GetBufferHeight() > 0 &&
           needed > 0 && image.GetBufferSize() >= needed;
}

// The grey copy the search runs on, equalised, and its size relative to the image.
cv::Mat SearchImage(const TIVBuffer& image, double* scale) {
    const cv::Mat grey = FullGrey(image);
    if (grey.empty()) return grey;
    const int longSide = grey.cols > grey.rows ? grey.cols : grey.rows;
    *scale = longSide > kSearchLongSide ? static_cast<double>(kSearchLongSide) / longSide : 1.0;
    cv::Mat reduced;
    if (*scale < 1.0)
        cv::resize(grey, reduced, cv::Size(), *scale, *scale, cv::INTER_AREA);
    else
        reduced = grey;
    cv::Mat equalised;
    cv::equalizeHist(reduced, equalised);
    return equalised;
}

int Clamp(int value, int limit) { return value < 0 ? 0 : (value > limit ? limit : value); }

TIVCollectionUtility* ToFaceList(const std::vector<cv::Rect>& found, double scale, int width,
                                 int height) {
    TIVCollectionUtility* faces = new TIVCollectionUtility();
    faces->TIVConstruct();
    for (const cv::Rect& r : found) {
        TIVImgWindowDimension* face = new TIVImgWindowDimension();
        face->x_pos = Clamp(static_cast<int>(std::lround(r.x / scale)), width - 1);
        face->y_pos = Clamp(static_cast<int>(std::lround(r.y / scale)), height - 1);
        face->width = Clamp(static_cast<int>(std::lround(r.width / scale)), width - face->x_pos);
        face->height = Clamp(static_cast<int>(std::lround(r.height / scale)), height - face->y_pos);
        faces->TIVInsertItem(face);
    }
    return faces;
}

}  // namespace

struct TIVFaceDetector::Cascade {
    cv::CascadeClassifier classifier;
};

std::unique_ptr<TIVFaceDetector::Cascade> TIVFaceDetector::LoadCascade(const std::string& path) {
    auto cascade = std::make_unique<Cascade>();
    try {
        if (cascade->classifier.load(path)) return cascade;
    } catch (const std::exception&) {
    }
    return nullptr;
}

TIVFaceDetector::TIVFaceDetector(std::string cascadePath) : m_cascadePath(std::move(cascadePath)) {}

// A load under way is waited for by its future (one from std::async does).
TIVFaceDetector::~TIVFaceDetector() = default;

void TIVFaceDetector::StartLoading() {
    std::call_once(m_loadStarted, [this] {
        try {
            m_pendingCascade = std::async(std::launch::async, LoadCascade, m_cascadePath);
        } catch (const std::system_error&) {
            // No thread to spare: the first detection loads it itself.
            m_pendingCascade = std::async(std::launch::deferred, LoadCascade, m_cascadePath);
        }
    });
}

bool TIVFaceDetector::Loaded() {
    StartLoading();
    if (m_pendingCascade.valid()) {
        m_pCascade = m_pendingCascade.get();
        if (!m_pCascade)
            TIVDebugMsgException("NativeHost: cannot load face cascade %s", m_cascadePath.c_str());
    }
    return m_pCascade != nullptr;
}

TIVCollectionUtility* TIVFaceDetector::Detect(const TIVBuffer& image) {
    if (!HoldsItsPixels(image)) return nullptr;
    std::vector<cv::Rect> found;
    double scale = 1.0;
    try {
        const cv::Mat search = SearchImage(image, &scale);
        if (search.empty()) return nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!Loaded()) return nullptr;
        m_pCascade->classifier.detectMultiScale(search, found, kScaleStep, kMinNeighbours, 0,
                                                cv::Size(kMinFaceSide, kMinFaceSide));
    } catch (const std::exception&) {
        TIVDebugMsgException("NativeHost: face detection failed");
        return nullptr;
    }
    return ToFaceList(found, scale, image.GetBufferWidth(), image.GetBufferHeight());
}
