#include "host/codecs/TIVJpegCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

#include "core/TIVLoggerUtility.h"
#include "host/codecs/TIVDecodeLimits.h"
#include "host/codecs/TIVJpegReduction.h"
#include "host/codecs/TIVPhotoFile.h"
#include "host/common/TIVSharedWork.h"

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to the setjmp of the call that started the failing step. The
// functions holding a setjmp keep only plain C state, so nothing with a
// destructor is ever skipped.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JumpOut(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1); }

// Warnings (a truncated or slightly damaged stream) leave a usable image, as
// with OpenCV; they are counted, not printed, so the decode can name the file
// once in the log.
void CountWarning(j_common_ptr info, int level) {
    if (level < 0) ++info->err->num_warnings;
}

jpeg_error_mgr* InstallErrorJump(ErrorJump& error) {
    jpeg_error_mgr* manager = jpeg_std_error(&error.manager);
    manager->error_exit = JumpOut;
    manager->emit_message = CountWarning;
    return manager;
}

// Reads the header and sets up a decode in `space` at 1/`divisor` chosen for
// the canvas; false on a damaged header or a stream this reader leaves alone.
bool StartDecode(jpeg_decompress_struct& info, ErrorJump& error, std::FILE* file, J_COLOR_SPACE space,
                 int canvasWidth, int canvasHeight, int* width, int* height) {
    if (setjmp(error.jump)) return false;
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (info.num_components != 1 && info.num_components != 3) return false;
    info.out_color_space = space;
    info.dither_mode = JDITHER_NONE;   // RGB565 keeps the high bits of each sample, no error diffusion
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(TIVJpegReduction::Divisor(
        static_cast<int>(info.image_width), static_cast<int>(info.image_height), canvasWidth,
        canvasHeight));
    jpeg_calc_output_dimensions(&info);
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    return true;
}

// Decodes every row into `pixels` (rows of `step` bytes); false on a fatal error.
bool DecodeRows(jpeg_decompress_struct& info, ErrorJump& error, unsigned char* pixels, size_t step) {
    if (setjmp(error.jump)) return false;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + step * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

// The libjpeg output for an engine format, with its bytes per pixel.
bool OutputOf(e_TIVBufferPixelFormat format, J_COLOR_SPACE* space, size_t* unit) {
    switch (format) {
        case TIV_PIXEL_FORMAT_ARGB8888: *space = JCS_EXT_RGBA; *unit = 4; return true;
        case TIV_PIXEL_FORMAT_RGB565: *space = JCS_RGB565; *unit = 2; return true;
        default: return false;
    }
}

bool CreateDecompress(jpeg_decompress_struct& info, ErrorJump& error) {
    info.err = InstallErrorJump(error);
    if (setjmp(error.jump)) return false;
    jpeg_create_decompress(&info);
    return true;
}

using Source = TIVJpegCodec::Source;

J_COLOR_SPACE SpaceOf(Source::Layout layout) {
    return layout == Source::Layout::kRgbx ? JCS_EXT_RGBX : JCS_EXT_BGR;
}

int ComponentsOf(Source::Layout layout) { return layout == Source::Layout::kRgbx ? 4 : 3; }

// Where a compress writes: one malloc'd block that this code always knows, so
// that it is released exactly once however the compress ends (jpeg_mem_dest
// reports its latest block only when a compress finishes; after a failure the
// block it reported may already be freed).
struct BlockDestination {
    jpeg_destination_mgr manager;   // first: libjpeg is handed its address
    unsigned char* bytes;
    size_t capacity;
    size_t size;
};

constexpr size_t kFirstBlockBytes = 64 * 1024;

BlockDestination& DestinationOf(j_compress_ptr info) { return *reinterpret_cast<BlockDestination*>(info->dest); }

void FailOutOfMemory(j_compress_ptr info) {
    info->err->msg_code = JERR_OUT_OF_MEMORY;
    info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
}

void StartBlock(j_compress_ptr info) {
    BlockDestination& destination = DestinationOf(info);
    destination.bytes = static_cast<unsigned char*>(std::malloc(kFirstBlockBytes));
    if (!destination.bytes) FailOutOfMemory(info);
    destination.capacity = kFirstBlockBytes;
    destination.manager.next_output_byte = destination.bytes;
    destination.manager.free_in_buffer = destination.capacity;
}

// Called with the whole block full: doubles it.
boolean GrowBlock(j_compress_ptr info) {
    BlockDestination& destination = DestinationOf(info);
    void* grown = std::realloc(destination.bytes, destination.capacity * 2);
    if (!grown) FailOutOfMemory(info);   // the old block stays, released by its owner
    destination.bytes = static_cast<unsigned char*>(grown);
    destination.manager.next_output_byte = destination.bytes + destination.capacity;
    destination.manager.free_in_buffer = destination.capacity;
    destination.capacity *= 2;
    return TRUE;
}

void EndBlock(j_compress_ptr info) {
    BlockDestination& destination = DestinationOf(info);
    destination.size = destination.capacity - destination.manager.free_in_buffer;
}

void InstallDestination(jpeg_compress_struct& info, BlockDestination& destination) {
    destination = BlockDestination{};
    destination.manager.init_destination = StartBlock;
    destination.manager.empty_output_buffer = GrowBlock;
    destination.manager.term_destination = EndBlock;
    info.dest = &destination.manager;
}

// Compresses rows [first, first + count) of `source` as an image of their own
// into `destination`, asking for at most one strip of rows at a time; false on
// a fatal error or a band that could not be given.
bool CompressRows(jpeg_compress_struct& info, ErrorJump& error, const Source& source, int first, int count,
                  int quality, std::vector<unsigned char>& scratch, BlockDestination& destination) {
    if (setjmp(error.jump)) return false;
    InstallDestination(info, destination);
    info.image_width = static_cast<JDIMENSION>(source.width);
    info.image_height = static_cast<JDIMENSION>(count);
    info.input_components = ComponentsOf(source.layout);
    info.in_color_space = SpaceOf(source.layout);
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t step = static_cast<size_t>(source.width) * static_cast<size_t>(info.input_components);
    for (int done = 0; done < count;) {
        const int rows = std::min(TIVJpegCodec::kStripRows, count - done);
        const unsigned char* pixels = source.band(first + done, rows, scratch);
        if (!pixels) return false;
        for (int r = 0; r < rows; ++r) {
            JSAMPROW row = const_cast<unsigned char*>(pixels + step * static_cast<size_t>(r));
            jpeg_write_scanlines(&info, &row, 1);
        }
        done += rows;
    }
    jpeg_finish_compress(&info);
    return true;
}

bool CreateCompress(jpeg_compress_struct& info, ErrorJump& error) {
    info.err = InstallErrorJump(error);
    if (setjmp(error.jump)) return false;
    jpeg_create_compress(&info);
    return true;
}

int ClampedQuality(int quality) { return quality < 0 ? 0 : (quality > 100 ? 100 : quality); }

struct FreeBlock {
    void operator()(unsigned char* block) const { std::free(block); }
};

// One encoded stream: a whole JPEG file of some rows of the source.
struct Stream {
    std::unique_ptr<unsigned char, FreeBlock> bytes;
    size_t size = 0;
    bool done = false;
};

// Encodes rows [first, first + count) of `source` as a JPEG file of their own.
void EncodeStream(const Source& source, int first, int count, int quality, std::vector<unsigned char>& scratch,
                  Stream& stream) {
    jpeg_compress_struct info;
    ErrorJump error;
    if (!CreateCompress(info, error)) return;
    BlockDestination destination{};
    stream.done = CompressRows(info, error, source, first, count, quality, scratch, destination);
    jpeg_destroy_compress(&info);
    stream.bytes.reset(destination.bytes);
    stream.size = destination.size;
}

// The file of a finished stream as `bytes`; false when it failed.
bool TakeStream(const Stream& stream, std::vector<unsigned char>& bytes) {
    if (stream.done) bytes.assign(stream.bytes.get(), stream.bytes.get() + stream.size);
    return stream.done;
}

// Encodes the strips of `source` into `streams` (one each) on up to `threads`
// threads, this one included; each thread keeps one scratch buffer for its strips.
void EncodeStreams(const Source& source, int quality, int threads, std::vector<Stream>& streams) {
    threads = std::max(threads, 1);
    std::vector<std::vector<unsigned char>> scratch(static_cast<size_t>(threads));
    TIVSharedWork::Run(streams.size(), threads, [&](size_t strip, int thread) {
        const int first = static_cast<int>(strip) * TIVJpegCodec::kStripRows;
        EncodeStream(source, first, std::min(TIVJpegCodec::kStripRows, source.height - first), quality,
                     scratch[static_cast<size_t>(thread)], streams[strip]);
    });
}

// JPEG markers of the joined stream.
constexpr unsigned char kMarker = 0xFF;
constexpr unsigned char kStartOfFrame = 0xC0;   // baseline
constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kRestartInterval = 0xDD;
constexpr unsigned char kFirstRestart = 0xD0;   // RST0; RST0-RST7 follow one another in turn
constexpr unsigned char kEndOfImage = 0xD9;
// jpeg_set_defaults samples both chroma components 2 x 2 (4:2:0): an MCU covers 16 x 16 pixels.
constexpr int kMcuSide = 16;

// Where the parts of one encoded stream lie: its frame header, its scan header,
// and its entropy-coded data up to the final end-of-image marker.
struct StreamParts {
    size_t frame = 0, scan = 0, data = 0, end = 0;
};

// Walks the marker segments libjpeg wrote before the scan; false for anything else.
bool FindParts(const unsigned char* bytes, size_t size, StreamParts& parts) {
    bool framed = false;
    for (size_t at = 2; at + 4 <= size && bytes[at] == kMarker;) {
        const size_t length = static_cast<size_t>(bytes[at + 2]) << 8 | bytes[at + 3];
        if (bytes[at + 1] == kStartOfFrame) {
            parts.frame = at;
            framed = length >= 8;
        }
        if (bytes[at + 1] == kStartOfScan) {
            parts.scan = at;
            parts.data = at + 2 + length;
            parts.end = size - 2;
            return framed && parts.data <= parts.end && bytes[parts.end] == kMarker &&
                   bytes[parts.end + 1] == kEndOfImage;
        }
        at += 2 + length;
    }
    return false;
}

void AppendMarker(std::vector<unsigned char>& bytes, unsigned char code) {
    bytes.push_back(kMarker);
    bytes.push_back(code);
}

// One JPEG of the whole image: the first strip's headers with the full height
// and a restart interval of one strip, then every strip's entropy-coded data,
// each after the next restart marker.
bool JoinStreams(const std::vector<Stream>& streams, int width, int height, std::vector<unsigned char>& bytes) {
    std::vector<StreamParts> parts(streams.size());
    size_t total = 0;
    for (size_t i = 0; i < streams.size(); ++i) {
        if (!streams[i].done || !FindParts(streams[i].bytes.get(), streams[i].size, parts[i])) return false;
        total += parts[i].end - parts[i].data + 2;
    }
    const unsigned char* first = streams[0].bytes.get();
    const size_t interval = static_cast<size_t>((width + kMcuSide - 1) / kMcuSide) *
                            (TIVJpegCodec::kStripRows / kMcuSide);
    bytes.assign(first, first + parts[0].scan);
    bytes.reserve(total + parts[0].data + 8);
    bytes[parts[0].frame + 5] = static_cast<unsigned char>(height >> 8);
    bytes[parts[0].frame + 6] = static_cast<unsigned char>(height & 0xFF);
    AppendMarker(bytes, kRestartInterval);
    const unsigned char restartSegment[] = {0, 4, static_cast<unsigned char>(interval >> 8),
                                            static_cast<unsigned char>(interval & 0xFF)};
    bytes.insert(bytes.end(), restartSegment, restartSegment + sizeof restartSegment);
    bytes.insert(bytes.end(), first + parts[0].scan, first + parts[0].data);
    for (size_t i = 0; i < streams.size(); ++i) {
        if (i > 0) AppendMarker(bytes, static_cast<unsigned char>(kFirstRestart + (i - 1) % 8));
        const unsigned char* strip = streams[i].bytes.get();
        bytes.insert(bytes.end(), strip + parts[i].data, strip + parts[i].end);
    }
    AppendMarker(bytes, kEndOfImage);
    return true;
}

// The whole decode of `photo` in `space` (`unit` bytes a pixel) into what
// `destination` gives for the decoded size.
bool DecodeTo(TIVPhotoFile& photo, int canvasWidth, int canvasHeight, J_COLOR_SPACE space, size_t unit,
              const TIVJpegCodec::Destination& destination) {
    std::FILE* file = photo.FromStart();
    if (!file) return false;
    jpeg_decompress_struct info;
    ErrorJump error;
    if (!CreateDecompress(info, error)) return false;
    int width = 0, height = 0;
    bool done = StartDecode(info, error, file, space, canvasWidth, canvasHeight, &width, &height);
    unsigned char* pixels = done ? destination(width, height) : nullptr;
    done = pixels && DecodeRows(info, error, pixels, unit * static_cast<size_t>(width));
    if (done && error.manager.num_warnings > 0)
        TIVDebugMsgException("NativeHost: photo %s is damaged or cut short: its missing part is grey", photo.Path());
    jpeg_destroy_decompress(&info);
    return done;
}

}  // namespace

bool TIVJpegCodec::Recognises(const unsigned char* head, size_t length) {
    return head && length >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

bool TIVJpegCodec::ReadInto(TIVPhotoFile& photo, int canvasWidth, int canvasHeight,
                            e_TIVBufferPixelFormat format, const Destination& destination) {
    J_COLOR_SPACE space;
    size_t unit;
    return OutputOf(format, &space, &unit) &&
           DecodeTo(photo, canvasWidth, canvasHeight, space, unit, destination);
}

cv::Mat TIVJpegCodec::Read(TIVPhotoFile& photo, int canvasWidth, int canvasHeight) {
    cv::Mat bgr;
    const bool read = DecodeTo(photo, canvasWidth, canvasHeight, JCS_EXT_BGR, 3, [&bgr](int width, int height) {
        return TIVDecodeLimits::Allocate(width, height, bgr) ? bgr.data : nullptr;
    });
    if (!read) bgr.release();
    return bgr;
}


bool TIVJpegCodec::Encode(const cv::Mat& bgr, int quality, std::vector<unsigned char>& bytes) {
    if (bgr.empty() || bgr.type() != CV_8UC3) return false;
    Source source;
    source.width = bgr.cols;
    source.height = bgr.rows;
    const cv::Mat packed = bgr.isContinuous() ? bgr : bgr.clone();   // bands are rows packed one after another
    source.band = [&packed](int first, int, std::vector<unsigned char>&) { return packed.ptr<unsigned char>(first); };
    std::vector<unsigned char> unused;
    Stream stream;
    EncodeStream(source, 0, bgr.rows, ClampedQuality(quality), unused, stream);
    return TakeStream(stream, bytes);
}

bool TIVJpegCodec::EncodeStrips(const Source& source, int quality, int threads, std::vector<unsigned char>& bytes) {
    if (source.width < 1 || source.height < 1 || source.height > JPEG_MAX_DIMENSION || !source.band) return false;
    std::vector<Stream> streams(static_cast<size_t>((source.height + kStripRows - 1) / kStripRows));
    EncodeStreams(source, ClampedQuality(quality), threads, streams);
    if (streams.size() == 1) return TakeStream(streams[0], bytes);
    return JoinStreams(streams, source.width, source.height, bytes);
}
