// The machine-readable description of a finished collage that `plexa create
// --json` prints: the canvas, the layout mode and, per shown photo in placement order, its path,
// key, upright size, cell, region of interest, the record's faces and the faces
// the detector reported. Scripts rely on the names.
#pragma once

#include <string>

class CollageRun;
struct PlexaOptions;

std::string CollageJson(const PlexaOptions& options, const CollageRun& run);

// Name of a layout mode ("grid", "faces"), as --layout takes it and --json reports it.
const char* LayoutName(int layout);

// Lower-case name of a canvas pixel format ("argb8888", "rgb565", "yuv420p").
const char* FormatName(int format);
