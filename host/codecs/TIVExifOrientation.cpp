#include "host/codecs/TIVExifOrientation.h"

#include <cstdio>
#include <vector>

#include <libexif/exif-data.h>
#include <libexif/exif-loader.h>

#include "host/codecs/TIVHeifDecoder.h"
#include "host/codecs/TIVPhotoFile.h"

namespace {

// Rotation of each EXIF Orientation value 1-8 (index 0 unused). A mirrored
// value is its unmirrored neighbour turned: 2 mirrors 1, 4 mirrors 3,
// 5 ("mirror, rotate 270 CW") and 7 ("mirror, rotate 90 CW").
constexpr int kDegreesOfTag[9] = {0, 0, 0, 180, 180, 270, 90, 90, 270};

// The Orientation value of `data` (0 when absent); releases `data`.
int TakeTag(ExifData* data) {
    if (!data) return 0;
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    const bool usable = entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 &&
                        entry->size >= 2 && entry->data;
    const int tag = usable ? exif_get_short(entry->data, exif_data_get_byte_order(data)) : 0;
    exif_data_unref(data);
    return tag;
}

// libexif loads an EXIF block only behind its "Exif\0\0" header.
int TagOfTiff(const std::vector<unsigned char>& tiff) {
    if (tiff.empty()) return 0;
    std::vector<unsigned char> block = {'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), tiff.begin(), tiff.end());
    return TakeTag(exif_data_new_from_data(block.data(), static_cast<unsigned int>(block.size())));
}

int HeifTag(TIVPhotoFile& photo) {
    const int transformation = TIVHeifDecoder::TransformationTag(photo);
    return transformation != 0 ? transformation : TagOfTiff(TIVHeifDecoder::ExifTiff(photo));
}

// The EXIF data libexif finds in `file` (null when none), fed to its loader
// from the first byte until the loader has what it needs.
ExifData* ExifOfFile(std::FILE* file) {
    if (!file) return nullptr;
    ExifLoader* loader = exif_loader_new();
    if (!loader) return nullptr;
    unsigned char chunk[1024];
    size_t size = 0;
    while ((size = std::fread(chunk, 1, sizeof chunk, file)) > 0 &&
           exif_loader_write(loader, chunk, static_cast<unsigned int>(size))) {
    }
    ExifData* data = exif_loader_get_data(loader);
    exif_loader_unref(loader);
    return data;
}

}  // namespace

int TIVExifOrientation::Tag(TIVPhotoFile& photo) {
    const bool heif = TIVHeifDecoder::Recognises(photo.Head(), photo.HeadSize());
    const int tag = heif ? HeifTag(photo) : TakeTag(ExifOfFile(photo.FromStart()));
    return tag >= 1 && tag <= 8 ? tag : 0;
}

int TIVExifOrientation::Degrees(const char* path) {
    TIVPhotoFile photo(path);
    return kDegreesOfTag[Tag(photo)];
}

bool TIVExifOrientation::Mirrored(TIVPhotoFile& photo) {
    const int tag = Tag(photo);
    return tag == 2 || tag == 4 || tag == 5 || tag == 7;
}
