// Face detection's use of OpenCV's objdetect, in a module of our own loaded
// with the first cascade: objdetect brings OpenCV's dnn, calib3d, features2d,
// flann and protobuf, about 5 ms of loading that every plexa run searching no
// face would pay at start. Loaded at most once per process and kept; any thread.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

class TIVFaceModule {
public:
    // The module's file (found as TIVHostModule finds modules) and its one
    // entry point, which hands out the table below.
    static const char* const kFileName;
    static const char* const kEntryName;

    // What the module offers. Every call catches what OpenCV throws and
    // reports it as a failure; a classifier is used by one thread at a time.
    struct Api {
        void* (*load)(const char* path);   // a new Haar or LBP classifier, or null
        void (*release)(void* classifier);
        cv::Size (*window)(const void* classifier);   // the size it was trained on
        // Appends every window of `grey` passing all stages, for window sizes
        // from `smallest` to `largest` (an empty `largest`: up to the image)
        // grown by `scaleStep`, ungrouped.
        bool (*candidates)(void* classifier, const cv::Mat* grey, double scaleStep, cv::Size smallest,
                           cv::Size largest, std::vector<cv::Rect>* found);
        // OpenCV's grouping of overlapping windows, in place.
        bool (*group)(std::vector<cv::Rect>* windows, int neighbours, double eps);
    };
    using Entry = const Api* (*)();

    // The module's table; null when it cannot be loaded (logged once).
    static const Api* Loaded();
};
