// The decoder-side reduction of large JPEG photos: the size a JPEG file
// declares in its frame header, and the largest 1/2, 1/4 or 1/8 reduction that
// still leaves it at least as large as a canvas. Stateless; any thread.
#pragma once

class TIVJpegReduction {
public:
    // True, with the frame size, when `path` holds a JPEG stream (by content)
    // whose frame header declares a non-zero size; false for anything else.
    static bool ReadFrameSize(const char* path, int* width, int* height);

    // 8, 4, 2 or 1: the largest divisor after which the photo, rounded up as
    // the decoder rounds, still covers the canvas longer side against longer
    // side and shorter against shorter. 1 when the canvas size is not set.
    static int Divisor(int photoWidth, int photoHeight, int canvasWidth, int canvasHeight);
};
