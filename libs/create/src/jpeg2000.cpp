// JPEG 2000 files are read only as far as their size and resolution: the boxes of a
// JP2 file, or the SIZ segment at the start of a bare codestream.
#include <cmath>

#include "decoders.hpp"

namespace zantorel::create {

namespace {

constexpr std::uint32_t kMaxJpeg2000Side = 100'000;

std::uint32_t be32(const base::Byte* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint64_t be64(const base::Byte* p) { return (std::uint64_t{be32(p)} << 32) | be32(p + 4); }
std::uint16_t be16(const base::Byte* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

const Jp2Box* first_box(const std::vector<Jp2Box>& boxes, std::string_view type) {
    for (const Jp2Box& box : boxes)
        if (box.type == type) return &box;
    return nullptr;
}

// Grid points per metre as points per inch: N / D x 10^E x 0.0254; 0 for D = 0.
double resolution(std::uint16_t numerator, std::uint16_t denominator, std::int8_t exponent) {
    if (denominator == 0) return 0;
    return static_cast<double>(numerator) / denominator * std::pow(10.0, exponent) * 0.0254;
}

// dpi_x and dpi_y from the first "resd" or "resc" box of a "res " box.
std::pair<double, double> jp2_resolution(const std::vector<Jp2Box>& header) {
    const Jp2Box* res = first_box(header, "res ");
    if (!res) return {72, 72};
    for (const Jp2Box& box : read_jp2_boxes(res->payload)) {
        if (box.type != "resd" && box.type != "resc") continue;
        if (box.payload.size() < 10) return {72, 72};
        const base::Byte* p = box.payload.data();
        const double vertical = resolution(be16(p), be16(p + 2), static_cast<std::int8_t>(p[8]));
        const double horizontal = resolution(be16(p + 4), be16(p + 6), static_cast<std::int8_t>(p[9]));
        if (vertical > 1 && horizontal > 1) return {horizontal, vertical};
        return {72, 72};
    }
    return {72, 72};
}

}  // namespace

std::vector<Jp2Box> read_jp2_boxes(base::ByteView bytes) {
    std::vector<Jp2Box> boxes;
    std::size_t at = 0;
    while (bytes.size() - at >= 8) {
        const std::size_t left = bytes.size() - at;
        std::uint64_t length = be32(bytes.data() + at);
        std::size_t header = 8;
        if (length == 0) {
            length = left;
        } else if (length == 1) {
            if (left < 16) break;
            length = be64(bytes.data() + at + 8);
            header = 16;
        }
        if (length < header) break;
        // A box that claims more than is left is cut at the end; lengths are
        // compared with what is left, never added to the position.
        const std::size_t size = length > left ? left : static_cast<std::size_t>(length);
        boxes.push_back(Jp2Box{base::as_chars(bytes.subspan(at + 4, 4)), bytes.subspan(at + header, size - header)});
        at += size;
    }
    return boxes;
}

CreateResult<PreparedImage> prepare_jpeg2000(std::string_view name, const base::SharedBytes& file) {
    const base::ByteView bytes = file.view();
    const auto fail = [&](std::string_view message) {
        return std::unexpected(CreateError::of_file(std::string(name), std::string(message)));
    };
    PreparedImage image;
    std::uint32_t width = 0, height = 0;
    if (base::as_chars(bytes).starts_with(std::string_view("\xFF\x4F\xFF\x51", 4))) {
        if (bytes.size() < 24) return fail("a damaged JPEG 2000 codestream");
        const std::uint32_t xsiz = be32(bytes.data() + 8), ysiz = be32(bytes.data() + 12);
        const std::uint32_t xosiz = be32(bytes.data() + 16), yosiz = be32(bytes.data() + 20);
        if (xosiz >= xsiz || yosiz >= ysiz) return fail("a damaged JPEG 2000 codestream");
        width = xsiz - xosiz;
        height = ysiz - yosiz;
    } else {
        const std::vector<Jp2Box> boxes = read_jp2_boxes(bytes);
        const Jp2Box* jp2h = first_box(boxes, "jp2h");
        if (!jp2h) return fail("a JPEG 2000 file without a header");
        const std::vector<Jp2Box> header = read_jp2_boxes(jp2h->payload);
        const Jp2Box* ihdr = first_box(header, "ihdr");
        if (!ihdr) return fail("a JPEG 2000 file without image size");
        std::tie(image.dpi_x, image.dpi_y) = jp2_resolution(header);
        if (ihdr->payload.size() < 8) return fail("bad image header");
        height = be32(ihdr->payload.data());
        width = be32(ihdr->payload.data() + 4);
    }
    if (width < 1 || width > kMaxJpeg2000Side || height < 1 || height > kMaxJpeg2000Side)
        return fail("unusual JPEG 2000 image size");
    image.dictionary.set("Filter", cos::Object::name("JPXDecode"));
    image.data = file;
    image.encoded = true;
    image.width = width;
    image.height = height;
    return image;
}

}  // namespace zantorel::create
