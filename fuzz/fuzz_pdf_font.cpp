// links: zt_fonts zt_cos
// Page-font loading: the input is a font dictionary in PDF syntax, optionally
// followed by "%%" and stream data that becomes object 1 (usable as an embedded
// CMap or ToUnicode stream through "1 0 R"). Loads the font, then splits, measures,
// decodes and re-encodes the input bytes with it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/fonts/pdf_font.hpp"

using namespace zantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view dict_text = input, stream_text;
    if (auto cut = input.find("%%"); cut != std::string_view::npos) {
        dict_text = input.substr(0, cut);
        stream_text = input.substr(cut + 2);
    }
    cos::Lexer lexer(dict_text);
    auto object = lexer.read_object();
    if (!object || !object->as_dictionary()) return 0;

    auto doc = cos::Document::create();
    (void)doc.add_object(cos::Object::stream(cos::Stream::make(cos::Dictionary{}, stream_text)));
    const auto font = fonts::PdfFont::load(doc, *object->as_dictionary());
    const base::ByteView bytes(data, size < 512 ? size : 512);
    for (const auto& code : font.split_codes(bytes)) {
        (void)font.code_width(code.code);
        (void)font.code_draws_char(code.code, U'A');
    }
    const std::u32string text = font.decode_text_u32(bytes);
    if (auto encoded = font.encode_text(std::u32string_view(text).substr(0, 64))) (void)font.decode_text(*encoded);
    return 0;
}
