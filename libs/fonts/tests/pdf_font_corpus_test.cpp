// Decoding the text strings of real PDF pages and comparing the characters with
// pdftotext's output for the same page (as multisets of letters and digits, so that
// layout and word order do not matter).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/fonts/pdf_font.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zantorel::fonts {
namespace {

using cos::Dictionary;
using cos::Document;
using cos::Object;

// The page dictionaries in order, with Resources inherited.
void collect_pages(const Document& doc, const Object& node, const Object* inherited, std::set<std::uint32_t>& seen,
                   std::vector<std::pair<Dictionary, Dictionary>>& out) {
    if (auto id = node.as_reference(); id && !seen.insert(id->number).second) return;
    auto resolved = doc.resolve(node);
    const Dictionary* dict = resolved->as_dictionary();
    if (!dict) return;
    const Object* resources = dict->get("Resources") ? dict->get("Resources") : inherited;
    if (const cos::Object* kids = dict->get("Kids")) {
        auto array = doc.resolve(*kids);
        if (array->as_array())
            for (const auto& kid : *array->as_array()) collect_pages(doc, kid, resources, seen, out);
        return;
    }
    Dictionary res = resources ? doc.resolved_dictionary(*resources).value_or(Dictionary{}) : Dictionary{};
    out.emplace_back(*dict, res);
}

class TextCollector {
public:
    explicit TextCollector(const Document& doc) : doc_(doc) {}

    void run(base::ByteView content, const Dictionary& resources, int depth) {
        std::optional<Dictionary> fonts;
        if (const Object* f = resources.get("Font")) fonts = doc_.resolved_dictionary(*f);
        std::map<std::string, PdfFont> cache;
        std::string current;
        std::vector<Object> operands;
        cos::Lexer lexer(content);
        while (true) {
            lexer.skip_whitespace_and_comments();
            auto b = lexer.peek();
            if (!b) break;
            if ((*b >= '0' && *b <= '9') || *b == '+' || *b == '-' || *b == '.' || *b == '(' || *b == '<' ||
                *b == '[' || *b == '/') {
                std::size_t at = lexer.pos();
                auto object = lexer.read_object();
                if (object) operands.push_back(std::move(*object));
                else lexer.set_pos(at + 1);
                continue;
            }
            std::string op(lexer.read_token());
            if (op.empty()) {
                lexer.set_pos(lexer.pos() + 1);
                operands.clear();
                continue;
            }
            if (op == "BI") {
                // Pass over the inline image data up to EI.
                auto data = base::as_chars(lexer.data());
                auto end = data.find("EI", lexer.pos());
                lexer.set_pos(end == std::string_view::npos ? data.size() : end + 2);
            } else if (op == "Tf" && !operands.empty() && operands[0].as_name()) {
                current = std::string(*operands[0].as_name());
            } else if ((op == "Tj" || op == "'" || op == "\"" || op == "TJ") && !operands.empty()) {
                auto& font = font_for(cache, fonts, current);
                if (const cos::PdfString* s = operands.back().as_string()) text += font.decode_text(s->view());
                if (const cos::Array* a = operands.back().as_array())
                    for (const auto& e : *a)
                        if (const cos::PdfString* s = e.as_string()) text += font.decode_text(s->view());
                text += '\n';
            } else if (op == "Do" && !operands.empty() && depth < 4) {
                draw_form(resources, operands[0], depth);
            }
            operands.clear();
        }
    }

    std::string text;
    std::vector<PdfFont> fonts_used;

private:
    const PdfFont& font_for(std::map<std::string, PdfFont>& cache, const std::optional<Dictionary>& fonts,
                            const std::string& name) {
        auto it = cache.find(name);
        if (it != cache.end()) return it->second;
        std::optional<Dictionary> dict;
        if (fonts)
            if (const Object* v = fonts->get(name)) dict = doc_.resolved_dictionary(*v);
        auto& font = cache.emplace(name, dict ? PdfFont::load(doc_, *dict) : PdfFont::helvetica()).first->second;
        fonts_used.push_back(font);
        return font;
    }

    void draw_form(const Dictionary& resources, const Object& name, int depth) {
        auto n = name.as_name();
        const Object* xobjects = resources.get("XObject");
        if (!n || !xobjects) return;
        auto dict = doc_.resolved_dictionary(*xobjects);
        const Object* entry = dict ? dict->get(*n) : nullptr;
        if (!entry) return;
        auto form = doc_.resolve(*entry);
        const cos::Stream* stream = form->as_stream();
        if (!stream || stream->dict.get_name("Subtype") != std::optional<std::string_view>("Form")) return;
        auto data = stream->decoded_data();
        if (!data) return;
        const Object* own = stream->dict.get("Resources");
        auto own_resources = own ? doc_.resolved_dictionary(*own) : std::nullopt;
        run(*data, own_resources ? *own_resources : resources, depth + 1);
    }

    const Document& doc_;
};

// Every character the font can encode: those of its reverse map and of its runs.
std::u32string encodable_text(const PdfFont& font) {
    std::u32string text;
    for (const auto& [ch, code] : font.reverse) text.push_back(ch);
    for (const auto& run : font.unicode.runs) {
        for (std::uint64_t code = run.first_code; code <= run.last_code && code < run.first_code + 256ull; ++code) {
            auto t = run.text_of(std::uint32_t(code));
            if (t.size() == 1 && font.code_draws_char(std::uint32_t(code), t[0])) text.push_back(t[0]);
        }
    }
    return text;
}

std::pair<std::string, std::vector<PdfFont>> page_text(const Document& doc, const Dictionary& page,
                                                       const Dictionary& resources) {
    base::ByteVec content;
    if (const Object* c = page.get("Contents")) {
        auto value = doc.resolve(*c);
        std::vector<cos::ObjectRef> streams;
        if (value->as_array())
            for (const auto& e : *value->as_array()) streams.push_back(doc.resolve(e));
        else
            streams.push_back(value);
        for (const auto& s : streams)
            if (s->as_stream())
                if (auto data = s->as_stream()->decoded_data()) {
                    content.insert(content.end(), data->begin(), data->end());
                    content.push_back('\n');
                }
    }
    TextCollector collector(doc);
    collector.run(content, resources, 0);
    return {collector.text, collector.fonts_used};
}

// Letters and digits with the compatibility ligatures spelt out.
std::map<char32_t, int> character_bag(std::string_view utf8) {
    std::map<char32_t, int> bag;
    for (char32_t ch : utf8_to_utf32(utf8)) {
        std::u32string expanded(1, ch);
        switch (ch) {
            case 0xFB00: expanded = U"ff"; break;
            case 0xFB01: expanded = U"fi"; break;
            case 0xFB02: expanded = U"fl"; break;
            case 0xFB03: expanded = U"ffi"; break;
            case 0xFB04: expanded = U"ffl"; break;
            default: break;
        }
        for (char32_t c : expanded) {
            // ASCII letters and digits, and beyond Latin-1 everything but punctuation,
            // symbols, private use and U+FFFD.
            bool punctuation = c < 0xC0 || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c < 0x2C00) ||
                               (c >= 0x3000 && c < 0x3040) || (c >= 0xE000 && c < 0xF900) ||
                               (c >= 0xFE30 && c < 0xFE70) || (c >= 0xFF00 && c < 0xFF10) ||
                               (c >= 0xFF1A && c < 0xFF21) || c == 0xFFFD;
            bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || !punctuation;
            if (keep) ++bag[c];
        }
    }
    return bag;
}

std::optional<std::string> pdftotext(const std::string& path, int page) {
    std::string cmd = "pdftotext -q -enc UTF-8 -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                      path + "' - 2>/dev/null";
    return zantorel::testing::tool_output(cmd);
}

TEST(PageFontCorpus, DecodedTextAgreesWithPdftotext) {
    struct Sample {
        const char* path;
        int page;
    };
    const std::string root = "/usr/share/doc/texlive-doc/latex/";
    const Sample samples[] = {
        {"anysize/anysize.pdf", 1},                                          // pdfTeX, Type 1
        {"metalogo/metalogo.pdf", 1},                                        // XeTeX, CID TrueType and CFF
        {"polyglossia/example-korean.pdf", 1},                               // CID TrueType, Hangul
        {"polyglossia/example-chinese.pdf", 1},                              // CID CFF, Han
        {"pgf-periodictable/manualfiles/pgfPTcolorSchemes_html_save.pdf", 1},  // TrueType, WinAnsi
        {"hvfloat/inner2s1c.pdf", 1},                                        // CID TrueType, Identity-H
        {"pgfplots/pgfplotstodo.pdf", 1},                                    // CID CFF (LuaTeX)
        {"seminar/semsamp1.pdf", 1},                                         // Ghostscript
        {"xcolor/xcolor2.pdf", 1},                                           // Ghostscript
        {"esk/esk.pdf", 2},                                                  // Ghostscript
    };
    int checked = 0;
    for (const auto& sample : samples) {
        const std::string path = root + sample.path;
        auto bytes = base::read_file(path);
        if (!bytes) continue;
        auto reference = pdftotext(path, sample.page);
        if (!reference) continue;
        auto doc = Document::load(base::SharedBytes(std::move(*bytes)), std::nullopt, cos::kReadOnlyDecodeLimit);
        ASSERT_TRUE(doc.has_value()) << path;
        std::vector<std::pair<Dictionary, Dictionary>> pages;
        std::set<std::uint32_t> seen;
        const Object* root_ref = doc->trailer().get("Root");
        ASSERT_NE(root_ref, nullptr);
        auto catalog = doc->resolve(*root_ref);
        ASSERT_TRUE(catalog->as_dictionary() && catalog->as_dictionary()->get("Pages")) << path;
        collect_pages(*doc, *catalog->as_dictionary()->get("Pages"), nullptr, seen, pages);
        ASSERT_GE(pages.size(), std::size_t(sample.page)) << path;
        const auto& [page, resources] = pages[sample.page - 1];
        const auto [ours, fonts] = page_text(*doc, page, resources);
        std::size_t most = 0;
        for (const auto& font : fonts) {
            // Decode, encode, decode gives back every character the font can encode,
            // ligatures as their letters.
            const std::u32string all = encodable_text(font);
            most = std::max(most, all.size());
            auto encoded = font.encode_text(std::u32string_view(all));
            ASSERT_TRUE(encoded.has_value()) << path << " " << font.name;
            EXPECT_EQ(font.decode_text_u32(*encoded), ligatures_as_letters(all)) << path << " " << font.name;
        }
        EXPECT_GT(most, 20u) << path;

        auto a = character_bag(ours), b = character_bag(*reference);
        int common = 0, total_ours = 0, total_ref = 0;
        for (const auto& [c, n] : a) total_ours += n, common += std::min(n, b.count(c) ? b.at(c) : 0);
        for (const auto& [c, n] : b) total_ref += n;
        ASSERT_GT(total_ref, 100) << path;
        EXPECT_GE(common, total_ref * 97 / 100) << path << "\nours:\n" << ours << "\npdftotext:\n" << *reference;
        EXPECT_GE(common, total_ours * 97 / 100) << path;
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no sample PDF or no pdftotext";
}

// The text with the compatibility ligatures spelt out.
std::string spelt_out(std::string_view utf8) {
    std::u32string out;
    for (char32_t ch : utf8_to_utf32(utf8)) {
        switch (ch) {
            case 0xFB00: out += U"ff"; break;
            case 0xFB01: out += U"fi"; break;
            case 0xFB02: out += U"fl"; break;
            case 0xFB03: out += U"ffi"; break;
            case 0xFB04: out += U"ffl"; break;
            default: out.push_back(ch);
        }
    }
    return utf32_to_utf8(out);
}

std::size_t occurrences(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(PageFontCorpus, EmbeddedProgramsWithoutEncodingReadTheirOwn) {
    // The Type 1C fonts of these pages name no encoding and have no ToUnicode: their
    // codes mean what the programs' own encodings say (the ligatures, curly quotes,
    // dashes and bullets of TeX's fonts), not what StandardEncoding says.
    const std::string path = "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf";
    auto bytes = base::read_file(path);
    ASSERT_TRUE(bytes) << path;
    auto doc = Document::load(base::SharedBytes(std::move(*bytes)), std::nullopt, cos::kReadOnlyDecodeLimit);
    ASSERT_TRUE(doc.has_value()) << path;
    std::vector<std::pair<Dictionary, Dictionary>> pages;
    std::set<std::uint32_t> seen;
    auto catalog = doc->resolve(*doc->trailer().get("Root"));
    collect_pages(*doc, *catalog->as_dictionary()->get("Pages"), nullptr, seen, pages);
    ASSERT_GE(pages.size(), 3u);
    for (int page = 1; page <= 3; ++page) {
        const auto reference = pdftotext(path, page);
        ASSERT_TRUE(reference) << "pdftotext";
        // The page's strings are read without the spaces between them, so a ligature's
        // letters may meet across two strings: ours holds at least pdftotext's.
        const std::string ours = page_text(*doc, pages[page - 1].first, pages[page - 1].second).first;
        const std::string theirs = spelt_out(*reference);
        const std::pair<const char*, const char*> signs[] = {{"\u201C", "\u201C"}, {"\u201D", "\u201D"},
                                                              {"\u2013", "\u2013"}, {"\u2022", "\u2022"},
                                                              {"\\", "\\"}};
        for (const auto& [own, their] : signs)
            EXPECT_EQ(occurrences(ours, own), occurrences(theirs, their)) << "page " << page << ": " << their;
        for (const char* letters : {"fi", "fl"})
            EXPECT_GE(occurrences(ours, letters), occurrences(theirs, letters)) << "page " << page << ": " << letters;
        EXPECT_GT(occurrences(theirs, "fi"), 0u) << "page " << page;
        EXPECT_EQ(occurrences(ours, "\uFB01") + occurrences(ours, "\uFB02"), 0u) << "page " << page;
        EXPECT_GT(occurrences(ours, "\u201C"), 0u) << "page " << page;
    }
}

}  // namespace
}  // namespace zantorel::fonts
