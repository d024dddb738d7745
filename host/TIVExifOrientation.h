// The clockwise rotation that turns a photo upright, read from its EXIF
// Orientation tag with libexif. Stateless; any thread.
#pragma once

class TIVExifOrientation {
public:
    // Degrees 0, 90, 180 or 270: tag 1 -> 0, 6 -> 90, 3 -> 180, 8 -> 270; the
    // mirrored values give the rotation they carry (2 -> 0, 4 -> 180, 5 -> 270,
    // 7 -> 90). No file, no EXIF, no tag or an unknown value give 0.
    static int Degrees(const char* path);
};
