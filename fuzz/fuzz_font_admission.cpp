// links: zt_fonts zt_cos
// Font files from anywhere: admission, names, coverage, glyph outlines, shaping
// and whole-font embedding must refuse or finish within their limits.
#include <cstddef>
#include <cstdint>

#include "zantorel/cos/document.hpp"
#include "zantorel/fonts/admission.hpp"
#include "zantorel/fonts/outlines.hpp"
#include "zantorel/fonts/shaping.hpp"
#include "zantorel/fonts/type0.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace zf = zantorel::fonts;
    zantorel::base::ByteView bytes(data, size);
    auto admitted = zf::admit_user_font(bytes);
    auto valid = zf::validate_embeddable_font(bytes);
    (void)zf::font_name_string(bytes, 1);
    (void)zf::font_covers(bytes, "Afi \xD8\xA8\xE0\xB8\x81");
    for (std::uint32_t glyph = 0; glyph < 4; ++glyph) (void)zf::glyph_outline(bytes, glyph, 0.5);
    zf::BuiltinFont builtin{"Fuzz", "Regular", {"Latn"}, {zantorel::base::SharedBytes::copy_of(bytes)}};
    (void)zf::builtin_char_outline(builtin, U'A');
    if (valid) {
        (void)zf::shape_text_row(bytes, "Afi \xD7\x90\xD7\x91 \xD8\xA8\xD8\xAA \xE0\xB8\x81\xE0\xB8\xB3");
        auto doc = zantorel::cos::Document::create();
        zantorel::cos::Dictionary fonts;
        (void)zf::embed_full_font(doc, fonts, bytes, "Fuzz Family");
    }
    (void)admitted;
    return 0;
}
