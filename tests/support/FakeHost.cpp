/*
 * Keeps one record per path in a map and answers decode, face and orientation calls from it,
 * logging each call. The scripting methods create a missing record, so they may run before or
 * after the image is added. One mutex guards both map and log. Decoding renders a private copy of
 * the pixels under that lock and moves it into host memory afterwards.
 */
#include "FakeHost.h"

#include <cstring>
#include <utility>

#include <gtest/gtest.h>

#include "core/TIVImgWindowDimension.h"

FakeHost::FakeHost() { TIVSetHostServices(this); }

FakeHost::~FakeHost() {
    // A host installed later stays in place when this one ends, because only the current host
    // uninstalls itself.
    if (TIVGetHostServices() == this) TIVSetHostServices(nullptr);
}

void FakeHost::AddImage(const std::string& path, int width, int height, Colour colour) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Adding a path again replaces its size and pixels but keeps its faces, orientation and
    // scripted failures. Clearing rawFormat is what sends Render down the colour branch.
    Image& image = m_images[path];
    image.width = width;
    image.height = height;
    image.colour = std::move(colour);
    image.rawFormat = TIV_PIXEL_FORMAT_NONE;
    image.raw.clear();
}

void FakeHost::AddRawImage(const std::string& path, e_TIVBufferPixelFormat format, int width,
                           int height, std::vector<unsigned char> bytes) {
    // ADD_FAILURE marks the test as failed without leaving the function. The check reads only the
    // arguments, so it needs no lock.
    if (static_cast<int>(bytes.size()) != TIVBufferByteSize(width, height, format))
        ADD_FAILURE() << "raw image " << path << " needs "
                      << TIVBufferByteSize(width, height, format) << " bytes, has " << bytes.size();
    std::lock_guard<std::mutex> lock(m_mutex);
    Image& image = m_images[path];
    image.width = width;
    image.height = height;
    image.colour = nullptr;
    image.rawFormat = format;
    image.raw = std::move(bytes);
}

void FakeHost::SetFaces(const std::string& path, std::vector<FakeFace> faces) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // For a path not yet added this creates a record of size 0 x 0, which Render turns into no
    // bytes and DecodeFile into null.
    m_images[path].faces = std::move(faces);
}

void FakeHost::SetOrientation(const std::string& path, int degrees) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_images[path].orientation = degrees;
}

void FakeHost::FailDecode(const std::string& path, int successes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_images[path].decodesLeft = successes;
}

void FakeHost::FailFaceDetect(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_images[path].facesFail = true;
}

// Goes straight to Render, so it neither records a call nor uses up a scripted decode.
std::vector<unsigned char> FakeHost::Pixels(const std::string& path,
                                            e_TIVBufferPixelFormat format) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_images.find(path);
    return found == m_images.end() ? std::vector<unsigned char>() : Render(found->second, format);
}

std::vector<FakeHostCall> FakeHost::Calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

int FakeHost::CallCount(FakeService service, const std::string& path) const {
    int count = 0;
    // Calls() takes the lock and returns a copy. This method must not hold the mutex itself, since
    // std::mutex cannot be locked twice by one thread.
    for (const FakeHostCall& call : Calls())
        if (call.service == service && call.path == path) ++count;
    return count;
}

void FakeHost::ReleaseAll() { m_memory.ReleaseAll(); }

int FakeHost::LiveImages() const { return m_memory.Count(); }

// Pixel (3, 5) gives R 24, G 20, B 64. The steps of 8 and 4 match the bits RGB565 drops, so
// neighbours stay distinct; at x = 32 red wraps to 0.
FakeRgba FakeHost::PatternColour(int x, int y) {
    return {static_cast<unsigned char>(x * 8), static_cast<unsigned char>(y * 4),
            static_cast<unsigned char>((x + y) * 8), 255};
}

unsigned short FakeHost::ToRgb565(FakeRgba c) {
    // Colour 24, 20, 64 becomes 3 << 11 | 5 << 5 | 8, which is 6312.
    return static_cast<unsigned short>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}

void FakeHost::ToYuv(FakeRgba c, unsigned char* y, unsigned char* u, unsigned char* v) {
    // Widened to int because the sums exceed a byte and can be negative. Pure red gives Y 82, U
    // 90, V 240; for U, -9562 >> 8 rounds down to -38 before 128 is added.
    const int r = c.r, g = c.g, b = c.b;
    *y = static_cast<unsigned char>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    *u = static_cast<unsigned char>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
    *v = static_cast<unsigned char>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

// An empty result is the failure signal that DecodeFile turns into null. It takes no lock, so
// callers must hold the mutex while they pass a record from the map.
std::vector<unsigned char> FakeHost::Render(const Image& image,
                                            e_TIVBufferPixelFormat format) const {
    if (image.rawFormat != TIV_PIXEL_FORMAT_NONE)
        return format == image.rawFormat ? image.raw : std::vector<unsigned char>();
    const int size = TIVBufferByteSize(image.width, image.height, format);
    if (!image.colour || image.width < 1 || image.height < 1 || size < 1 ||
        format == TIV_PIXEL_FORMAT_RGB888 || format == TIV_PIXEL_FORMAT_GREY8)
        return {};

    const int w = image.width, h = image.height;
    std::vector<unsigned char> bytes(static_cast<size_t>(size), 0);
    // Used for YUV420P only. A 5 x 3 image has 15 Y bytes, then U at 15 and V at 17 with two
    // samples each; bytes from 19 on keep their initial 0.
    unsigned char* chromaU = bytes.data() + w * h;
    unsigned char* chromaV = chromaU + (w / 2) * (h / 2);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const FakeRgba c = image.colour(x, y);
            const int at = y * w + x;
            if (format == TIV_PIXEL_FORMAT_RGB565) {
                const unsigned short unit = ToRgb565(c);
                // Copied as a 16-bit unit in the machine's own byte order, whereas the ARGB8888
                // branch writes single bytes in a fixed order.
                std::memcpy(&bytes[at * 2], &unit, 2);
            } else if (format == TIV_PIXEL_FORMAT_ARGB8888) {
                const unsigned char rgba[4] = {c.r, c.g, c.b, c.a};
                std::memcpy(&bytes[at * 4], rgba, 4);
            } else {
                unsigned char u, v;
                ToYuv(c, &bytes[at], &u, &v);
                // The last two tests drop the odd column and row. With w = 5, x = 4 is even but 4
                // / 2 is not below 5 / 2, and its sample would land in the next row or plane.
                if (x % 2 == 0 && y % 2 == 0 && x / 2 < w / 2 && y / 2 < h / 2) {
                    chromaU[(y / 2) * (w / 2) + x / 2] = u;
                    chromaV[(y / 2) * (w / 2) + x / 2] = v;
                }
            }
        }
    }
    return bytes;
}

// The caller must already hold the mutex. A null path is logged as an empty string.
void FakeHost::Record(FakeService service, const char* path, int format, int key, void* context) {
    m_calls.push_back({service, path ? path : "", format, key, context});
}

TIVBuffer* FakeHost::DecodeFile(const char* path, void* context, e_TIVBufferPixelFormat format) {
    std::vector<unsigned char> bytes;
    int width = 0, height = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before any check, so failed decodes count in CallCount too.
        Record(FakeService::Decode, path, format, 0, context);
        const auto found = path ? m_images.find(path) : m_images.end();
        if (found == m_images.end()) return nullptr;
        Image& image = found->second;
        // A countdown: with one success allowed, the first decode lowers 1 to 0 and the second
        // finds 0 and fails. The default -1 passes both tests and is never lowered. A format that
        // Render refuses still uses up a success.
        if (image.decodesLeft == 0) return nullptr;
        if (image.decodesLeft > 0) --image.decodesLeft;
        bytes = Render(image, format);
        width = image.width;
        height = image.height;
    }
    if (bytes.empty()) return nullptr;
    TIVBuffer* decoded = m_memory.NewImage(width, height, format);
    if (decoded) std::memcpy(decoded->GetBuffer(), bytes.data(), bytes.size());
    return decoded;
}

TIVCollectionUtility* FakeHost::FaceDetect(TIVBuffer*, const char* path, void* context) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Record(FakeService::Faces, path, -1, 0, context);
    const auto found = path ? m_images.find(path) : m_images.end();
    // Null reports a failed detection, while an unknown path or one without faces gets an empty
    // list.
    if (found != m_images.end() && found->second.facesFail) return nullptr;
    TIVCollectionUtility* faces = new TIVCollectionUtility();
    faces->TIVConstruct();
    if (found == m_images.end()) return faces;
    for (const FakeFace& face : found->second.faces) {
        TIVImgWindowDimension* rect = new TIVImgWindowDimension();
        rect->x_pos = face.x;
        rect->y_pos = face.y;
        rect->width = face.width;
        rect->height = face.height;
        faces->TIVInsertItem(rect);
    }
    return faces;
}

int FakeHost::GetImageOrientation(const char* path, int key, void* context) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Record(FakeService::Orientation, path, -1, key, context);
    const auto found = path ? m_images.find(path) : m_images.end();
    return found == m_images.end() ? 0 : found->second.orientation;
}
