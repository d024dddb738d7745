/*
 * Loads photos with their labelled faces from two CSV files and scores a search's rectangles
 * against those labels. Labels are scaled into the search image's pixels while loading, so scoring
 * compares them directly with what a candidate returns. Photos are read before faces, because each
 * face line needs its photo's position and scale. Unreadable files and short lines end the
 * process.
 */
#include "ProtoFaceSet.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "BenchPhotoSet.h"

namespace {

constexpr int kSearchLongSide = 640;   // the host's search image

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "proto: %s\n", message.c_str());
    std::exit(1);
}

// Splits at every comma, with no quoting, so a field can't contain one. An empty last field is
// dropped: "a,b," gives two fields, which the callers' size checks then count.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);   // the header
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        while (std::getline(stream, field, ',')) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// Two 10x10 boxes 5 pixels apart in x share 50 of 150, giving 1/3. The early 0 also keeps two
// empty boxes from dividing 0 by 0.
double Iou(const cv::Rect2d& a, const cv::Rect2d& b) {
    const double common = (a & b).area();
    return common <= 0 ? 0 : common / (a.area() + b.area() - common);
}

}  // namespace

std::vector<ProtoPhoto> ReadFaceSet(const std::string& dir) {
    std::vector<ProtoPhoto> photos;
    std::map<std::string, size_t> index;
    std::map<std::string, double> scaleOf;   // search pixels per labelled pixel
    for (const auto& row : ReadCsv(dir + "/photos.csv")) {
        if (row.size() < 4) Fail("bad line in photos.csv");
        const std::string file = row[1][0] == '/' ? row[1] : dir + "/" + row[1];
        ProtoPhoto photo;
        photo.name = row[0];
        photo.search = FaceSearchImage(file, kSearchLongSide);
        if (photo.search.empty()) Fail("cannot read " + file);
        // A photo labelled at width 1280 and searched at 640 gives 0.5, used for both axes.
        scaleOf[photo.name] = static_cast<double>(photo.search.cols) / std::atof(row[2].c_str());
        index[photo.name] = photos.size();
        photos.push_back(photo);
    }
    for (const auto& row : ReadCsv(dir + "/faces.csv")) {
        const auto found = index.find(row[0]);
        if (found == index.end() || row.size() < 5) Fail("bad line in faces.csv");
        const double s = scaleOf[row[0]];
        photos[found->second].faces.emplace_back(std::atof(row[1].c_str()) * s, std::atof(row[2].c_str()) * s,
                                                 std::atof(row[3].c_str()) * s, std::atof(row[4].c_str()) * s);
    }
    return photos;
}

ProtoScore ScoreFaces(const ProtoPhoto& photo, const std::vector<cv::Rect>& found, double iou,
                      std::vector<cv::Rect2d>* missed, std::vector<cv::Rect>* falsePositives) {
    struct Pair {
        double iou;
        size_t label, detection;
    };
    std::vector<Pair> pairs;
    for (size_t l = 0; l < photo.faces.size(); ++l)
        for (size_t d = 0; d < found.size(); ++d) {
            const double overlap = Iou(photo.faces[l], cv::Rect2d(found[d]));
            if (overlap >= iou) pairs.push_back({overlap, l, d});
        }
    // Best overlaps pair first, and each label and detection is used once. With A-d1 at 0.8, B-d1
    // at 0.7 and A-d2 at 0.6, only A-d1 matches: B is missed and d2 is a false positive. Ties keep
    // label order, then detection order.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.iou > b.iou; });
    std::vector<bool> labelTaken(photo.faces.size(), false), detectionTaken(found.size(), false);
    ProtoScore score;
    score.labelled = static_cast<int>(photo.faces.size());
    score.detected = static_cast<int>(found.size());
    for (const Pair& pair : pairs) {
        if (labelTaken[pair.label] || detectionTaken[pair.detection]) continue;
        labelTaken[pair.label] = detectionTaken[pair.detection] = true;
        ++score.matched;
    }
    // Either output may be null. Results are appended, so a caller can collect them over several
    // photos.
    for (size_t l = 0; missed && l < photo.faces.size(); ++l)
        if (!labelTaken[l]) missed->push_back(photo.faces[l]);
    for (size_t d = 0; falsePositives && d < found.size(); ++d)
        if (!detectionTaken[d]) falsePositives->push_back(found[d]);
    return score;
}
