// Finding the block: its marker ends the file, or ends the part of the file
// before a maker trailer; the block length stored before the marker leads back
// to the block's first byte.
#include <algorithm>
#include <cstring>
#include <vector>

#include "collage/TIVCollageInfoFormat.h"
#include "collage/TIVCollageInfoReader.h"
#include "core/TIVIOUtility.h"
#include "core/TIVLoggerUtility.h"

namespace {

using Format = TIVCollageInfoFormat;

// Bytes read per step of the backward search; the steps overlap by a marker
// length less one so that no candidate position is missed.
constexpr long kSearchChunk = 64 * 1024;

long FileSize(TIVIOUtility& file) { return file.TIVFileSeek(0, 2) == 1 ? file.TIVFileTell() : -1; }

// Reads `count` bytes at `position`; false when they are not all in the file.
bool ReadAt(TIVIOUtility& file, long position, char* bytes, long count) {
    if (position < 0 || file.TIVFileSeek(position, 0) != 1) return false;
    for (long i = 0; i < count; ++i)
        if (file.TIVFileScanf(&bytes[i]) != 1) return false;
    return true;
}

bool IsMarker(const char* bytes) {
    return std::memcmp(bytes, Format::kMarker, Format::kMarkerLength) == 0;
}

long MarkerAtEnd(TIVIOUtility& file, long size) {
    char tail[Format::kMarkerLength];
    const long position = size - Format::kMarkerLength;
    return ReadAt(file, position, tail, Format::kMarkerLength) && IsMarker(tail) ? position : -1;
}

// The length of the maker trailer that ends the file; false when the file does
// not end in the trailer's tag or the length cannot be read.
bool TrailerLength(TIVIOUtility& file, long size, unsigned* length) {
    char tag[Format::kTrailerTagLength + 1] = {};
    ReadAt(file, size - Format::kTrailerTagLength, tag, Format::kTrailerTagLength);
    TIVDebugMsgException("DoLoadRoiInfo: %s", tag);
    if (std::memcmp(tag, Format::kTrailerTag, Format::kTrailerTagLength) != 0) {
        TIVDebugMsgException("DoLoadRoiInfo: No VerSlip as well!!");
        return false;
    }
    unsigned char bytes[4];
    if (!ReadAt(file, size - Format::kTrailerLengthOffset, reinterpret_cast<char*>(bytes), 4)) {
        TIVDebugMsgException("DoLoadRoiInfo: Seek Failed!!");
        return false;
    }
    TIVDebugMsgFlow("DoLoadRoiInfo: verslip marker len = %x %x %x %x", bytes[0], bytes[1], bytes[2],
                    bytes[3]);
    *length = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<unsigned>(bytes[3]) << 24;
    TIVDebugMsgFlow("DoLoadRoiInfo: verslip len %ul", *length);
    return true;
}

// The highest position at or below `from` where a whole marker lies; -1 when
// there is none, -2 when the file cannot be read.
long SearchBackwards(TIVIOUtility& file, long size, long from) {
    std::vector<char> window;
    for (long high = std::min(from, size - Format::kMarkerLength); high >= 0;) {
        const long low = std::max(0L, high - kSearchChunk + 1);
        const long end = high + Format::kMarkerLength;
        window.resize(static_cast<size_t>(end - low));
        if (!ReadAt(file, low, window.data(), end - low)) return -2;
        for (long p = high; p >= low; --p)
            if (IsMarker(&window[static_cast<size_t>(p - low)])) return p;
        high = low - 1;
    }
    return -1;
}

// The marker before a maker trailer, or -1 (logged) when there is none. The
// trailer's length is checked against the file before the search starts.
long MarkerBeforeTrailer(TIVIOUtility& file, long size) {
    TIVDebugMsgException("DoLoadRoiInfo: Could not Locate COLLAGE Marker");
    unsigned trailer = 0;
    if (!TrailerLength(file, size, &trailer)) return -1;
    const long from = size - static_cast<long>(trailer) - 1;
    const long marker = from < 0 ? -1 : SearchBackwards(file, size, from);
    if (marker == -2) TIVDebugMsgException("DoLoadRoiInfo: Seek Failed!!");
    if (marker == -1) TIVDebugMsgException("DoLoadRoiInfo: Reached start of file");
    return marker < 0 ? -1 : marker;
}

}  // namespace

int TIVCollageInfoReader::LocateBlock(TIVIOUtility& file, long* length) {
    const long size = FileSize(file);
    if (size < 0) {
        TIVDebugMsgException("DoLoadRoiInfo: Seek Failed!!");
        return -2;
    }
    long marker = MarkerAtEnd(file, size);
    if (marker < 0) marker = MarkerBeforeTrailer(file, size);
    if (marker < 0) return -2;
    // The block length and its separator sit right before the marker.
    const long lengthAt = marker - Format::kValueBytes;
    int described = -1;
    if (lengthAt < 0 || file.TIVFileSeek(lengthAt, 0) != 1 || file.TIVFileScanf(&described) != 1 ||
        described < 0 || described > lengthAt) {
        TIVDebugMsgException("DoLoadRoiInfo: Block length %d does not fit before the marker",
                             described);
        return -2;
    }
    const int seek = file.TIVFileSeek(lengthAt - described, 0);
    TIVDebugMsgFlow("DoLoadRoiInfo seek2 return %d", seek);
    if (seek != 1) return -2;
    *length = described;
    return 1;
}
