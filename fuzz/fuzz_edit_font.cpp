// links: zt_fonts zt_cos
// Preparing an embedded program for shaping: the input is the FontFile2 program of
// a simple WinAnsi TrueType font; a program without a Unicode map gets a new cmap.
#include <cstddef>
#include <cstdint>

#include "zantorel/cos/document.hpp"
#include "zantorel/fonts/pdf_font.hpp"

using namespace zantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto doc = cos::Document::create();
    auto id = doc.add_object(cos::Object::stream(cos::Stream::make(cos::Dictionary{}, base::ByteView(data, size))));
    if (!id) return 0;
    cos::Dictionary descriptor;
    descriptor.set("FontFile2", cos::Object::reference(*id));
    cos::Dictionary font;
    font.set("Subtype", cos::Object::name("TrueType"));
    font.set("Encoding", cos::Object::name("WinAnsiEncoding"));
    font.set("FontDescriptor", cos::Object::from_dictionary(std::move(descriptor)));
    if (auto program = fonts::load_font_for_editing(doc, font)) (void)fonts::sfnt_table_checksum(*program);
    return 0;
}
