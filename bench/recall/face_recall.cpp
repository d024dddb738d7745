// plexa_face_recall: how well the native host finds the hand-labelled faces of
// a set of photos. Each photo is decoded and searched exactly as `plexa create`
// has it done (the host's prefetch: the reduced decode for the canvas, the
// photo turned upright by its EXIF orientation, the banded face search; or with
// --direct the host's own search on the engine's request); the faces found are mapped
// back to the upright photo's own pixels and matched one to one against the
// labelled boxes, pairs of the highest overlap first. A pair matches when its
// intersection over union reaches the threshold.
//
// Usage: plexa_face_recall SET_DIR [--size WxH] [--format F] [--iou T] [--direct] [--detections FILE]
//   SET_DIR holds photos.csv (photo,file,width,height,...: every photo, faces
//   or none; the file absolute or relative to SET_DIR; the size upright) and
//   faces.csv (photo,x,y,width,height: one labelled face a line), both with a
//   header line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "host/codecs/TIVExifOrientation.h"
#include "host/TIVNativeHost.h"
#include "pixel/TIVMediaUtility.h"

namespace {

struct Box {
    double x = 0, y = 0, width = 0, height = 0;
};

struct Photo {
    std::string name;
    std::string file;
    int width = 0;    // of the upright photo, in its own pixels
    int height = 0;
    std::vector<Box> labelled;
};

struct Options {
    std::string setDir;
    int canvasWidth = 1080;   // plexa create's default canvas
    int canvasHeight = 1920;
    e_TIVBufferPixelFormat format = TIV_PIXEL_FORMAT_ARGB8888;
    double iou = 0.4;
    bool direct = false;   // search on request, without the prefetch
    std::string detectionsFile;
};

struct Score {
    int labelled = 0;
    int detected = 0;
    int matched = 0;
    int FalsePositives() const { return detected - matched; }
    void Add(const Score& other) {
        labelled += other.labelled;
        detected += other.detected;
        matched += other.matched;
    }
};

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "plexa_face_recall: %s\n", message.c_str());
    std::exit(1);
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, ',')) fields.push_back(field);
    return fields;
}

// The data lines of a CSV file with a header line, split at commas.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        if (!line.empty()) rows.push_back(Fields(line));
    return rows;
}

double Number(const std::vector<std::string>& row, size_t index, const std::string& file) {
    char* end = nullptr;
    const double value = index < row.size() ? std::strtod(row[index].c_str(), &end) : 0;
    if (index >= row.size() || end == row[index].c_str()) Fail("bad line for " + row[0] + " in " + file);
    return value;
}

std::vector<Photo> ReadSet(const std::string& dir) {
    std::vector<Photo> photos;
    std::map<std::string, size_t> index;
    const std::string photoList = dir + "/photos.csv", faceList = dir + "/faces.csv";
    for (const auto& row : ReadCsv(photoList)) {
        Photo photo;
        photo.name = row[0];
        if (row.size() < 2 || row[1].empty()) Fail("no file for " + photo.name + " in " + photoList);
        photo.file = row[1][0] == '/' ? row[1] : dir + "/" + row[1];
        photo.width = static_cast<int>(Number(row, 2, photoList));
        photo.height = static_cast<int>(Number(row, 3, photoList));
        index[photo.name] = photos.size();
        photos.push_back(photo);
    }
    for (const auto& row : ReadCsv(faceList)) {
        const auto found = index.find(row[0]);
        if (found == index.end()) Fail(row[0] + " of " + faceList + " is not in " + photoList);
        photos[found->second].labelled.push_back(
            {Number(row, 1, faceList), Number(row, 2, faceList), Number(row, 3, faceList), Number(row, 4, faceList)});
    }
    return photos;
}

double Iou(const Box& a, const Box& b) {
    const double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    if (w <= 0 || h <= 0) return 0;
    const double common = w * h;
    return common / (a.width * a.height + b.width * b.height - common);
}

// `image` turned clockwise by `angle` in a buffer owning its pixels, or null
// when it stays as decoded (no turn, or a format the engine does not turn).
std::unique_ptr<TIVBuffer> Upright(const TIVBuffer& image, int angle) {
    int width = 0, height = 0;
    void* pixels = TIVMediaUtility::Rotate(image.GetBuffer(), image.GetBufferPixelFormat(), image.GetBufferWidth(),
                                           image.GetBufferHeight(), angle, &width, &height);
    if (!pixels) return nullptr;
    auto turned = std::make_unique<TIVBuffer>(TIVBufferByteSize(width, height, image.GetBufferPixelFormat()));
    turned->SetBufferWidth(width);
    turned->SetBufferHeight(height);
    turned->SetBufferPixelFormat(image.GetBufferPixelFormat());
    turned->SetBufferPointer(pixels);
    return turned;
}

// The faces the host finds in `path`, in pixels of the upright photo of
// `width` x `height` (the decode may be reduced).
std::vector<Box> Detect(TIVNativeHost& host, const std::string& path, int width, int height, const Options& options) {
    if (!options.direct) host.Prefetch({{path, 0}}, options.format, true);
    TIVBuffer* decoded = host.DecodeFile(path.c_str(), nullptr, options.format);
    if (!decoded) Fail("cannot decode " + path);
    const int angle = TIVMediaUtility::TurnAngle(host.GetImageOrientation(path.c_str(), 0, nullptr), 0);
    const std::unique_ptr<TIVBuffer> turned = angle > 0 ? Upright(*decoded, angle) : nullptr;
    TIVBuffer* upright = turned ? turned.get() : decoded;
    TIVCollectionUtility* faces = host.FaceDetect(upright, path.c_str(), nullptr);
    if (!faces) Fail("the face search failed on " + path);
    const double sx = static_cast<double>(width) / upright->GetBufferWidth();
    const double sy = static_cast<double>(height) / upright->GetBufferHeight();
    std::vector<Box> boxes;
    for (int i = 0; i < faces->TIVGetCount(); ++i) {
        const auto* face = static_cast<const TIVImgWindowDimension*>(faces->TIVGetAtPosition(i));
        boxes.push_back({face->x_pos * sx, face->y_pos * sy, face->width * sx, face->height * sy});
    }
    TIVDeleteList(faces);
    decoded->SetBufferPointer(nullptr);
    delete decoded;
    host.ReleaseAll();
    return boxes;
}

// For each detection the labelled face it matches, or -1.
std::vector<int> Match(const std::vector<Box>& labelled, const std::vector<Box>& detected, double threshold) {
    struct Pair {
        double iou;
        int label, detection;
    };
    std::vector<Pair> pairs;
    for (size_t l = 0; l < labelled.size(); ++l)
        for (size_t d = 0; d < detected.size(); ++d) {
            const double iou = Iou(labelled[l], detected[d]);
            if (iou >= threshold) pairs.push_back({iou, static_cast<int>(l), static_cast<int>(d)});
        }
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.iou > b.iou; });
    std::vector<int> matchOf(detected.size(), -1);
    std::vector<bool> labelTaken(labelled.size(), false);
    for (const Pair& pair : pairs) {
        if (labelTaken[pair.label] || matchOf[pair.detection] >= 0) continue;
        labelTaken[pair.label] = true;
        matchOf[pair.detection] = pair.label;
    }
    return matchOf;
}

std::string BoxText(const Box& box) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f,%.0f,%.0f,%.0f", box.x, box.y, box.width, box.height);
    return text;
}

// One line per labelled face no detection matched and per detection that
// matched no labelled face.
std::vector<std::string> Mismatches(const Photo& photo, const std::vector<Box>& found, const std::vector<int>& matchOf) {
    std::vector<std::string> lines;
    for (size_t l = 0; l < photo.labelled.size(); ++l)
        if (std::find(matchOf.begin(), matchOf.end(), static_cast<int>(l)) == matchOf.end())
            lines.push_back("missed  " + photo.name + " " + BoxText(photo.labelled[l]));
    for (size_t d = 0; d < found.size(); ++d)
        if (matchOf[d] < 0) lines.push_back("false+  " + photo.name + " " + BoxText(found[d]));
    return lines;
}

double Percent(int part, int whole) { return whole > 0 ? 100.0 * part / whole : 100.0; }

void PrintRow(const std::string& name, const Score& score) {
    std::printf("%-28s %9d %9d %8d %7.1f%% %6d\n", name.c_str(), score.labelled, score.detected, score.matched,
                Percent(score.matched, score.labelled), score.FalsePositives());
}

bool ParseFormat(const std::string& name, e_TIVBufferPixelFormat* format) {
    const std::map<std::string, e_TIVBufferPixelFormat> formats = {{"argb8888", TIV_PIXEL_FORMAT_ARGB8888},
                                                                   {"rgb565", TIV_PIXEL_FORMAT_RGB565},
                                                                   {"yuv420p", TIV_PIXEL_FORMAT_YUV420P}};
    const auto found = formats.find(name);
    if (found == formats.end()) return false;
    *format = found->second;
    return true;
}

[[noreturn]] void Usage() {
    std::fprintf(stderr,
                 "usage: plexa_face_recall SET_DIR [--size WxH] [--format argb8888|rgb565|yuv420p] [--iou T]\n"
                 "                         [--direct] [--detections FILE]\n");
    std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &options.canvasWidth, &options.canvasHeight) != 2 ||
                options.canvasWidth < 0 || options.canvasHeight < 0)
                Usage();
        } else if (arg == "--format" && hasValue) {
            if (!ParseFormat(argv[++i], &options.format)) Usage();
        } else if (arg == "--iou" && hasValue) {
            options.iou = std::atof(argv[++i]);
            if (options.iou <= 0 || options.iou > 1) Usage();
        } else if (arg == "--direct") {
            options.direct = true;
        } else if (arg == "--detections" && hasValue) {
            options.detectionsFile = argv[++i];
        } else if (options.setDir.empty() && arg[0] != '-') {
            options.setDir = arg;
        } else {
            Usage();
        }
    }
    if (options.setDir.empty()) Usage();
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    const std::vector<Photo> photos = ReadSet(options.setDir);
    std::FILE* detections = nullptr;
    if (!options.detectionsFile.empty()) {
        detections = std::fopen(options.detectionsFile.c_str(), "w");
        if (!detections) Fail("cannot write " + options.detectionsFile);
        std::fprintf(detections, "photo,x,y,width,height,matched\n");
    }
    TIVNativeHost host;
    host.SetCanvasSize(options.canvasWidth, options.canvasHeight);
    std::printf("faces of %s, decoded for a %dx%d canvas, searched %s, matched at IoU >= %.2f\n",
                options.setDir.c_str(), options.canvasWidth, options.canvasHeight,
                options.direct ? "on request" : "by the prefetch", options.iou);
    std::printf("%-28s %9s %9s %8s %8s %6s\n", "photo", "labelled", "detected", "matched", "recall", "false+");
    Score total;
    std::vector<std::string> mismatches;
    for (const Photo& photo : photos) {
        const std::vector<Box> found =
            Detect(host, photo.file, photo.width, photo.height, options);
        const std::vector<int> matchOf = Match(photo.labelled, found, options.iou);
        Score score;
        score.labelled = static_cast<int>(photo.labelled.size());
        score.detected = static_cast<int>(found.size());
        score.matched = static_cast<int>(std::count_if(matchOf.begin(), matchOf.end(), [](int m) { return m >= 0; }));
        PrintRow(photo.name, score);
        total.Add(score);
        const std::vector<std::string> lines = Mismatches(photo, found, matchOf);
        mismatches.insert(mismatches.end(), lines.begin(), lines.end());
        for (size_t d = 0; detections && d < found.size(); ++d)
            std::fprintf(detections, "%s,%s,%d\n", photo.name.c_str(), BoxText(found[d]).c_str(),
                         matchOf[d] >= 0 ? 1 : 0);
    }
    PrintRow("total", total);
    for (const std::string& line : mismatches) std::printf("%s\n", line.c_str());
    if (detections) std::fclose(detections);
    return 0;
}
