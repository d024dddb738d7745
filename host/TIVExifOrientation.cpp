#include "host/TIVExifOrientation.h"

#include <libexif/exif-data.h>

namespace {

// Rotation of each EXIF Orientation value 1-8 (index 0 unused). A mirrored
// value is its unmirrored neighbour turned: 2 mirrors 1, 4 mirrors 3,
// 5 ("mirror, rotate 270 CW") and 7 ("mirror, rotate 90 CW").
constexpr int kDegreesOfTag[9] = {0, 0, 0, 180, 180, 270, 90, 90, 270};

int TagValue(ExifData* data) {
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || entry->size < 2 ||
        !entry->data)
        return 0;
    return exif_get_short(entry->data, exif_data_get_byte_order(data));
}

}  // namespace

int TIVExifOrientation::Degrees(const char* path) {
    if (!path) return 0;
    ExifData* data = exif_data_new_from_file(path);
    if (!data) return 0;
    const int tag = TagValue(data);
    exif_data_unref(data);
    return tag >= 1 && tag <= 8 ? kDegreesOfTag[tag] : 0;
}
