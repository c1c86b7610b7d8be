// Pages for the text tests: one page drawing the given content with Helvetica as
// /F1, Times-Bold as /F2 and whatever further fonts are given, and the page's text
// operations walked.
#pragma once

#include <string>
#include <vector>

#include "edit_fixture.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/edit/text_runs.hpp"
#include "zantorel/edit/text_walk.hpp"

namespace zantorel::edit::testing {

inline constexpr const char* kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
inline constexpr const char* kTimesBold = "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold /Encoding /WinAnsiEncoding >>";

// A TrueType font resource with WinAnsiEncoding whose descriptor is object
// `descriptor`, and that descriptor with its program (FontFile2) in object `file`.
inline std::string truetype_font(const std::string& base_font, int descriptor) {
    return "<< /Type /Font /Subtype /TrueType /BaseFont /" + base_font + " /FirstChar 32 /LastChar 126 " +
           "/Encoding /WinAnsiEncoding /FontDescriptor " + std::to_string(descriptor) + " 0 R >>";
}
inline std::string truetype_descriptor(const std::string& name, int file) {
    return "<< /Type /FontDescriptor /FontName /" + name + " /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 " +
           "/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 " + std::to_string(file) + " 0 R >>";
}

// A one-page file: objects 1 catalog, 2 pages, 3 page, 4 and 5 the two fonts, then
// the content streams (6 on) and the extra objects. `fonts` is added inside the
// page's Font dictionary.
inline std::vector<Body> text_page(const std::vector<std::string>& streams, const std::string& fonts = "",
                                   std::vector<Body> extra = {}) {
    std::string contents;
    for (std::size_t i = 0; i < streams.size(); ++i) contents += std::to_string(6 + i) + " 0 R ";
    std::vector<Body> bodies{
        {"<< /Type /Catalog /Pages 2 0 R >>"},
        {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R /F2 5 0 R " + fonts +
         " >> >> /Contents [" + contents + "] >>"},
        {kHelvetica},
        {kTimesBold},
    };
    for (const std::string& s : streams) bodies.push_back({"<< >>", s});
    for (Body& b : extra) bodies.push_back(std::move(b));
    return bodies;
}

// The page's Font dictionary.
inline cos::Dictionary page_fonts(const cos::Document& doc) {
    const auto page = content::page_at(doc, 0);
    const cos::Object* resources = page ? page->dict.get("Resources") : nullptr;
    const auto res = resources ? doc.resolved_dictionary(*resources) : std::nullopt;
    const cos::Object* fonts = res ? res->get("Font") : nullptr;
    const auto dict = fonts ? doc.resolved_dictionary(*fonts) : std::nullopt;
    return dict ? *dict : cos::Dictionary();
}

struct Walked {
    cos::Document doc;
    std::vector<content::Operation> operations;
    std::vector<TextOperation> text;
    TextWalkRecord record;
};

// The text operations of one content stream drawn with the page's fonts.
inline Walked walk(std::string_view content, const std::string& fonts = "", std::vector<Body> extra = {},
                   bool actual_text = true) {
    Walked w{open_pdf(text_page({std::string(content)}, fonts, std::move(extra))), {}, {}, {}};
    w.operations = content::parse_content(content).operations;
    FontCache cache;
    w.text = walk_text_operations(w.doc, w.operations, page_fonts(w.doc), cache, w.record, nullptr, actual_text);
    return w;
}

inline std::vector<TextRun> runs_of(const cos::Document& doc) {
    auto runs = read_text_runs(doc, 0);
    EXPECT_TRUE(runs.has_value()) << (runs ? "" : runs.error().message());
    return runs ? std::move(*runs) : std::vector<TextRun>();
}

inline std::vector<std::string> run_texts(const std::vector<TextRun>& runs) {
    std::vector<std::string> out;
    for (const TextRun& r : runs) out.push_back(r.text);
    return out;
}

// The decoded data of the page's content streams after an edit.
inline std::vector<std::string> page_streams(const cos::Document& doc) {
    std::vector<std::string> out;
    const auto page = content::page_at(doc, 0);
    if (!page) return out;
    for (const ContentPiece& piece : page_content_pieces(doc, page->dict))
        out.emplace_back(piece.data.begin(), piece.data.end());
    return out;
}

}  // namespace zantorel::edit::testing
