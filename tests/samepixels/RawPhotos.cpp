// plexa_raw_photos OUT_DIR PHOTO...: decodes each photo with the native host, as
// the plexa tool does for a 640 x 480 canvas, in ARGB8888 and upright, and
// writes it to OUT_DIR/NNN.raw ("width height\n" and the pixel bytes), so that
// builds for other processors can run the engine on exactly these pixels.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "core/TIVBuffer.h"
#include "host/TIVNativeHost.h"

namespace {

bool WriteRaw(const TIVBuffer& image, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << image.GetBufferWidth() << ' ' << image.GetBufferHeight() << '\n';
    out.write(reinterpret_cast<const char*>(image.GetBuffer()), image.GetBufferSize());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: plexa_raw_photos OUT_DIR PHOTO...\n");
        return 2;
    }
    TIVNativeHost host;
    host.SetCanvasSize(640, 480);
    for (int k = 2; k < argc; ++k) {
        std::unique_ptr<TIVBuffer> image(host.DecodeFile(argv[k], nullptr, TIV_PIXEL_FORMAT_ARGB8888));
        char name[16];
        std::snprintf(name, sizeof name, "/%03d.raw", k - 2);
        const bool written = image && WriteRaw(*image, argv[1] + std::string(name));
        if (image) image->SetBufferPointer(nullptr);   // the host's memory
        if (!written) {
            std::fprintf(stderr, "plexa_raw_photos: cannot decode or write %s\n", argv[k]);
            return 1;
        }
    }
    return 0;
}
