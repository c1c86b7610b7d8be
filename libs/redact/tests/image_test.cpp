// Pixel redaction of image XObjects: the gates, covered pixel centres, sample
// formats, masks and the stream written.
#include <algorithm>

#include "redact_fixture.hpp"
#include "zantorel/redact/image.hpp"

namespace zantorel::redact {
namespace {

using namespace testing;
using geom::Rect;
using Kind = ImageRedactionResult::Kind;

cos::Document doc_with(std::vector<Body> extra = {}) {
    return open_pdf(pages_pdf({"/MediaBox [0 0 612 792]"}, std::move(extra)));
}

// An uncompressed image stream of the given dictionary entries and samples.
cos::Stream image(const std::string& entries, base::ByteVec samples) {
    auto doc = open_bytes(assemble_pdf(pages_pdf({""}, {{"<< /Type /XObject /Subtype /Image " + entries + " >>"}})));
    return cos::Stream::make(*doc.get_object(4)->as_dictionary(), std::move(samples));
}

cos::Stream rgb(std::uint64_t w, std::uint64_t h, const std::string& extra = "") {
    return image("/Width " + std::to_string(w) + " /Height " + std::to_string(h) +
                     " /ColorSpace /DeviceRGB /BitsPerComponent 8 " + extra,
                 base::ByteVec(w * h * 3, 0xFF));
}

base::ByteVec decoded(const cos::Stream& stream) {
    auto data = stream.decoded_data_strict();
    EXPECT_TRUE(data);
    return data ? *data : base::ByteVec();
}

TEST(ImagePixels, CoversThePixelsWhoseCentresLieInsideTheAreas) {
    cos::Document doc = doc_with();
    const ImageRedactionResult r =
        redact_image_pixels(doc, rgb(100, 50), {100, 0, 0, 50, 0, 0}, std::vector<Rect>{{0, 0, 10, 10}});
    ASSERT_EQ(r.kind, Kind::Replaced);
    EXPECT_EQ(r.stream.dict.get_name("Filter"), "FlateDecode");
    EXPECT_FALSE(r.stream.dict.contains_key("DecodeParms"));
    const base::ByteVec data = decoded(r.stream);
    ASSERT_EQ(data.size(), 100u * 50 * 3);
    std::uint64_t zeros = 0;
    for (std::uint64_t row = 0; row < 50; ++row)
        for (std::uint64_t col = 0; col < 100; ++col) {
            const bool black = data[(row * 100 + col) * 3] == 0;
            zeros += black;
            EXPECT_EQ(black, row >= 40 && col < 10) << row << "," << col;
        }
    EXPECT_EQ(zeros, 100u);
    // Turned a quarter (a = d = 0): row 0, column 0 lands at (0.5, 0.5) and the first
    // ten rows and columns fill the area.
    const ImageRedactionResult turned =
        redact_image_pixels(doc, rgb(100, 50), {0, 100, -50, 0, 50, 0}, std::vector<Rect>{{0, 0, 10, 10}});
    ASSERT_EQ(turned.kind, Kind::Replaced);
    const base::ByteVec t = decoded(turned.stream);
    std::uint64_t turned_zeros = 0;
    for (std::uint64_t k = 0; k < 100 * 50; ++k) turned_zeros += t[k * 3] == 0;
    EXPECT_EQ(turned_zeros, 100u);
    EXPECT_EQ(t[0], 0);  // row 0, column 0 maps to (50 - 0.5, 0.5)
}

TEST(ImagePixels, EdgesAndMisses) {
    cos::Document doc = doc_with();
    // Pixel centres of a 10 x 10 image at 10 x 10 points lie at 0.5, 1.5, ...
    const geom::Matrix place{10, 0, 0, 10, 0, 0};
    const ImageRedactionResult edge = redact_image_pixels(doc, rgb(10, 10), place, std::vector<Rect>{{0.5, 0.5, 2.5, 2.5}});
    ASSERT_EQ(edge.kind, Kind::Replaced);
    const base::ByteVec e = decoded(edge.stream);
    EXPECT_EQ(std::ranges::count(e, 0), 3 * 3 * 3);
    EXPECT_EQ(redact_image_pixels(doc, rgb(10, 10), place, std::vector<Rect>{{0.6, 0.6, 1.4, 1.4}}).kind,
              Kind::Unchanged);
    EXPECT_EQ(redact_image_pixels(doc, rgb(10, 10), place, std::vector<Rect>{{20, 20, 30, 30}}).kind, Kind::Unchanged);
}

struct GateCase {
    const char* name;
    std::string entries;
    std::uint64_t bytes;
    Kind expected;
};

TEST(ImagePixels, Gates) {
    cos::Document doc = doc_with({{"<< /N 4 >>", "icc"}, {"<< /N 1000000000000000 >>", "icc"}});
    const std::string gray = "/Width 8 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 ";
    const std::vector<GateCase> cases = {
        {"JPEG", gray + "/Filter /DCTDecode", 16, Kind::Refused},
        {"JPEG 2000", gray + "/Filter /JPXDecode", 16, Kind::Refused},
        {"chain ending in JPEG", gray + "/Filter [/ASCII85Decode /DCTDecode]", 16, Kind::Refused},
        {"a filter that is not a name", gray + "/Filter [(x)]", 16, Kind::Refused},
        {"12 bits", "/Width 8 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 12", 24, Kind::Refused},
        {"32 bits", "/Width 8 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 32", 64, Kind::Refused},
        {"16 bits", "/Width 8 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 16", 32, Kind::Replaced},
        {"DeviceN", "/Width 8 /Height 2 /ColorSpace [/DeviceN [/A] /DeviceGray 0 0 R] /BitsPerComponent 8", 16,
         Kind::Refused},
        {"no colour space", "/Width 8 /Height 2 /BitsPerComponent 8", 16, Kind::Refused},
        {"ICCBased with 4 components", "/Width 8 /Height 2 /ColorSpace [/ICCBased 4 0 R] /BitsPerComponent 8", 64,
         Kind::Replaced},
        {"ICCBased with a huge N", "/Width 8 /Height 2 /ColorSpace [/ICCBased 5 0 R] /BitsPerComponent 8", 64,
         Kind::Refused},
        {"one byte short", gray, 15, Kind::Refused},
        {"no width", "/Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", 16, Kind::Refused},
        {"ImageMask as an integer", "/Width 8 /Height 2 /ImageMask 1", 2, Kind::Refused},
        {"a stencil mask", "/Width 8 /Height 2 /ImageMask true", 2, Kind::Replaced},
        {"Indexed", "/Width 8 /Height 2 /ColorSpace [/Indexed /DeviceRGB 1 <000000FFFFFF>] /BitsPerComponent 1", 2,
         Kind::Replaced},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const cos::Stream s = image(c.entries, base::ByteVec(c.bytes, 0x55));
        EXPECT_EQ(redact_image_pixels(doc, s, {8, 0, 0, 2, 0, 0}, std::vector<Rect>{{0, 0, 8, 2}}).kind, c.expected);
    }
}

TEST(ImagePixels, SixteenBitSamplesAndCmykClearEveryByte) {
    cos::Document doc = doc_with();
    const ImageRedactionResult r = redact_image_pixels(
        doc, image("/Width 2 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 16", base::ByteVec(16, 0xAB)),
        {2, 0, 0, 1, 0, 0}, std::vector<Rect>{{0, 0, 1, 1}});
    ASSERT_EQ(r.kind, Kind::Replaced);
    EXPECT_EQ(decoded(r.stream), (base::ByteVec{0, 0, 0, 0, 0, 0, 0, 0, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}));
}

TEST(ImagePixels, StencilMasksPaintNothingUnderTheAreas) {
    cos::Document doc = doc_with();
    const auto first_byte = [&](const std::string& decode) {
        const ImageRedactionResult r = redact_image_pixels(
            doc, image("/Width 8 /Height 1 /ImageMask true " + decode, {0x0F}), {8, 0, 0, 1, 0, 0},
            std::vector<Rect>{{0, 0, 2, 1}});
        EXPECT_EQ(r.kind, Kind::Replaced);
        return decoded(r.stream).at(0);
    };
    EXPECT_EQ(first_byte(""), 0xCF);
    EXPECT_EQ(first_byte("/Decode [0 1]"), 0xCF);
    EXPECT_EQ(first_byte("/Decode [1 0]"), 0x0F);
    EXPECT_EQ(first_byte("/Decode [1.0 0]"), 0x0F);
}

TEST(ImagePixels, FiltersAndLengths) {
    cos::Document doc = doc_with();
    // ASCII85 of 4 bytes FF, then Flate of that text: the chain [/A85 /Fl] reversed.
    const std::string a85 = "s8W-!~>";
    cos::Stream flate_of_a85 = cos::Stream::new_flate({}, base::as_bytes(a85));
    cos::Dictionary dict = image("/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", {}).dict;
    dict.set("Filter", cos::Object::array({cos::Object::name("Fl"), cos::Object::name("A85")}));
    dict.set("DecodeParms", cos::Object::array({cos::Object::null(), cos::Object::null()}));
    const cos::Stream chained = cos::Stream::windowed(dict, flate_of_a85.data, flate_of_a85.start, flate_of_a85.end);
    const ImageRedactionResult r = redact_image_pixels(doc, chained, {2, 0, 0, 2, 0, 0}, std::vector<Rect>{{0, 0, 1, 1}});
    ASSERT_EQ(r.kind, Kind::Replaced);
    EXPECT_EQ(r.stream.dict.get_name("Filter"), "FlateDecode");
    EXPECT_FALSE(r.stream.dict.contains_key("DecodeParms"));
    EXPECT_EQ(decoded(r.stream), (base::ByteVec{0xFF, 0xFF, 0x00, 0xFF}));
    // Data longer than the rows is cut to them.
    const ImageRedactionResult longer = redact_image_pixels(
        doc, image("/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", base::ByteVec(5, 9)),
        {2, 0, 0, 1, 0, 0}, std::vector<Rect>{{0, 0, 1, 1}});
    EXPECT_EQ(decoded(longer.stream), (base::ByteVec{0, 9}));
}

TEST(ImagePixels, TheLargestImageIsTwoToTheTwentySix) {
    cos::Document doc = doc_with();
    const std::uint64_t side = 8192;  // 8192 x 8192 = 2^26
    const base::ByteVec zeros(side * side / 8, 0);
    const cos::Stream flate = cos::Stream::new_flate({}, base::ByteView(zeros));
    for (const auto& [height, kind] : {std::pair{side, Kind::Replaced}, std::pair{side + 1, Kind::Refused}}) {
        cos::Dictionary dict = image("/Width 8192 /ImageMask true", {}).dict;
        dict.set("Height", cos::Object::from_i64(static_cast<std::int64_t>(height)));
        dict.set("Filter", cos::Object::name("FlateDecode"));
        base::ByteVec data = zeros;
        data.resize(side * height / 8, 0);
        const cos::Stream s = cos::Stream::new_flate(dict, base::ByteView(data));
        EXPECT_EQ(redact_image_pixels(doc, s, {1, 0, 0, 1, 0, 0}, std::vector<Rect>{{0, 0, 0.001, 0.001}}).kind, kind);
    }
}

TEST(ImagePixels, SoftAndStencilMasksAreRedactedWithTheImage) {
    cos::Document doc = doc_with({{"<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray "
                                   "/BitsPerComponent 8 >>",
                                   std::string("\xFF\xFF")},
                                  {"<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray "
                                   "/BitsPerComponent 8 /Filter /DCTDecode >>",
                                   std::string("\xFF\xFF")}});
    const cos::Stream with_mask = rgb(2, 1, "/SMask 4 0 R /Metadata 9 0 R /Alternates []");
    const ImageRedactionResult r = redact_image_pixels(doc, with_mask, {2, 0, 0, 1, 0, 0}, std::vector<Rect>{{0, 0, 1, 1}});
    ASSERT_EQ(r.kind, Kind::Replaced);
    EXPECT_FALSE(r.stream.dict.contains_key("Metadata"));
    EXPECT_FALSE(r.stream.dict.contains_key("Alternates"));
    ASSERT_EQ(r.masks.size(), 1u);
    EXPECT_EQ(r.masks[0].first, "SMask");
    EXPECT_EQ(decoded(r.masks[0].second), (base::ByteVec{0x00, 0xFF}));
    // A mask that can't be redacted refuses the image.
    EXPECT_EQ(redact_image_pixels(doc, rgb(2, 1, "/SMask 5 0 R"), {2, 0, 0, 1, 0, 0}, std::vector<Rect>{{0, 0, 1, 1}}).kind,
              Kind::Refused);
    // A colour-key Mask array is no mask image.
    EXPECT_EQ(redact_image_pixels(doc, rgb(2, 1, "/Mask [0 0 0 0 0 0]"), {2, 0, 0, 1, 0, 0},
                                  std::vector<Rect>{{0, 0, 1, 1}})
                  .masks.size(),
              0u);
}

}  // namespace
}  // namespace zantorel::redact
