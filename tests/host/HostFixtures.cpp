/*
 * Supplies the host tests with input files and with handling of decoded images. Sample photos are
 * used in place, while generated files get a path from TempPath that a TempFile removes at the end
 * of its scope. A JPEG with an orientation is built in memory, by putting a libexif block into a
 * stream OpenCV encoded, and then written in one go.
 */
#include "HostFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>
#include <libexif/exif-data.h>
#include <opencv2/imgcodecs.hpp>

namespace {

const char kSampleFolder[] = "/usr/share/doc/opencv-doc/examples/data/";

// The bytes of an EXIF block (as libexif saves it, "Exif\0\0" header included)
// whose first directory holds Orientation `tag`, or nothing for tag 0.
std::vector<unsigned char> ExifBlock(int tag) {
    ExifData* exif = exif_data_new();
    exif_data_set_byte_order(exif, EXIF_BYTE_ORDER_INTEL);
    if (tag != 0) {
        ExifEntry* entry = exif_entry_new();
        exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
        // Initialising comes after adding, because libexif takes the byte order from the entry's
        // parent.
        exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
        exif_set_short(entry->data, EXIF_BYTE_ORDER_INTEL, static_cast<ExifShort>(tag));
        // The directory holds its own reference, so this drops only the one from exif_entry_new.
        exif_entry_unref(entry);
    }
    unsigned char* data = nullptr;
    unsigned int size = 0;
    exif_data_save_data(exif, &data, &size);
    std::vector<unsigned char> block(data, data + size);
    std::free(data);
    exif_data_unref(exif);
    return block;
}

}  // namespace

std::string SamplePhoto(const std::string& name) {
    const std::string path = kSampleFolder + name;
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the path
    // is returned either way.
    EXPECT_TRUE(std::ifstream(path).good()) << path << " missing: is opencv-doc installed?";
    return path;
}

std::string TempPath(const std::string& name) {
    // Unique per process and test, as build folders and tests run side by side.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return ::testing::TempDir() + "plexa_host_" + std::to_string(getpid()) + "_" +
           (test ? test->name() : "none") + "_" + name;
}

TempFile::TempFile(const std::string& name) : m_path(TempPath(name)) {}

TempFile::~TempFile() { std::remove(m_path.c_str()); }

bool WriteJpegWithOrientation(const std::string& path, const cv::Mat& image, int tag) {
    std::vector<unsigned char> jpeg;
    if (!cv::imencode(".jpg", image, jpeg)) return false;
    const std::vector<unsigned char> exif = ExifBlock(tag);
    // A block of 100 bytes gives 102, stored high byte first as 0x00 0x66.
    const size_t length = exif.size() + 2;   // the APP1 length counts itself
    std::vector<unsigned char> segment = {0xFF, 0xE1, static_cast<unsigned char>(length >> 8),
                                          static_cast<unsigned char>(length & 0xFF)};
    segment.insert(segment.end(), exif.begin(), exif.end());
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());   // right after SOI
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(jpeg.data()),
               static_cast<std::streamsize>(jpeg.size()));
    return file.good();
}

void DecodedDeleter::operator()(TIVBuffer* image) const {
    image->SetBufferPointer(nullptr);
    delete image;
}

cv::Mat View(const TIVBuffer& image, int rows, int type) {
    // No row step is given, so the rows must be packed, and the view must not outlive the buffer's
    // pixels.
    return cv::Mat(rows, image.GetBufferWidth(), type, image.GetBuffer());
}
