// How a photo is turned upright, as its EXIF Orientation tag defines it: read
// with libexif, or for a HEIF photo from the rotation and mirroring the file
// gives its primary image. A mirrored value (2, 4, 5, 7) is a mirror about
// the vertical axis followed by a clockwise turn: the decoder undoes the
// mirror (Mirrored) and the engine the turn (Degrees). Stateless; any thread.
#pragma once

class TIVPhotoFile;

class TIVExifOrientation {
public:
    // Degrees 0, 90, 180 or 270: tag 1 -> 0, 6 -> 90, 3 -> 180, 8 -> 270; the
    // mirrored values give the rotation they carry (2 -> 0, 4 -> 180, 5 -> 270,
    // 7 -> 90). No file, no EXIF, no tag or an unknown value give 0.
    // A HEIF photo (recognised by content) is mapped the same way from the
    // EXIF value its irot/imir properties equal. Those properties are what HEIF
    // readers apply when they show the image, so when the image carries any
    // they decide and an EXIF tag inside the file is not read (phones write
    // both, describing the same turn once); only an image without them falls
    // back to the EXIF tag inside the file.
    // A path that is not a regular file (a FIFO, a device) gives 0 at once.
    static int Degrees(const char* path);

    // True for the values 2, 4, 5 and 7 of the open `photo`: the stored
    // picture is the upright one mirrored, and must be mirrored left to right
    // before it is turned.
    static bool Mirrored(TIVPhotoFile& photo);

private:
    // The Orientation value 1-8 of `photo`; 0 when there is none.
    static int Tag(TIVPhotoFile& photo);
};
