// The labelled face set (tests/data/faces: photos.csv, faces.csv) as the face
// search sees it: each photo's search image, made as the native host makes it
// (grey, long side reduced to 640, equalised), and its labelled faces in that
// image's pixels; and the scoring of a candidate's faces against the labels.
#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

struct ProtoPhoto {
    std::string name;
    cv::Mat search;                  // the grey image the search runs on
    std::vector<cv::Rect2d> faces;   // labelled, in the search image's pixels
};

struct ProtoScore {
    int labelled = 0;
    int detected = 0;
    int matched = 0;
    int FalsePositives() const { return detected - matched; }
};

// Every photo of the set in `dir`; exits with a message when a file is missing.
std::vector<ProtoPhoto> ReadFaceSet(const std::string& dir);

// `found` matched one to one against `photo`'s labelled faces, pairs of the
// highest intersection over union first, a pair counting from `iou` up.
// `missed` and `falsePositives`, when given, receive the unmatched boxes.
ProtoScore ScoreFaces(const ProtoPhoto& photo, const std::vector<cv::Rect>& found, double iou,
                      std::vector<cv::Rect2d>* missed = nullptr, std::vector<cv::Rect>* falsePositives = nullptr);
