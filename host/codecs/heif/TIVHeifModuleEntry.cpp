// The entry point of libplexa_heif.so: libheif's reading of a HEIF photo's
// primary image and of its EXIF block, behind TIVHeifModule::Api.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <libheif/heif.h>
#include <opencv2/imgproc.hpp>

#include "host/codecs/TIVHeifModule.h"

namespace {

// libheif registers its codecs in heif_init and frees them in heif_deinit; one
// reference held from the first call to the end of the process covers every
// call on every thread.
struct LibheifSession {
    LibheifSession() { heif_init(nullptr); }
    ~LibheifSession() { heif_deinit(); }
};

void UseLibheif() { static const LibheifSession session; }

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// The file's primary image, or a null handle with libheif's reason. The
// handle refers into the context, so both live and die together.
struct PrimaryImage {
    std::unique_ptr<heif_context, ContextFree> context;
    std::unique_ptr<heif_image_handle, HandleRelease> handle;
    std::string failure;
};

// libheif's reading of an open file: positions and sizes as the stream has
// them, every call 0 on success.
int64_t Position(void* file) { return static_cast<int64_t>(ftello(static_cast<std::FILE*>(file))); }

int Read(void* data, size_t size, void* file) {
    return std::fread(data, 1, size, static_cast<std::FILE*>(file)) == size ? 0 : -1;
}

int Seek(int64_t position, void* file) {
    return fseeko(static_cast<std::FILE*>(file), static_cast<off_t>(position), SEEK_SET);
}

// A photo file does not grow while it is read: a size beyond its end is never reached.
heif_reader_grow_status WaitForSize(int64_t size, void* file) {
    struct stat info;
    const bool reached = fstat(fileno(static_cast<std::FILE*>(file)), &info) == 0 && size <= info.st_size;
    return reached ? heif_reader_grow_status_size_reached : heif_reader_grow_status_size_beyond_eof;
}

const heif_reader kFileReader = {1, Position, Read, Seek, WaitForSize};

PrimaryImage OpenPrimary(std::FILE* file) {
    UseLibheif();
    PrimaryImage primary;
    primary.context.reset(heif_context_alloc());
    if (!primary.context) {
        primary.failure = "out of memory";
        return primary;
    }
    heif_error error = heif_context_read_from_reader(primary.context.get(), &kFileReader, file, nullptr);
    heif_image_handle* handle = nullptr;
    if (error.code == heif_error_Ok)
        error = heif_context_get_primary_image_handle(primary.context.get(), &handle);
    primary.handle.reset(handle);
    if (error.code != heif_error_Ok) primary.failure = error.message;
    return primary;
}

// Interleaved 8-bit RGB of the stored image, deeper samples reduced by libheif:
// ignoring the transformations keeps the pixels as the JPEG path keeps them
// (orientation is asked for separately).
std::unique_ptr<heif_image, ImageRelease> DecodeAsStored(const heif_image_handle* handle,
                                                         std::string& failure) {
    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options) {
        failure = "out of memory";
        return nullptr;
    }
    options->ignore_transformations = 1;
    heif_image* image = nullptr;
    const heif_error error = heif_decode_image(handle, &image, heif_colorspace_RGB,
                                               heif_chroma_interleaved_RGB, options.get());
    if (error.code != heif_error_Ok) failure = error.message;
    return std::unique_ptr<heif_image, ImageRelease>(error.code == heif_error_Ok ? image : nullptr);
}

// A BGR copy of the decoded plane; empty when libheif handed back no plane.
cv::Mat ToBgr(const heif_image* image) {
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image, heif_channel_interleaved);
    const int height = heif_image_get_height(image, heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0 || stride < width * 3) return cv::Mat();
    const cv::Mat rgb(height, width, CV_8UC3, const_cast<uint8_t*>(plane), static_cast<size_t>(stride));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

bool ReadColour(std::FILE* file, cv::Mat* bgr, std::string* failure) {
    try {
        PrimaryImage primary = OpenPrimary(file);
        *failure = primary.failure;
        std::unique_ptr<heif_image, ImageRelease> image;
        if (primary.handle) image = DecodeAsStored(primary.handle.get(), *failure);
        *bgr = image ? ToBgr(image.get()) : cv::Mat();
        if (bgr->empty() && failure->empty()) *failure = "no image plane";
    } catch (const std::exception& error) {
        bgr->release();   // exhausted memory inside libheif or the conversion
        *failure = error.what();
    }
    return !bgr->empty();
}

bool ExifBlock(std::FILE* file, std::vector<unsigned char>* block) {
    try {
        const PrimaryImage primary = OpenPrimary(file);
        heif_item_id id = 0;
        if (!primary.handle ||
            heif_image_handle_get_list_of_metadata_block_IDs(primary.handle.get(), "Exif", &id, 1) < 1)
            return false;
        block->assign(heif_image_handle_get_metadata_size(primary.handle.get(), id), 0);
        return heif_image_handle_get_metadata(primary.handle.get(), id, block->data()).code == heif_error_Ok;
    } catch (const std::exception&) {
        return false;   // exhausted memory for the block
    }
}

const TIVHeifModule::Api kApi = {ReadColour, ExifBlock};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TIVHeifModule::Api* PlexaHeifModule() { return &kApi; }

// The host calls this through TIVHeifModule::Entry: the two must agree.
static_assert(std::is_same<decltype(&PlexaHeifModule), TIVHeifModule::Entry>::value,
              "entry point and its declared type differ");
