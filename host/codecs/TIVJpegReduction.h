// The decoder-side reduction of large JPEG photos: the largest 1/2, 1/4 or 1/8
// reduction that still leaves a photo at least as large as a canvas.
// Stateless; any thread.
#pragma once

class TIVJpegReduction {
public:
    // 8, 4, 2 or 1: the largest divisor after which the photo, rounded up as
    // the decoder rounds, still covers the canvas longer side against longer
    // side and shorter against shorter. 1 when the canvas size is not set.
    static int Divisor(int photoWidth, int photoHeight, int canvasWidth, int canvasHeight);
};
