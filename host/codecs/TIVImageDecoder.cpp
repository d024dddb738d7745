#include "host/codecs/TIVImageDecoder.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include <opencv2/imgproc.hpp>

#include "core/TIVLoggerUtility.h"
#include "host/codecs/TIVDecodeLimits.h"
#include "host/codecs/TIVExifOrientation.h"
#include "host/codecs/TIVHeifDecoder.h"
#include "host/codecs/TIVImgcodecsModule.h"
#include "host/codecs/TIVJpegCodec.h"
#include "host/codecs/TIVPhotoFile.h"
#include "host/codecs/TIVPngCodec.h"

namespace {

enum class PhotoKind { kHeif, kPng, kJpeg, kOther };

// The reader a file needs, decided once from its first bytes rather than its name.
PhotoKind KindOf(const TIVPhotoFile& photo) {
    if (TIVHeifDecoder::Recognises(photo.Head(), photo.HeadSize())) return PhotoKind::kHeif;
    if (TIVPngCodec::Recognises(photo.Head(), photo.HeadSize())) return PhotoKind::kPng;
    if (TIVJpegCodec::Recognises(photo.Head(), photo.HeadSize())) return PhotoKind::kJpeg;
    return PhotoKind::kOther;
}

// The 8-bit BGR image as stored, the file's own orientation not applied:
// libjpeg and libpng directly for the two formats nearly every photo comes in,
// libheif for HEIF (HEIC, AVIF), and OpenCV's imgcodecs, loaded on first need,
// for every other format and for the JPEGs libjpeg alone does not take (CMYK;
// motion-JPEG frames without their Huffman tables).
cv::Mat ReadColour(TIVPhotoFile& photo, PhotoKind kind, int canvasWidth, int canvasHeight) {
    switch (kind) {
        case PhotoKind::kHeif: return TIVHeifDecoder::ReadColour(photo);
        case PhotoKind::kPng: return TIVPngCodec::Read(photo);
        case PhotoKind::kJpeg: {
            cv::Mat bgr = TIVJpegCodec::Read(photo, canvasWidth, canvasHeight);
            return bgr.empty() ? TIVImgcodecsModule::Read(photo) : bgr;
        }
        default: return TIVImgcodecsModule::Read(photo);
    }
}

// Converts straight into the host block: one pass, no intermediate image.
bool ConvertInto(const cv::Mat& bgr, e_TIVBufferPixelFormat format, unsigned char* pixels) {
    const int w = bgr.cols, h = bgr.rows;
    cv::Mat out;
    try {
        switch (format) {
            case TIV_PIXEL_FORMAT_RGB565:
                out = cv::Mat(h, w, CV_8UC2, pixels);
                cv::cvtColor(bgr, out, cv::COLOR_BGR2BGR565);
                break;
            case TIV_PIXEL_FORMAT_ARGB8888:
                out = cv::Mat(h, w, CV_8UC4, pixels);
                cv::cvtColor(bgr, out, cv::COLOR_BGR2RGBA);
                break;
            case TIV_PIXEL_FORMAT_YUV420P:
                out = cv::Mat(h * 3 / 2, w, CV_8UC1, pixels);
                cv::cvtColor(bgr, out, cv::COLOR_BGR2YUV_I420);
                break;
            default:
                return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    return out.data == pixels;   // OpenCV kept our block rather than allocating its own
}

// The 8-bit BGR image of the file, cut to what `format` can hold (I420 needs
// even sizes); empty when the file cannot be read.
cv::Mat ReadFitted(TIVPhotoFile& photo, PhotoKind kind, e_TIVBufferPixelFormat format, int canvasWidth,
                   int canvasHeight) {
    try {
        cv::Mat bgr = ReadColour(photo, kind, canvasWidth, canvasHeight);
        if (format != TIV_PIXEL_FORMAT_YUV420P || bgr.empty()) return bgr;
        return bgr(cv::Rect(0, 0, bgr.cols & ~1, bgr.rows & ~1));
    } catch (const std::exception&) {
        return cv::Mat();   // a damaged file or exhausted memory inside the reader
    }
}

void Discard(TIVHostImageStore& store, TIVBuffer* image) {
    store.Release(image->GetKey());
    image->SetBufferPointer(nullptr);
    delete image;
}

// The formats libjpeg writes itself.
bool Packed(e_TIVBufferPixelFormat format) {
    return format == TIV_PIXEL_FORMAT_ARGB8888 || format == TIV_PIXEL_FORMAT_RGB565;
}

// A host block for a decode of the size it finds, within the decode limits;
// `image` is the block's wrapper once made.
TIVJpegCodec::Destination NewBlock(TIVHostImageStore& store, e_TIVBufferPixelFormat format, TIVBuffer*& image) {
    return [&store, format, &image](int width, int height) -> unsigned char* {
        if (!TIVDecodeLimits::Allows(width, height)) return nullptr;
        image = store.NewImage(width, height, format);
        return image ? image->GetBuffer() : nullptr;
    };
}

// The image of a decode written straight into a host block, or null (the block
// released) when `read` fails.
template <typename Read>
TIVBuffer* DecodeDirectly(TIVHostImageStore& store, e_TIVBufferPixelFormat format, const Read& read) {
    TIVBuffer* image = nullptr;
    const bool done = read(NewBlock(store, format, image));
    if (!done && image) Discard(store, image);
    return done ? image : nullptr;
}

// A JPEG decoded by libjpeg straight into the host block in a packed format:
// no BGR image between, so half the memory and one pass less. Null for a JPEG
// libjpeg alone does not take.
TIVBuffer* DecodeJpegDirectly(TIVPhotoFile& photo, e_TIVBufferPixelFormat format, TIVHostImageStore& store,
                              int canvasWidth, int canvasHeight) {
    return DecodeDirectly(store, format, [&](const TIVJpegCodec::Destination& destination) {
        return TIVJpegCodec::ReadInto(photo, canvasWidth, canvasHeight, format, destination);
    });
}

// A PNG decoded by libpng straight into an ARGB8888 host block, the same way.
TIVBuffer* DecodePngDirectly(TIVPhotoFile& photo, TIVHostImageStore& store) {
    return DecodeDirectly(store, TIV_PIXEL_FORMAT_ARGB8888, [&](const TIVJpegCodec::Destination& destination) {
        return TIVPngCodec::ReadInto(photo, TIV_PIXEL_FORMAT_ARGB8888, destination);
    });
}

TIVBuffer* DecodeThroughBgr(TIVPhotoFile& photo, PhotoKind kind, e_TIVBufferPixelFormat format,
                            TIVHostImageStore& store, int canvasWidth, int canvasHeight) {
    const cv::Mat bgr = ReadFitted(photo, kind, format, canvasWidth, canvasHeight);
    TIVBuffer* image = bgr.empty() ? nullptr : store.NewImage(bgr.cols, bgr.rows, format);
    if (image && !ConvertInto(bgr, format, image->GetBuffer())) {
        Discard(store, image);
        image = nullptr;
    }
    return image;
}

template <typename Unit>
void ReverseRows(unsigned char* bytes, int width, int height) {
    Unit* units = reinterpret_cast<Unit*>(bytes);
    for (int y = 0; y < height; ++y) {
        Unit* row = units + static_cast<size_t>(y) * width;
        std::reverse(row, row + width);
    }
}

// Mirrors the decoded picture left to right in place, every plane of I420.
void MirrorLeftToRight(TIVBuffer& image) {
    const int w = image.GetBufferWidth(), h = image.GetBufferHeight();
    unsigned char* pixels = image.GetBuffer();
    switch (image.GetBufferPixelFormat()) {
        case TIV_PIXEL_FORMAT_RGB565: ReverseRows<uint16_t>(pixels, w, h); break;
        case TIV_PIXEL_FORMAT_ARGB8888: ReverseRows<uint32_t>(pixels, w, h); break;
        case TIV_PIXEL_FORMAT_YUV420P: {
            const size_t luma = static_cast<size_t>(w) * h, chroma = luma / 4;
            ReverseRows<uint8_t>(pixels, w, h);
            ReverseRows<uint8_t>(pixels + luma, w / 2, h / 2);
            ReverseRows<uint8_t>(pixels + luma + chroma, w / 2, h / 2);
            break;
        }
        default: break;
    }
}

// The decode of `photo` with the file's mirroring, if any, undone: the engine
// only turns pictures, so a mirrored one must reach it unmirrored.
TIVBuffer* Unmirrored(TIVPhotoFile& photo, TIVBuffer* image) {
    if (image && TIVExifOrientation::Mirrored(photo)) MirrorLeftToRight(*image);
    return image;
}

TIVBuffer* DecodeUpToTheTurn(TIVPhotoFile& photo, e_TIVBufferPixelFormat format, TIVHostImageStore& store,
                             int canvasWidth, int canvasHeight) {
    PhotoKind kind = KindOf(photo);
    // libpng reads no other file: where it fails, nothing else would read it.
    if (kind == PhotoKind::kPng && format == TIV_PIXEL_FORMAT_ARGB8888) return DecodePngDirectly(photo, store);
    if (kind == PhotoKind::kJpeg && Packed(format)) {
        if (TIVBuffer* image = DecodeJpegDirectly(photo, format, store, canvasWidth, canvasHeight)) return image;
        kind = PhotoKind::kOther;   // what libjpeg refused goes to imgcodecs, not to libjpeg again
    }
    return DecodeThroughBgr(photo, kind, format, store, canvasWidth, canvasHeight);
}

}  // namespace

TIVBuffer* TIVImageDecoder::DecodeQuietly(const char* path, e_TIVBufferPixelFormat format,
                                          TIVHostImageStore& store, int canvasWidth,
                                          int canvasHeight) {
    // One open for every reader that looks at the file; a FIFO, a folder or
    // a device is refused (and named in the log) before any of them reads:
    // reading a FIFO without a writer would wait forever.
    TIVPhotoFile photo(path);
    if (photo.NotRegular()) TIVDebugMsgException("NativeHost: %s is not a regular file", path);
    if (!photo.Opened()) return nullptr;
    return Unmirrored(photo, DecodeUpToTheTurn(photo, format, store, canvasWidth, canvasHeight));
}

TIVBuffer* TIVImageDecoder::Decode(const char* path, e_TIVBufferPixelFormat format,
                                   TIVHostImageStore& store, int canvasWidth,
                                   int canvasHeight) {
    TIVBuffer* image = DecodeQuietly(path, format, store, canvasWidth, canvasHeight);
    if (!image && path)
        TIVDebugMsgException("NativeHost: cannot decode %s in format %d", path,
                             static_cast<int>(format));
    return image;
}
