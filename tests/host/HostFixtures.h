// Fixtures of the native host tests: the opencv-doc sample photos, files in
// the test's temporary folder, JPEGs carrying an EXIF Orientation tag made with
// libexif, and the release of decoded wrappers as the engine does it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "core/TIVBuffer.h"

// Full path of a sample photo of Debian's opencv-doc (fails the test if absent).
std::string SamplePhoto(const std::string& name);

// A path for `name` in the temporary folder, unique to this process and test.
std::string TempPath(const std::string& name);

// A TempPath for `name`, whose file is removed by the destructor.
class TempFile {
public:
    explicit TempFile(const std::string& name);
    ~TempFile();
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Writes a JPEG of `image` whose EXIF block holds Orientation `tag`, or no
// Orientation entry for a tag of 0.
bool WriteJpegWithOrientation(const std::string& path, const cv::Mat& image, int tag);

// Detaches host memory before deleting, as every engine owner of a decode does.
struct DecodedDeleter {
    void operator()(TIVBuffer* image) const;
};
using Decoded = std::unique_ptr<TIVBuffer, DecodedDeleter>;

// A view of the decoded pixels as rows x cols of `type`, no copy.
cv::Mat View(const TIVBuffer& image, int rows, int type);
