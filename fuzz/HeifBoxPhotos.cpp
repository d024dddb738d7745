// plexa_fuzz_heif_photos OUTDIR WIDTH PHOTO...: writes each photo scaled down
// to WIDTH pixels across (aspect kept) as OUTDIR/<name>.png, for heif-enc to
// turn into the small HEIF seeds of the box-reader fuzz target: small files
// keep the fuzzer's mutations on the boxes rather than on image data. Exits 1
// when an argument is wrong or a photo cannot be read or written.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.rfind('.'));
}

bool WriteSmall(const std::string& photo, const std::string& folder, int width) {
    const cv::Mat image = cv::imread(photo, cv::IMREAD_COLOR);
    if (image.empty()) return false;
    const int height = std::max(1, image.rows * width / image.cols);
    cv::Mat small;
    cv::resize(image, small, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    return cv::imwrite(folder + "/" + BaseName(photo) + ".png", small);
}

}  // namespace

int main(int argc, char** argv) {
    const int width = argc > 2 ? std::atoi(argv[2]) : 0;
    if (argc < 4 || width <= 0) {
        std::fprintf(stderr, "usage: plexa_fuzz_heif_photos OUTDIR WIDTH PHOTO...\n");
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        if (!WriteSmall(argv[i], argv[1], width)) {
            std::fprintf(stderr, "cannot make a small copy of %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
