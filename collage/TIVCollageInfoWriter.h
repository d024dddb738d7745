// Appends the collage-info block of a finished collage (configuration, image
// records, cells and ROI snapshots) to the end of a file, leaving the bytes
// already in the file untouched. Keeps nothing between calls and owns nothing
// it is given; called on the worker thread that owns the model.
#pragma once

class TIVConfig;
class TIVImageAnalysisInfo;

class TIVCollageInfoWriter {
public:
    // 1 when the whole block was appended to `path`. -1 for a null argument;
    // -2, with nothing written, when the model lacks an entry the block needs
    // (a model that has not been placed) or the file cannot be opened or
    // positioned; -2 also when a write fails part-way. The block records
    // `name` as the collage's file, or `path` itself when `name` is null.
    static int TIVAppendBlock(TIVImageAnalysisInfo* info, TIVConfig* config, const char* path,
                              const char* name = nullptr);
};
