// What the plexa command line asks for, and its parser. Parsing checks the form
// of every argument (numbers, sizes, formats, counts) but touches no file.
#pragma once

#include <string>
#include <vector>

#include "core/TIVBuffer.h"
#include "engine/TIVEngineIntf.h"
#include "model/TIVConfig.h"

struct PlexaOptions {
    std::string command;               // create, demo, info, swap, pan, zoom, replace, add, delete, help
    std::vector<std::string> photos;   // create: the photos; replace/add: the new photo
    std::vector<int> rotations;        // create: clockwise degrees per photo (missing ones are 0)
    std::string output;                // -o OUT (create, demo; edits write over FILE without it)
    std::string file;                  // info and edits: the saved collage
    std::vector<int> numbers;          // edits: positions and amounts, in the command's order
    int positions = 0;                 // edits: how many of `numbers`, from the first, are positions
    int width = 1080;
    int height = 1920;
    int count = 0;                     // photos shown; 0 = all given, at most kDefaultMaxShown
    e_TIVBufferPixelFormat format = TIV_PIXEL_FORMAT_ARGB8888;
    bool blend = true;
    bool faces = true;
    bool random = false;
    int layout = TIV_LAYOUT_FACES;     // --layout faces|grid
    bool json = false;
    bool quiet = false;
    int verbosity = 0;                 // 0 quiet engine, 1 exception lines, 2 every line
};

constexpr int kDefaultMaxShown = 9;
// The most photos a collage is made from: the engine's own limit on the photos
// shown, whose layout work grows with the cube of their count.
constexpr int kMaxPhotos = kTIVMostPhotosShown;

// Fills `options` from the arguments after the program name; false with a
// one-line `error` when they do not form a valid command.
bool ParsePlexaCommandLine(const std::vector<std::string>& args, PlexaOptions& options, std::string& error);

// The usage text printed by `plexa help` and after a usage error.
const char* PlexaUsage();
