#include "host/codecs/TIVHeifDecoder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/TIVLoggerUtility.h"
#include "host/codecs/TIVHeifModule.h"
#include "host/codecs/TIVPhotoFile.h"

namespace {

constexpr uint32_t FourCC(const char (&code)[5]) {
    return static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

}  // namespace

cv::Mat TIVHeifDecoder::ReadColour(TIVPhotoFile& photo) {
    if (!photo.Opened()) return cv::Mat();
    const TIVHeifModule::Api* heif = TIVHeifModule::Loaded();
    cv::Mat bgr;
    std::string failure = "libplexa_heif.so not loaded";
    std::FILE* file = heif ? photo.FromStart() : nullptr;
    if (heif && !file) failure = "cannot read the file";
    if (file && !heif->readColour(file, &bgr, &failure)) bgr.release();
    if (bgr.empty()) TIVDebugMsgException("NativeHost: libheif cannot read %s: %s", photo.Path(), failure.c_str());
    return bgr;
}

namespace {

// --- The file's boxes, read without libheif: its interface of this version
// gives no access to the transformation properties of an item.

// A bounded run of bytes: every read checks the end, so a size or count field
// that lies can only cut parsing short, never reach outside the data.
struct Bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;

    // The big-endian number of `width` bytes at `offset`; false past the end.
    bool Read(size_t offset, size_t width, uint64_t& value) const {
        if (offset > size || width > size - offset) return false;
        value = 0;
        for (size_t i = 0; i < width; ++i) value = value << 8 | data[offset + i];
        return true;
    }
    Bytes From(size_t offset) const {
        return offset >= size ? Bytes{} : Bytes{data + offset, size - offset};
    }
};

struct BoxHeader {
    uint32_t type = 0;
    uint64_t size = 0;         // header included
    size_t headerSize = 0;
};

// The header at the start of `bytes`, where `room` bytes remain in the
// enclosing box or file; false when it is cut short or does not fit the room.
bool ParseHeader(Bytes bytes, uint64_t room, BoxHeader& header) {
    uint64_t size = 0, type = 0;
    if (!bytes.Read(0, 4, size) || !bytes.Read(4, 4, type)) return false;
    header.type = static_cast<uint32_t>(type);
    header.headerSize = 8;
    if (size == 1) {   // a 64-bit size follows the type
        if (!bytes.Read(8, 8, size)) return false;
        header.headerSize = 16;
    } else if (size == 0) {   // the box runs to the end of its container
        size = room;
    }
    header.size = size;
    return size >= header.headerSize && size <= room;
}

struct Box {
    uint32_t type = 0;
    Bytes body;
};

// The boxes directly inside `container`, in order, up to the first that does
// not fit.
std::vector<Box> Children(Bytes container) {
    std::vector<Box> boxes;
    size_t offset = 0;
    BoxHeader header;
    while (ParseHeader(container.From(offset), container.size - offset, header)) {
        const Bytes body{container.data + offset + header.headerSize,
                         static_cast<size_t>(header.size) - header.headerSize};
        boxes.push_back(Box{header.type, body});
        offset += static_cast<size_t>(header.size);
    }
    return boxes;
}

const Box* FindBox(const std::vector<Box>& boxes, uint32_t type) {
    for (const Box& box : boxes)
        if (box.type == type) return &box;
    return nullptr;
}

// A metadata box larger than this is not a photo's; refusing it bounds what a
// damaged file can make us read.
constexpr uint64_t kMaxMetaBytes = 16u << 20;

// The body of the top-level 'meta' box of `file`; empty when there is none or
// it is cut short or oversized.
std::vector<uint8_t> ReadMetaBody(std::FILE* file) {
    struct stat info;
    if (!file || fstat(fileno(file), &info) != 0 || info.st_size <= 0) return {};
    const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
    uint64_t offset = 0;
    BoxHeader header;
    while (offset < fileSize) {
        uint8_t start[16];
        if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return {};
        const Bytes available{start, std::fread(start, 1, sizeof start, file)};
        if (!ParseHeader(available, fileSize - offset, header)) return {};
        if (header.type == FourCC("meta")) {
            const uint64_t bodySize = header.size - header.headerSize;
            if (bodySize > kMaxMetaBytes) return {};
            std::vector<uint8_t> body(static_cast<size_t>(bodySize));
            if (fseeko(file, static_cast<off_t>(offset + header.headerSize), SEEK_SET) != 0) return {};
            return std::fread(body.data(), 1, body.size(), file) == body.size() ? body : std::vector<uint8_t>();
        }
        offset += header.size;
    }
    return {};
}

// Full boxes ('meta', 'pitm', 'ipma') open with a version byte and 24 flag bits.
struct FullBox {
    uint64_t version = 0, flags = 0;
    Bytes content;
};

bool ParseFullBox(Bytes body, FullBox& box) {
    if (!body.Read(0, 1, box.version) || !body.Read(1, 3, box.flags)) return false;
    box.content = body.From(4);
    return true;
}

bool PrimaryItem(const Box* pitm, uint64_t& item) {
    FullBox box;
    return pitm && ParseFullBox(pitm->body, box) && box.content.Read(0, box.version == 0 ? 2 : 4, item);
}

// The property indexes (1-based into 'ipco') one 'ipma' box associates with
// `item`, in its order. An entry cut short is left out whole.
std::vector<uint64_t> AssociatedProperties(const Box& ipma, uint64_t item) {
    std::vector<uint64_t> indexes;
    FullBox box;
    uint64_t entries = 0;
    if (!ParseFullBox(ipma.body, box) || !box.content.Read(0, 4, entries)) return indexes;
    const size_t idWidth = box.version < 1 ? 2 : 4;
    const size_t indexWidth = (box.flags & 1) ? 2 : 1;
    const uint64_t indexMask = (box.flags & 1) ? 0x7FFF : 0x7F;   // the top bit marks "essential"
    size_t offset = 4;
    for (uint64_t e = 0; e < entries; ++e) {
        uint64_t id = 0, count = 0;
        if (!box.content.Read(offset, idWidth, id) || !box.content.Read(offset + idWidth, 1, count))
            break;
        offset += idWidth + 1;
        if (count * indexWidth > box.content.size - std::min(offset, box.content.size)) break;
        for (uint64_t a = 0; a < count; ++a, offset += indexWidth) {
            uint64_t association = 0;
            box.content.Read(offset, indexWidth, association);   // fits: checked above
            if (id == item) indexes.push_back(association & indexMask);
        }
    }
    return indexes;
}

// Rotation and mirroring composed so far, as "mirror left-right if `mirrored`,
// then turn `clockwise` degrees": the form in which the EXIF Orientation
// values are defined.
struct Transformation {
    bool present = false;
    bool mirrored = false;
    int clockwise = 0;

    // irot: `quarters` quarter turns anticlockwise.
    void Rotate(int quarters) {
        clockwise = (clockwise + 360 - 90 * quarters) % 360;
        present = true;
    }
    // imir: axis 1 mirrors left-right, axis 0 top-bottom (a left-right mirror
    // then a half turn). Mirroring after a turn equals mirroring first and
    // turning the other way.
    void Mirror(int axis) {
        clockwise = ((axis == 1 ? 0 : 180) + 360 - clockwise) % 360;
        mirrored = !mirrored;
        present = true;
    }
    int Tag() const {
        // EXIF Orientation of each (mirrored, clockwise / 90).
        static const int kTags[2][4] = {{1, 6, 3, 8}, {2, 7, 4, 5}};
        return kTags[mirrored ? 1 : 0][clockwise / 90];
    }
};

void Apply(const Box& property, Transformation& transformation) {
    uint64_t value = 0;
    if (!property.body.Read(0, 1, value)) return;
    if (property.type == FourCC("irot"))
        transformation.Rotate(static_cast<int>(value & 3));
    else if (property.type == FourCC("imir"))
        transformation.Mirror(static_cast<int>(value & 1));
}

int TransformationTagOfMeta(Bytes metaBody) {
    FullBox meta;
    if (!ParseFullBox(metaBody, meta)) return 0;
    const std::vector<Box> boxes = Children(meta.content);
    uint64_t item = 0;
    const Box* iprp = FindBox(boxes, FourCC("iprp"));
    if (!PrimaryItem(FindBox(boxes, FourCC("pitm")), item) || !iprp) return 0;
    const std::vector<Box> containers = Children(iprp->body);
    const Box* ipco = FindBox(containers, FourCC("ipco"));
    if (!ipco) return 0;
    const std::vector<Box> properties = Children(ipco->body);
    Transformation transformation;
    for (const Box& ipma : containers) {
        if (ipma.type != FourCC("ipma")) continue;
        for (uint64_t index : AssociatedProperties(ipma, item))
            if (index >= 1 && index <= properties.size()) Apply(properties[index - 1], transformation);
    }
    return transformation.present ? transformation.Tag() : 0;
}

}  // namespace

int TIVHeifDecoder::TransformationTag(TIVPhotoFile& photo) {
    const std::vector<uint8_t> meta = ReadMetaBody(photo.FromStart());
    return TransformationTagOfMeta(Bytes{meta.data(), meta.size()});
}

std::vector<unsigned char> TIVHeifDecoder::ExifTiff(TIVPhotoFile& photo) {
    const TIVHeifModule::Api* heif = photo.Opened() ? TIVHeifModule::Loaded() : nullptr;
    std::FILE* file = heif ? photo.FromStart() : nullptr;
    std::vector<unsigned char> block;
    // The block opens with the 32-bit offset of the TIFF header after it.
    uint64_t offset = 0;
    if (!file || !heif->exifBlock(file, &block) || !Bytes{block.data(), block.size()}.Read(0, 4, offset) ||
        offset > block.size() - 4)
        return {};
    return std::vector<unsigned char>(block.begin() + 4 + static_cast<std::ptrdiff_t>(offset), block.end());
}

namespace {

// The main brands of the files libheif reads or knows as HEIF: HEVC, AV1 and
// VVC images and sequences, and the codec-neutral image and sequence brands.
// The compatible brands and the box size are not looked at, so a file is sent
// to libheif exactly when its main brand claims HEIF.
constexpr uint32_t kHeifBrands[] = {
    FourCC("heic"), FourCC("heix"), FourCC("hevc"), FourCC("hevx"), FourCC("heim"),
    FourCC("heis"), FourCC("hevm"), FourCC("hevs"), FourCC("mif1"), FourCC("msf1"),
    FourCC("avif"), FourCC("avis"), FourCC("vvic"),
};

}  // namespace

bool TIVHeifDecoder::Recognises(const unsigned char* head, size_t length) {
    const Bytes bytes{head, head ? length : 0};
    uint64_t type = 0, brand = 0;
    if (bytes.size == 0) return false;
    // A start too short to show its type or brand goes to libheif, which
    // refuses it with a clear reason if it is not HEIF.
    if (!bytes.Read(4, 4, type)) return true;
    if (type != FourCC("ftyp")) return false;
    if (!bytes.Read(8, 4, brand)) return true;
    return std::find(std::begin(kHeifBrands), std::end(kHeifBrands), brand) != std::end(kHeifBrands);
}
