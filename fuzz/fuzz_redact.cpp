// links: zt_redact
// Rewrites arbitrary page content under areas taken from the input's first bytes,
// in a document with a font, an image, a form, a soft mask and a Type 3 font to draw. Whatever the content,
// a readable rewrite leaves nothing under the areas for a count to find, a second
// rewrite of its output removes no glyph, and a run without areas changes no piece
// unless an operation lies across the two pieces.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/redact/interp.hpp"

using namespace zantorel;

namespace {

cos::Dictionary resources(cos::Document& doc) {
    cos::Dictionary font;
    font.set("Type", cos::Object::name("Font"));
    font.set("Subtype", cos::Object::name("Type1"));
    font.set("BaseFont", cos::Object::name("Helvetica"));
    cos::Dictionary image;
    image.set("Subtype", cos::Object::name("Image"));
    image.set("Width", cos::Object::from_i64(4));
    image.set("Height", cos::Object::from_i64(4));
    image.set("ColorSpace", cos::Object::name("DeviceGray"));
    image.set("BitsPerComponent", cos::Object::from_i64(8));
    cos::Dictionary form;
    form.set("Subtype", cos::Object::name("Form"));
    form.set("BBox", cos::Object::array({cos::Object::from_i64(0), cos::Object::from_i64(0), cos::Object::from_i64(100),
                                         cos::Object::from_i64(100)}));
    const auto font_id = doc.add_dictionary(font);
    const auto image_id = doc.add_object(cos::Object::stream(cos::Stream::make(image, base::ByteVec(16, 0x80))));
    cos::Dictionary fonts;
    fonts.set("F1", cos::Object::reference(*font_id));
    cos::Dictionary form_resources;
    form_resources.set("Font", cos::Object::from_dictionary(fonts));
    form.set("Resources", cos::Object::from_dictionary(form_resources));
    const auto form_id = doc.add_object(cos::Object::stream(
        cos::Stream::make(form, std::string_view("BT /F1 10 Tf 5 5 Td (form text) Tj ET 0 0 50 50 re f"))));
    cos::Dictionary xobjects;
    xobjects.set("Im", cos::Object::reference(*image_id));
    xobjects.set("Fm", cos::Object::reference(*form_id));
    // A graphics state whose soft mask's group is the form, and a Type 3 font whose
    // glyphs a and b show text with F1.
    cos::Dictionary mask;
    mask.set("S", cos::Object::name("Luminosity"));
    mask.set("G", cos::Object::reference(*form_id));
    cos::Dictionary state;
    state.set("SMask", cos::Object::from_dictionary(mask));
    cos::Dictionary states;
    states.set("GS", cos::Object::from_dictionary(state));
    cos::Dictionary procs;
    for (const char* glyph : {"a", "b"}) {
        const std::string proc = std::string("500 0 d0 BT /F1 100 Tf (") + glyph + " glyph text) Tj ET";
        const auto id = doc.add_object(cos::Object::stream(cos::Stream::make(cos::Dictionary(), std::string_view(proc))));
        procs.set(glyph, cos::Object::reference(*id));
    }
    cos::Dictionary type3;
    type3.set("Type", cos::Object::name("Font"));
    type3.set("Subtype", cos::Object::name("Type3"));
    type3.set("FontMatrix", cos::Object::array({cos::Object::real(0.001), cos::Object::from_i64(0),
                                                cos::Object::from_i64(0), cos::Object::real(0.001),
                                                cos::Object::from_i64(0), cos::Object::from_i64(0)}));
    type3.set("CharProcs", cos::Object::from_dictionary(procs));
    cos::Dictionary encoding;
    encoding.set("Differences",
                 cos::Object::array({cos::Object::from_i64(97), cos::Object::name("a"), cos::Object::name("b")}));
    type3.set("Encoding", cos::Object::from_dictionary(encoding));
    type3.set("FirstChar", cos::Object::from_i64(97));
    type3.set("LastChar", cos::Object::from_i64(98));
    type3.set("Widths", cos::Object::array({cos::Object::from_i64(500), cos::Object::from_i64(500)}));
    type3.set("Resources", cos::Object::from_dictionary(form_resources));
    cos::Dictionary page_fonts = fonts;
    page_fonts.set("T3", cos::Object::reference(*doc.add_dictionary(type3)));
    cos::Dictionary out;
    out.set("Font", cos::Object::from_dictionary(page_fonts));
    out.set("XObject", cos::Object::from_dictionary(xobjects));
    out.set("ExtGState", cos::Object::from_dictionary(states));
    return out;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_redact: %s\n", what);
    std::abort();
}

geom::Rect area_of(const std::uint8_t* bytes) {
    return geom::Rect::from_corners(bytes[0] * 2.5, bytes[1] * 3.2, bytes[2] * 2.5, bytes[3] * 3.2);
}

redact::ContentRewrite run(cos::Document& doc, const std::vector<base::ByteVec>& pieces,
                           const cos::Dictionary& res, const std::vector<geom::Rect>& areas, bool count_only,
                           redact::RedactionSummary& summary) {
    redact::Interpreter interpreter(areas, count_only, summary);
    return interpreter.rewrite(doc, pieces, res, geom::Matrix::identity());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) return 0;
    std::vector<geom::Rect> areas{area_of(data), area_of(data + 4)};
    const std::size_t split = data[8] % 4 == 0 ? 0 : (size - 9) / 2;
    const base::ByteView content(data + 9, size - 9);
    std::vector<base::ByteVec> pieces{base::ByteVec(content.begin(), content.begin() + split),
                                      base::ByteVec(content.begin() + split, content.end())};
    cos::Document doc = cos::Document::create();
    const cos::Dictionary res = resources(doc);

    redact::RedactionSummary none;
    const redact::ContentRewrite untouched = run(doc, pieces, res, {}, false, none);
    // An operation split between the two pieces moves into the later one even then.
    if (!untouched.unreadable && split == 0)
        for (const auto& piece : untouched.pieces)
            if (piece) fail("a run without areas changed a piece");

    redact::RedactionSummary summary;
    const redact::ContentRewrite first = run(doc, pieces, res, areas, false, summary);
    if (first.unreadable || first.vertical_text) return 0;
    std::vector<base::ByteVec> rewritten;
    for (std::size_t i = 0; i < pieces.size(); ++i) rewritten.push_back(first.pieces[i] ? *first.pieces[i] : pieces[i]);
    const cos::Dictionary after = redact::resources_after_rewrite(doc, res, first, rewritten);

    redact::RedactionSummary scratch;
    const redact::ContentRewrite counted = run(doc, rewritten, after, areas, true, scratch);
    if (!counted.unreadable && counted.hits != 0) fail("a count after the rewrite found something");
    redact::RedactionSummary second;
    const redact::ContentRewrite again = run(doc, rewritten, after, areas, false, second);
    if (!again.unreadable && second.glyphs_removed != 0) fail("a second rewrite removed glyphs");
    return 0;
}
