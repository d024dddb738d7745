// The rectangle maker of every test: from position and size (the record's own
// field order differs), with an optional cell merge type.
#pragma once

#include "core/TIVImgWindowDimension.h"

TIVImgWindowDimension Rect(int x, int y, int width, int height, int mergedType = 0);
