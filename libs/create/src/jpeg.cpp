// JPEG files are walked, never decoded: the frame header gives the size and the
// components, JFIF the resolution, APP14 "Adobe" the inverted CMYK values and APP2
// the ICC profile. Frames no PDF reader draws as DCTDecode are refused.
#include <algorithm>
#include <cstring>

#include "decoders.hpp"

namespace zantorel::create {

namespace {

std::uint16_t be16(const base::Byte* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

struct IccChunk {
    std::uint8_t sequence = 0;
    std::uint8_t count = 0;
    base::ByteView bytes;
};

struct JpegWalk {
    bool frame_seen = false;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t components = 0;
    bool scan_seen = false;
    double dpi_x = 72;
    double dpi_y = 72;
    bool adobe = false;
    std::vector<IccChunk> icc;
};

// The markers of lossless and hierarchical (differential) frames, and the marker
// that defines a hierarchical progression.
bool lossless_or_hierarchical(std::uint8_t marker) {
    switch (marker) {
        case 0xC3: case 0xC5: case 0xC6: case 0xC7: case 0xCB: case 0xCD: case 0xCE: case 0xCF: case 0xDE: return true;
        default: return false;
    }
}

bool is_frame_header(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

void read_jfif(JpegWalk& walk, base::ByteView payload) {
    if (payload.size() < 12 || std::memcmp(payload.data(), "JFIF\0", 5) != 0) return;
    const std::uint16_t x = be16(payload.data() + 8), y = be16(payload.data() + 10);
    if (x == 0 || y == 0) return;
    if (payload[7] == 1) {
        walk.dpi_x = x;
        walk.dpi_y = y;
    } else if (payload[7] == 2) {
        walk.dpi_x = x * 2.54;
        walk.dpi_y = y * 2.54;
    }
}

void read_icc_chunk(JpegWalk& walk, base::ByteView payload) {
    if (payload.size() < 14 || std::memcmp(payload.data(), "ICC_PROFILE\0", 12) != 0) return;
    walk.icc.push_back(IccChunk{payload[12], payload[13], payload.subspan(14)});
}

// The profile when its chunks are complete and agree; none otherwise.
std::optional<base::ByteVec> assemble_icc(std::vector<IccChunk> chunks) {
    if (chunks.empty()) return std::nullopt;
    const std::uint8_t count = chunks.front().count;
    std::stable_sort(chunks.begin(), chunks.end(),
                     [](const IccChunk& a, const IccChunk& b) { return a.sequence < b.sequence; });
    if (chunks.size() != count) return std::nullopt;
    base::ByteVec profile;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].sequence != i + 1 || chunks[i].count != count) return std::nullopt;
        profile.insert(profile.end(), chunks[i].bytes.begin(), chunks[i].bytes.end());
    }
    return profile;
}

// The walk from offset 2 to the start of scan, the end of image or the end of the
// file; a message when the file can't be used.
std::optional<std::string> walk_segments(base::ByteView bytes, JpegWalk& walk) {
    std::size_t at = 2;
    while (at < bytes.size()) {
        if (bytes[at] != 0xFF) {
            ++at;
            continue;
        }
        while (at < bytes.size() && bytes[at] == 0xFF) ++at;
        if (at >= bytes.size()) return "truncated JPEG marker";
        const std::uint8_t marker = bytes[at++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        if (marker == 0xD9) return std::nullopt;
        if (marker == 0xDA) {
            walk.scan_seen = true;
            return std::nullopt;
        }
        if (bytes.size() - at < 2) return "truncated JPEG segment length";
        const std::uint16_t length = be16(bytes.data() + at);
        if (length < 2) return "invalid JPEG segment length";
        // The length is 16 bits and the position lies within the file, so the end is
        // computed without overflow; it is compared with what the file holds.
        if (length > bytes.size() - at) return "truncated JPEG segment";
        const base::ByteView payload = bytes.subspan(at + 2, length - 2u);
        if (lossless_or_hierarchical(marker))
            return "lossless or hierarchical JPEG images aren't supported";
        if (marker == 0xE0) {
            read_jfif(walk, payload);
        } else if (marker == 0xE2) {
            read_icc_chunk(walk, payload);
        } else if (marker == 0xEE) {
            if (payload.size() >= 5 && std::memcmp(payload.data(), "Adobe", 5) == 0) walk.adobe = true;
        } else if (is_frame_header(marker) && !walk.frame_seen) {
            if (payload.size() < 6) return "bad frame header";
            if (payload[0] != 8) return std::to_string(payload[0]) + "-bit JPEG images aren't supported";
            walk.frame_seen = true;
            walk.height = be16(payload.data() + 1);
            walk.width = be16(payload.data() + 3);
            walk.components = payload[5];
        }
        at += length;
    }
    return std::nullopt;
}

}  // namespace

CreateResult<PreparedImage> prepare_jpeg(std::string_view name, const base::SharedBytes& file) {
    const base::ByteView bytes = file.view();
    const auto fail = [&](std::string message) {
        return std::unexpected(CreateError::of_file(std::string(name), std::move(message)));
    };
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return fail("not a JPEG file");
    JpegWalk walk;
    if (auto problem = walk_segments(bytes, walk)) return fail(std::move(*problem));
    if (!walk.frame_seen || walk.width == 0 || walk.height == 0) return fail("no image size");
    if (!walk.scan_seen) return fail("the JPEG file has no image data");
    PreparedImage image;
    std::string_view space;
    switch (walk.components) {
        case 1: space = "DeviceGray"; break;
        case 3: space = "DeviceRGB"; break;
        case 4: space = "DeviceCMYK"; break;
        default: return fail(std::to_string(walk.components) + " colour components are not supported");
    }
    if (walk.components == 4 && walk.adobe) {
        cos::Array decode;
        for (int i = 0; i < 4; ++i) {
            decode.push_back(cos::Object::from_i64(1));
            decode.push_back(cos::Object::from_i64(0));
        }
        image.dictionary.set("Decode", cos::Object::array(std::move(decode)));
    }
    image.dictionary.set("ColorSpace", cos::Object::name(space));
    image.dictionary.set("BitsPerComponent", cos::Object::from_i64(8));
    image.dictionary.set("Filter", cos::Object::name("DCTDecode"));
    image.icc_profile = assemble_icc(std::move(walk.icc));
    image.data = file;
    image.encoded = true;
    image.width = walk.width;
    image.height = walk.height;
    image.dpi_x = walk.dpi_x;
    image.dpi_y = walk.dpi_y;
    return image;
}

}  // namespace zantorel::create
