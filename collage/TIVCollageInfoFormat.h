// The fixed texts and field sizes of the collage-info block that is appended to
// a collage's image file, shared by its writer and its reader. Constants only;
// any thread.
#pragma once

struct TIVCollageInfoFormat {
    // Ends every block; a loader finds the block by it.
    static constexpr const char* kMarker = "COLLAGE_21061981_15011982";
    static constexpr int kMarkerLength = 25;
    // Last bytes of a maker-specific trailer that other writers put behind the block.
    static constexpr const char* kTrailerTag = "Quorvex";
    static constexpr int kTrailerTagLength = 7;
    // The trailer's own length sits this many bytes before the end of the file.
    static constexpr int kTrailerLengthOffset = 16;
    // Opens the optional trailing field that carries the layout mode, after the
    // snapshots and inside the counted length: readers that stop after the
    // snapshots never see it. A grid collage is written without it, and a
    // block without it loads as a grid collage.
    static constexpr const char* kLayoutModeTag = "LAYOUT_MODE";
    // Written after nearly every value; never checked when reading.
    static constexpr char kSeparator = 0x20;

    // Bytes of the fixed-size forms: a 4-byte value and its separator, a
    // rectangle of four values, a cell rectangle of seven.
    static constexpr long kValueBytes = 5;
    static constexpr long kRect4Bytes = 4 * kValueBytes;
    static constexpr long kRect7Bytes = 7 * kValueBytes;
};
