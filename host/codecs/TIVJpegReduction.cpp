/*
 * Compares long side with long side and short with short, so a portrait photo suits a landscape
 * canvas.
 */
#include "host/codecs/TIVJpegReduction.h"

#include <algorithm>

int TIVJpegReduction::Divisor(int photoWidth, int photoHeight, int canvasWidth, int canvasHeight) {
    if (canvasWidth <= 0 || canvasHeight <= 0) return 1;
    const int photoLong = std::max(photoWidth, photoHeight);
    const int photoShort = std::min(photoWidth, photoHeight);
    const int canvasLong = std::max(canvasWidth, canvasHeight);
    const int canvasShort = std::min(canvasWidth, canvasHeight);
    // Tries the largest divisor first, so the first that fits is the answer.
    for (int divisor : {8, 4, 2}) {
        // Rounds up: 4001 pixels over 8 give 501.
        const int reducedLong = (photoLong + divisor - 1) / divisor;
        const int reducedShort = (photoShort + divisor - 1) / divisor;
        if (reducedLong >= canvasLong && reducedShort >= canvasShort) return divisor;
    }
    return 1;
}
