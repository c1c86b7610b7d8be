// ztedit: the text runs (lines) and paragraphs of a page, replacing the text of a
// run, rewriting a paragraph with a new text and style, the previews of paragraph
// editing, the fonts a page offers for editing, loading a font file into a page,
// whether the page's fonts write vertically, the page's images with their hit test and
// the edits of one image, and flattening comments and form fields. Pages, lines and paragraphs count from
// 1. A change is made on the document read from FILE and saved as a full rewrite to
// OUT only when it succeeded; --check then reads OUT back and confirms the new text
// (and the font the note names) is there, read by pdftotext and every letter drawn by
// pdftoppm where mutool places it; after a rewrite, also that the rest of the page's text
// was not written over (pdftotext's word boxes and pdftoppm's pixels against FILE's),
// that pdftotext reads each of its words as before, where it was, and that the rows of a
// paragraph that stood centred stand on its axis still. A rewrite is refused,
// as the window refuses it, when by the program's own reading of the page it would lose,
// move, add or cover a glyph of other text.
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "args.hpp"
#include "outside_reading.hpp"
#include "zantorel/base/json.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/create/images.hpp"
#include "zantorel/edit/added_text.hpp"
#include "zantorel/edit/flatten.hpp"
#include "zantorel/edit/images.hpp"
#include "zantorel/edit/marked.hpp"
#include "zantorel/edit/kept_glyphs.hpp"
#include "zantorel/edit/paragraph_rewrite.hpp"
#include "zantorel/edit/paragraphs.hpp"
#include "zantorel/edit/text_runs.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/measured_cover.hpp"

namespace {

namespace edit = zantorel::edit;
namespace cos = zantorel::cos;
namespace base = zantorel::base;

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int usage() {
    std::fputs(
        "usage: ztedit runs FILE PAGE [--json]\n"
        "       ztedit replace FILE PAGE LINE TEXT OUT [--check]\n"
        "       ztedit paragraphs FILE PAGE [--json] [--deep]\n"
        "       ztedit rewrite FILE PAGE PARA TEXT OUT [STYLE...] [--check]\n"
        "       ztedit preview FILE PAGE PARA TEXT [STYLE...]\n"
        "       ztedit hide FILE PAGE PARA OUT\n"
        "       ztedit fonts FILE PAGE\n"
        "       ztedit load-font FILE PAGE FONTFILE OUT\n"
        "       ztedit vertical FILE PAGE\n"
        "       ztedit images FILE PAGE|all [--deep] [--json]\n"
        "       ztedit hit FILE PAGE X Y\n"
        "       ztedit image FILE PAGE N move X0,Y0,X1,Y1|rotate TURNS|flip h|v|replace PICTURE|delete OUT [--check]\n"
        "       ztedit flatten FILE comments|fields|both|fill-sign OUT\n"
        "       ztedit check FILE PAGE TEXT [--against ORIGINAL [PARA]]\n"
        "TEXT - keeps the paragraph's own text. STYLE: --size PT, --colour R,G,B, --spacing LINES,\n"
        "  --letter-spacing PT, --scale PERCENT, --move DX,DY, --width PT, --frame X0,Y0,X1,Y1,\n"
        "  --cover R,G,B (over invisible text; measured around it when not given),\n"
        "  --face NAME (Times-BoldItalic ...), --bold, --regular, --underline,\n"
        "  --align left|centre|right|justify, --font RESOURCE (a font of the page),\n"
        "  --range START:END[:size=PT,colour=R,G,B,spacing=PT,scale=PERCENT,font=RESOURCE,face=NAME,underline]\n"
        "  (byte offsets of the new text; repeatable)\n"
        "Images count from 1 in painting order; rotate turns clockwise by quarter turns. Flattening\n"
        "  fields builds the appearances the form lacks (all of them under NeedAppearances) first.\n",
        stderr);
    return kUsage;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "ztedit: %s\n", message.c_str());
    return kFailed;
}

// A word of the command line that is not what its place takes: why, then the usage.
int refuse(const std::string& why) {
    std::fprintf(stderr, "ztedit: %s\n", why.c_str());
    return usage();
}

using zantorel::tools::parse_numbers;
using zantorel::tools::parse_position;
using zantorel::tools::parse_value;

std::optional<cos::Document> open_pdf(const std::string& path) {
    auto bytes = base::read_file(path);
    if (!bytes) {
        fail(bytes.error());
        return std::nullopt;
    }
    auto doc = cos::Document::open(base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) {
        fail(path + ": " + doc.error().message());
        return std::nullopt;
    }
    return std::move(*doc);
}

std::string n(double x) { return edit::format_number(x); }

base::Json run_json(const edit::TextRun& run, std::size_t line) {
    base::Json out = base::Json::object();
    out["line"] = line;
    out["text"] = run.text;
    out["box"] = {run.bbox.x0, run.bbox.y0, run.bbox.x1, run.bbox.y1};
    out["baseline"] = run.baseline;
    out["origin_x"] = run.origin_x;
    out["size"] = run.size;
    out["font"] = run.base_font;
    out["resource"] = run.resource;
    out["colour"] = {run.color[0], run.color[1], run.color[2]};
    out["bold"] = run.bold;
    out["italic"] = run.italic;
    out["stream"] = run.source + 1;
    out["actual_text"] = run.actual_text;
    return out;
}

std::string run_line(const edit::TextRun& run, std::size_t line) {
    return "line " + std::to_string(line) + ": " + base::write_json(run.text) + " box " + n(run.bbox.x0) + " " +
           n(run.bbox.y0) + " " + n(run.bbox.x1) + " " + n(run.bbox.y1) + " size " + n(run.size) + " font " +
           run.base_font + " (/" + run.resource + ") stream " + std::to_string(run.source + 1);
}

int run_runs(const std::vector<std::string>& args) {
    if (args.size() < 3 || args.size() > 4 || (args.size() == 4 && args[3] != "--json")) return usage();
    const auto page = parse_position(args[2]);
    if (!page) return refuse("pages count from 1: " + args[2]);
    auto doc = open_pdf(args[1]);
    if (!doc) return kFailed;
    auto runs = edit::read_text_runs(*doc, *page);
    if (!runs) return fail(runs.error().message());
    if (args.size() == 4) {
        base::Json list = base::Json::array();
        for (std::size_t i = 0; i < runs->size(); ++i) list.push_back(run_json((*runs)[i], i + 1));
        std::puts(base::write_json(list).c_str());
        return 0;
    }
    for (std::size_t i = 0; i < runs->size(); ++i) std::puts(run_line((*runs)[i], i + 1).c_str());
    return 0;
}

// The replacement text as the page shows it: line breaks read as spaces.
std::string shown(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// The text with each stretch of dot leaders (four dots or more, spaced or not) read as one
// mark: a contents entry's leaders are filled to its page number however many dots the
// new text gave them.
std::string leaders_as_one(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i, dots = 0;
        while (end < text.size() && (text[end] == '.' || text[end] == ' ')) dots += text[end++] == '.';
        if (dots >= 4) {
            out += " ... ";
            i = end;
        } else {
            out.append(text.substr(i, std::max(end, i + 1) - i));
            i = std::max(end, i + 1);
        }
    }
    return out;
}

// Whether the saved page shows the new text and holds the font the note names.
std::optional<std::string> confirm(const cos::Document& doc, std::uint64_t page, const std::string& text,
                                   const std::optional<std::string>& note) {
    auto runs = edit::read_text_runs(doc, page);
    if (!runs) return runs.error().message();
    const bool blank = text.find_first_not_of(" \t") == std::string::npos;
    const std::string led = leaders_as_one(text);
    const bool found = std::ranges::any_of(*runs, [&](const edit::TextRun& r) {
        return r.text == text || (led != text && leaders_as_one(r.text) == led);
    });
    if (!blank && !found) return "no line of the page reads " + base::write_json(text);
    if (!note) return std::nullopt;
    const auto entry = zantorel::content::page_at(doc, page);
    const cos::Object* resources = entry ? entry->dict.get("Resources") : nullptr;
    const auto res = resources ? doc.resolved_dictionary(*resources) : std::nullopt;
    const cos::Object* fonts = res ? res->get("Font") : nullptr;
    const auto dict = fonts ? doc.resolved_dictionary(*fonts) : std::nullopt;
    const bool has_font = dict && std::ranges::any_of(*dict, [](const cos::DictEntry& e) {
        return e.first.starts_with("ZTEd") || e.first.starts_with("ZTJp") || e.first.starts_with("ZTHe") ||
               e.first.starts_with("ZTFull");
    });
    if (!has_font) return "the page has no font " + *note;
    return std::nullopt;
}

int run_replace(const std::vector<std::string>& args) {
    const bool check = args.size() == 7 && args[6] == "--check";
    if (args.size() != 6 && !check) return usage();
    const auto page = parse_position(args[2]);
    const auto line = parse_position(args[3]);
    if (!page || !line) return refuse("pages and lines count from 1");
    auto doc = open_pdf(args[1]);
    if (!doc) return kFailed;
    auto note = edit::replace_run_text(*doc, *page, *line, args[4]);
    if (!note) return fail(note.error().message());
    auto bytes = cos::write_full(*doc, cos::SaveOptions::defaults());
    if (!bytes) return fail(args[5] + ": " + bytes.error().message());
    if (auto written = base::write_file_atomic(args[5], *bytes); !written) return fail(written.error());
    const std::string font = *note ? "font " + **note : "in its own font";
    std::printf("page %llu line %llu replaced, %s\n", static_cast<unsigned long long>(*page + 1),
                static_cast<unsigned long long>(*line + 1), font.c_str());
    if (!check) return 0;
    auto reread = open_pdf(args[5]);
    if (!reread) return kFailed;
    if (auto problem = confirm(*reread, *page, shown(args[4]), *note)) return fail("check: " + *problem);
    if (auto problem = zantorel::tools::outside_reading_problem(args[5], *page + 1, shown(args[4])))
        return fail("check: " + *problem);
    std::puts("check: ok");
    return 0;
}

int run_vertical(const std::vector<std::string>& args) {
    if (args.size() != 3) return usage();
    const auto page = parse_position(args[2]);
    if (!page) return refuse("pages count from 1: " + args[2]);
    auto doc = open_pdf(args[1]);
    if (!doc) return kFailed;
    const auto entry = zantorel::content::page_at(*doc, *page);
    if (!entry) return fail("page " + args[2] + " does not exist");
    const cos::Object* resources = entry->dict.get("Resources");
    const auto res = resources ? doc->resolved_dictionary(*resources) : std::nullopt;
    const cos::Object* fonts = res ? res->get("Font") : nullptr;
    const auto dict = fonts ? doc->resolved_dictionary(*fonts) : std::nullopt;
    if (!dict || dict->empty()) return std::puts("no fonts"), 0;
    for (const auto& [name, value] : *dict) {
        const auto font = doc->resolved_dictionary(value);
        if (!font) {
            std::printf("/%s: not a font dictionary\n", name.c_str());
            continue;
        }
        const std::string base_font(font->get_name("BaseFont").value_or("(no name)"));
        auto vertical = edit::font_is_vertical(*doc, *font);
        std::printf("/%s %s: %s\n", name.c_str(), base_font.c_str(),
                    vertical ? (*vertical ? "vertical" : "horizontal") : vertical.error().message().c_str());
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Paragraphs

base::Json rect_json(const zantorel::geom::Rect& r) { return {r.x0, r.y0, r.x1, r.y1}; }

base::Json paragraph_json(const edit::Paragraph& p, std::size_t number) {
    base::Json out = base::Json::object();
    out["paragraph"] = number;
    out["text"] = p.text;
    out["raw_text"] = p.raw_text;
    out["box"] = rect_json(p.bbox);
    base::Json rows = base::Json::array();
    for (const auto& row : p.rows) {
        base::Json lines = base::Json::array();
        for (std::size_t run : row) lines.push_back(run + 1);
        rows.push_back(std::move(lines));
    }
    out["rows"] = std::move(rows);
    out["font"] = p.base_font;
    out["size"] = p.size;
    out["colour"] = {p.color[0], p.color[1], p.color[2]};
    out["bold"] = p.bold;
    out["italic"] = p.italic;
    out["angle"] = p.angle;
    out["invisible"] = p.invisible;
    out["editable"] = p.editable;
    if (p.frame) out["frame"] = rect_json(*p.frame);
    return out;
}

std::string paragraph_line(const edit::Paragraph& p, std::size_t number) {
    return "paragraph " + std::to_string(number) + ": " + base::write_json(p.text) + " box " + n(p.bbox.x0) + " " +
           n(p.bbox.y0) + " " + n(p.bbox.x1) + " " + n(p.bbox.y1) + " rows " + std::to_string(p.rows.size()) +
           " size " + n(p.size) + " font " + p.base_font + (p.invisible ? " invisible" : "") +
           (p.editable ? "" : " not editable");
}

int run_paragraphs(const std::vector<std::string>& args) {
    if (args.size() < 3) return usage();
    bool json = false, deep = false;
    for (std::size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--json") json = true;
        else if (args[i] == "--deep") deep = true;
        else return usage();
    }
    const auto page = parse_position(args[2]);
    if (!page) return refuse("pages count from 1: " + args[2]);
    auto doc = open_pdf(args[1]);
    if (!doc) return kFailed;
    auto paragraphs = deep ? edit::deep_page_paragraphs(*doc, *page) : edit::page_paragraphs(*doc, *page);
    if (!paragraphs) return fail(paragraphs.error().message());
    if (json) {
        base::Json list = base::Json::array();
        for (std::size_t i = 0; i < paragraphs->size(); ++i) list.push_back(paragraph_json((*paragraphs)[i], i + 1));
        std::puts(base::write_json(list).c_str());
        return 0;
    }
    for (std::size_t i = 0; i < paragraphs->size(); ++i) std::puts(paragraph_line((*paragraphs)[i], i + 1).c_str());
    return 0;
}


// A style range: START:END (byte offsets of the new text) and, after a further
// colon, comma-separated settings size=PT, colour=R,G,B, spacing=PT, scale=PERCENT,
// font=RESOURCE, face=NAME and underline.
std::optional<edit::StyleRange> range_arg(const std::string& v) {
    const std::size_t first = v.find(':');
    if (first == std::string::npos) return std::nullopt;
    const std::size_t second = v.find(':', first + 1);
    const auto start = parse_value<std::size_t>(std::string_view(v).substr(0, first));
    const auto end = parse_value<std::size_t>(
        std::string_view(v).substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
    if (!start || !end) return std::nullopt;
    edit::StyleRange r;
    r.start = *start;
    r.end = *end;
    if (second == std::string::npos) return r;
    // The colour's own commas belong to it: a piece without "=" continues the last.
    std::vector<std::string> settings;
    for (std::string_view piece : base::split_at_any(std::string_view(v).substr(second + 1), ",")) {
        if (!settings.empty() && piece.find('=') == std::string_view::npos && piece != "underline")
            settings.back() += "," + std::string(piece);
        else
            settings.emplace_back(piece);
    }
    for (const std::string& setting : settings) {
        if (setting == "underline") {
            r.underline = true;
            continue;
        }
        const std::size_t eq = setting.find('=');
        if (eq == std::string::npos) return std::nullopt;
        const std::string key = setting.substr(0, eq), value = setting.substr(eq + 1);
        if (key == "font") {
            r.font_resource = value;
        } else if (key == "face") {
            r.standard_face = edit::parse_standard_font_name(value);
        } else if (key == "colour" || key == "color") {
            auto values = parse_numbers(value, 3);
            if (!values) return std::nullopt;
            r.colour = edit::Rgb{(*values)[0], (*values)[1], (*values)[2]};
        } else {
            auto number = parse_value<double>(value);
            if (!number) return std::nullopt;
            if (key == "size") r.font_size = number;
            else if (key == "spacing") r.letter_spacing = number;
            else if (key == "scale") r.horizontal_scaling = number;
            else return std::nullopt;
        }
    }
    return r;
}

// The style options from `args[first]` on; --check is left to the caller.
std::expected<edit::ParagraphStyle, std::string> style_args(const std::vector<std::string>& args, std::size_t first,
                                                            bool& check) {
    edit::ParagraphStyle style;
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--check") {
            check = true;
            continue;
        }
        if (a == "--bold" || a == "--regular") {
            style.bold = a == "--bold";
            continue;
        }
        if (a == "--underline") {
            style.underline = true;
            continue;
        }
        if (i + 1 >= args.size()) return std::unexpected(a + " needs a value");
        const std::string& v = args[++i];
        const auto one = [&](std::optional<double>& into) -> bool { return (into = parse_value<double>(v)).has_value(); };
        const auto rgb = [&](std::optional<edit::Rgb>& into) -> bool {
            auto values = parse_numbers(v, 3);
            if (values) into = edit::Rgb{(*values)[0], (*values)[1], (*values)[2]};
            return values.has_value();
        };
        bool ok = true;
        if (a == "--size") ok = one(style.font_size);
        else if (a == "--spacing") ok = one(style.line_spacing);
        else if (a == "--letter-spacing") ok = one(style.letter_spacing);
        else if (a == "--scale") ok = one(style.horizontal_scaling);
        else if (a == "--width") ok = one(style.width);
        else if (a == "--colour" || a == "--color") ok = rgb(style.colour);
        else if (a == "--cover") ok = rgb(style.cover_colour);
        else if (a == "--move") {
            auto values = parse_numbers(v, 2);
            if ((ok = values.has_value())) style.offset = zantorel::geom::Point{(*values)[0], (*values)[1]};
        } else if (a == "--frame") {
            auto values = parse_numbers(v, 4);
            if ((ok = values.has_value()))
                style.frame = zantorel::geom::Rect{(*values)[0], (*values)[1], (*values)[2], (*values)[3]};
        } else if (a == "--face") {
            style.standard_face = edit::parse_standard_font_name(v);
        } else if (a == "--font") {
            style.font_resource = v;
        } else if (a == "--range") {
            auto r = range_arg(v);
            if ((ok = r.has_value())) style.ranges.push_back(std::move(*r));
        } else if (a == "--align") {
            if (v == "left") style.alignment = edit::TextAlign::Left;
            else if (v == "centre" || v == "center") style.alignment = edit::TextAlign::Centre;
            else if (v == "right") style.alignment = edit::TextAlign::Right;
            else if (v == "justify") style.alignment = edit::TextAlign::Justify;
            else ok = false;
        } else {
            return std::unexpected("unknown option " + a);
        }
        if (!ok) return std::unexpected("bad value for " + a + ": " + v);
    }
    return style;
}

std::optional<std::string_view> text_arg(const std::string& text) {
    if (text == "-") return std::nullopt;
    return text;
}

// The page's Font dictionary.
std::optional<cos::Dictionary> page_font_dictionary(const cos::Document& doc, std::uint64_t page) {
    const auto entry = zantorel::content::page_at(doc, page);
    const cos::Object* resources = entry ? entry->dict.get("Resources") : nullptr;
    const auto res = resources ? doc.resolved_dictionary(*resources) : std::nullopt;
    const cos::Object* fonts = res ? res->get("Font") : nullptr;
    return fonts ? doc.resolved_dictionary(*fonts) : std::nullopt;
}

// Whether the font resource is a face the rewrite embedded under the name (as a
// subset, its tag before the name: "ABCDEF+Name").
bool is_embedded_face(const cos::Document& doc, const cos::DictEntry& entry, std::string_view name) {
    if (!entry.first.starts_with("ZTFull")) return false;
    const auto font = doc.resolved_dictionary(entry.second);
    const cos::Object* base = font ? font->get("BaseFont") : nullptr;
    const auto base_name = base ? base->as_name() : std::nullopt;
    if (!base_name) return false;
    const std::string_view written = *base_name;
    const bool tagged = written.size() == name.size() + 7 && written[6] == '+' &&
                        std::all_of(written.begin(), written.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
    return written == name || (tagged && written.substr(7) == name);
}

// Whether the saved page holds the font the note or the chosen face names. How the page
// reads the new text is for the outside readers to say: a correct rewrite may read as
// two paragraphs (a kept line break), and a wrong one as one.
std::optional<std::string> confirm_paragraph_font(const cos::Document& doc, std::uint64_t page,
                                                  const std::optional<std::string>& note,
                                                  const edit::ParagraphStyle& style) {
    std::optional<std::string> resource;
    if (note && note->ends_with(" Type3")) resource = "ZTJp";
    else if (style.standard_face && !note)
        resource = "ZTEd" + edit::remove_char(edit::standard_font_name(style.standard_face->family, style.standard_face->bold,
                                                                       style.standard_face->italic), U'-');
    else if (note) resource = "ZTEd";
    if (!resource) return std::nullopt;
    const auto dict = page_font_dictionary(doc, page);
    const bool has_font = dict && std::ranges::any_of(*dict, [&](const cos::DictEntry& e) {
        return e.first.starts_with(*resource) || (*resource == "ZTJp" && e.first.starts_with("ZTHe")) ||
               (*resource == "ZTEd" && is_embedded_face(doc, e, *note));
    });
    if (!has_font) return "the page has no font " + (note ? *note : *resource);
    return std::nullopt;
}

// A rewrite of invisible text that names no cover colour covers the picture of the old
// words as the window's does, in the colours measured around them on the page as drawn.
void measure_cover(const std::string& path, const cos::Document& doc, std::uint64_t page, std::uint64_t para,
                   edit::ParagraphStyle& style) {
    if (style.cover_colour) return;
    auto paragraphs = edit::page_paragraphs(doc, page);
    if (!paragraphs || para >= paragraphs->size() || !(*paragraphs)[para].invisible) return;
    zantorel::engine::Engine zt;
    auto opened = zt.open(zantorel::engine::OpenRequest::file(path, std::nullopt));
    const zantorel::engine::OpenDocument* open = opened ? zt.document(*opened) : nullptr;
    if (!open || page >= open->summary().pages.size()) return;
    if (auto completed =
            zantorel::engine::style_with_measured_cover(doc, open->summary().pages[page], page, para, style))
        style = std::move(*completed);
}

// A box of the page's user space as pdftotext places words: from the top left of the
// page as it is shown, turned by its /Rotate.
zantorel::tools::PageBox shown_box(const zantorel::geom::Rect& b, const zantorel::geom::Rect& crop, int rotation) {
    const double w = crop.x1 - crop.x0, h = crop.y1 - crop.y0;
    const double u0 = b.x0 - crop.x0, u1 = b.x1 - crop.x0, v0 = b.y0 - crop.y0, v1 = b.y1 - crop.y0;
    switch (((rotation % 360) + 360) % 360) {
        case 90: return {v0, u0, v1, u1};
        case 180: return {w - u1, v0, w - u0, v1};
        case 270: return {h - v1, w - u1, h - v0, w - u0};
        default: return {u0, h - v1, u1, h - v0};
    }
}

// What the checks of a rewrite compare the page with: the paragraph as it stood before,
// its lines as pdftotext places words (from the page's top left), whether it is set at a
// slant (at an angle that is not a right angle), which way its rows run as the page is
// shown, its text's size, its raw text row by row and the rows its author ended.
struct OldParagraph {
    std::vector<zantorel::tools::PageBox> lines;
    zantorel::tools::Slant slant = zantorel::tools::Slant::Square;
    zantorel::tools::RowDirection direction = zantorel::tools::RowDirection::Across;
    double size = 0;
    std::vector<std::string> rows;
    std::vector<std::size_t> ended;
};

OldParagraph old_paragraph(const cos::Document& doc, std::uint64_t page, std::uint64_t para) {
    const auto entry = zantorel::content::page_at(doc, page);
    auto runs = edit::read_text_runs(doc, page);
    auto paragraphs = edit::page_paragraphs(doc, page);
    if (!entry || !runs || !paragraphs || para >= paragraphs->size()) return {};
    const zantorel::geom::Rect crop = zantorel::content::page_crop_box(entry->dict, doc);
    const int rotation = zantorel::content::page_rotation(entry->dict, doc);
    const edit::Paragraph& paragraph = (*paragraphs)[para];
    OldParagraph out;
    for (std::size_t index : paragraph.runs)
        if (index < runs->size()) out.lines.push_back(shown_box((*runs)[index].bbox, crop, rotation));
    if (std::fabs(std::remainder(paragraph.angle, 90.0)) > 0.01) out.slant = zantorel::tools::Slant::Slanted;
    if (std::fabs(std::remainder(paragraph.angle - rotation, 180.0)) > 45)
        out.direction = zantorel::tools::RowDirection::Down;
    out.size = paragraph.size;
    for (std::string_view row : base::split_at_any(paragraph.raw_text, "\n")) out.rows.emplace_back(row);
    out.ended = edit::rows_ended_early(paragraph, *runs);
    return out;
}

// The runs of the page that reach past its box, each as pdftotext places words, and
// their text: the words set there (names hung in the margin past the paper's left edge)
// that no reader finds whole.
struct PastTheEdge {
    std::vector<zantorel::tools::PageBox> lines;
    std::string text;
};

PastTheEdge runs_past_the_edge(const cos::Document& doc, std::uint64_t page) {
    const auto entry = zantorel::content::page_at(doc, page);
    auto runs = edit::read_text_runs(doc, page);
    if (!entry || !runs) return {};
    const zantorel::geom::Rect crop = zantorel::content::page_crop_box(entry->dict, doc);
    const int rotation = zantorel::content::page_rotation(entry->dict, doc);
    PastTheEdge out;
    for (const edit::TextRun& run : *runs) {
        const zantorel::geom::Rect& b = run.bbox;
        if (!(b.x0 < crop.x0 || b.y0 < crop.y0 || b.x1 > crop.x1 || b.y1 > crop.y1)) continue;
        out.lines.push_back(shown_box(b, crop, rotation));
        out.text += run.text + " ";
    }
    return out;
}

// The paragraph as old_paragraph reads it from the file at `path`.
OldParagraph widened_old_paragraph(const std::string& path, std::uint64_t page, std::uint64_t para) {
    auto doc = open_pdf(path);
    return doc ? old_paragraph(*doc, page, para) : OldParagraph{};
}

// A move of the page's user space as pdftotext places words: right and down as the page
// is shown.
zantorel::tools::PageShift shown_shift(const cos::Document& doc, std::uint64_t page,
                                       std::optional<zantorel::geom::Point> offset) {
    const auto entry = zantorel::content::page_at(doc, page);
    if (!offset || !entry) return {};
    const zantorel::geom::Rect crop = zantorel::content::page_crop_box(entry->dict, doc);
    const int rotation = zantorel::content::page_rotation(entry->dict, doc);
    const zantorel::tools::PageBox from = shown_box({0, 0, 0, 0}, crop, rotation),
                                   to = shown_box({offset->x, offset->y, offset->x, offset->y}, crop, rotation);
    return {to.x0 - from.x0, to.y0 - from.y0};
}

// Whether a rewrite's style leaves the paragraph where it was and as it was aligned.
enum class Placement { Kept, Changed };

Placement placement_of(const edit::ParagraphStyle& style) {
    return style.frame || style.offset || style.width || style.alignment ? Placement::Changed : Placement::Kept;
}

// What a rewrite into `after` did wrong to the page of `before` outside the text it
// wrote, or, where it kept the paragraph's place, to a centred paragraph's axis or to the
// right edge of rows set to one measure; none when it kept to its own place.
std::optional<std::string> rewrite_problem(const std::string& before, const std::string& after, std::uint64_t page,
                                           const OldParagraph& old, std::string_view text, Placement placement,
                                           zantorel::tools::OwnWords own) {
    if (auto problem = zantorel::tools::overprint_problem(before, after, page, old.lines, old.slant, own)) return problem;
    if (auto problem = zantorel::tools::outside_change_problem(before, after, page, old.lines, text)) return problem;
    if (old.slant == zantorel::tools::Slant::Slanted || placement == Placement::Changed) return std::nullopt;
    if (auto problem = zantorel::tools::centred_rows_problem(before, after, page, old.lines, old.direction, old.size))
        return problem;
    return zantorel::tools::right_edge_problem(before, after, page, old.lines, old.direction, old.size);
}

// Whether a rewrite sets only new text, the paragraph's place, faces and sizes as they
// were (a cover over invisible text aside).
bool text_only(edit::ParagraphStyle style) {
    style.cover_colour.reset();
    return style.empty();
}

// What a rewrite of only the text moved of the words ahead of the change in a ragged
// paragraph whose rows run across the page, or of a row its author ended.
std::optional<std::string> kept_lead_problem(const std::string& before, const std::string& after, std::uint64_t page,
                                             const OldParagraph& old, std::string_view old_text, std::string_view text,
                                             const edit::ParagraphStyle& style) {
    if (old.slant == zantorel::tools::Slant::Slanted || old.direction != zantorel::tools::RowDirection::Across ||
        !text_only(style))
        return std::nullopt;
    if (auto problem = zantorel::tools::kept_lead_problem(before, after, page, old.lines, old_text, text))
        return problem;
    return zantorel::tools::kept_break_problem(before, after, page, old.lines, old_text, text, old.rows, old.ended);
}

// Prints a note of a word ahead of the change that a rewrite of only the text moved
// (moved_lead_note), where the paragraph's rows run across the page unslanted.
void note_moved_lead(const std::string& before, const std::string& after, std::uint64_t page, const OldParagraph& old,
                     std::string_view old_text, std::string_view text, const edit::ParagraphStyle& style) {
    if (old.slant == zantorel::tools::Slant::Slanted || old.direction != zantorel::tools::RowDirection::Across ||
        !text_only(style))
        return;
    if (auto note = zantorel::tools::moved_lead_note(before, after, page, old.lines, old_text, text))
        std::printf("check: note: %s\n", note->c_str());
}

int save_to(const cos::Document& doc, const std::string& out) {
    auto bytes = cos::write_full(doc, cos::SaveOptions::defaults());
    if (!bytes) return fail(out + ": " + bytes.error().message());
    if (auto written = base::write_file_atomic(out, *bytes); !written) return fail(written.error());
    return 0;
}

bool boxes_meet(const zantorel::geom::Rect& a, const zantorel::geom::Rect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

zantorel::geom::Rect united(const zantorel::geom::Rect& a, const zantorel::geom::Rect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The page's box widened to hold every glyph the page draws in either document, a margin
// around, where the paragraph is set wholly off the page (hvfloat's captions for the list
// of figures, drawn past the paper's edge): no reader reads a word of it there. None
// where any of it stands on the page.
std::optional<zantorel::geom::Rect> box_holding_paragraph(const cos::Document& before, const cos::Document& after,
                                                          std::uint64_t page, std::uint64_t para) {
    constexpr double kMargin = 36;
    const auto entry = zantorel::content::page_at(before, page);
    auto paragraphs = edit::page_paragraphs(before, page);
    auto runs = edit::read_text_runs(before, page);
    auto new_runs = edit::read_text_runs(after, page);
    if (!entry || !paragraphs || !runs || !new_runs || para >= paragraphs->size()) return std::nullopt;
    const zantorel::geom::Rect crop = zantorel::content::page_crop_box(entry->dict, before);
    const edit::Paragraph& paragraph = (*paragraphs)[para];
    if (paragraph.runs.empty() || std::ranges::any_of(paragraph.runs, [&](std::size_t index) {
            return index >= runs->size() || boxes_meet((*runs)[index].bbox, crop);
        }))
        return std::nullopt;
    zantorel::geom::Rect box = crop;
    for (const auto* page_runs : {&*runs, &*new_runs})
        for (const edit::TextRun& run : *page_runs)
            if (std::isfinite(run.bbox.x0) && std::isfinite(run.bbox.y0) && std::isfinite(run.bbox.x1) &&
                std::isfinite(run.bbox.y1))
                box = united(box, run.bbox);
    return zantorel::geom::Rect{box.x0 - kMargin, box.y0 - kMargin, box.x1 + kMargin, box.y1 + kMargin};
}

// A copy of the file at `path` whose page's media and crop boxes are `box`.
int write_widened(const std::string& file, std::uint64_t page, const zantorel::geom::Rect& box,
                  const std::string& path) {
    auto doc = open_pdf(file);
    if (!doc) return kFailed;
    const auto entry = zantorel::content::page_at(*doc, page);
    if (!entry) return fail(file + ": no page " + std::to_string(page + 1));
    const auto widened = doc->edit_in_place(entry->id, [&](cos::Dictionary& dict) {
        cos::Array corners;
        for (double v : {box.x0, box.y0, box.x1, box.y1}) corners.push_back(cos::Object::real(v));
        dict.set("MediaBox", cos::Object::array(corners));
        dict.set("CropBox", cos::Object::array(std::move(corners)));
    });
    if (!widened) return fail(file + ": " + widened.error().message());
    return save_to(*doc, path);
}

// The files whose page the checks of a rewrite read: the original and the rewritten one,
// or, for a paragraph set wholly off its page, copies of them whose page boxes hold every
// glyph of the page, so that pdftotext, mutool and pdftoppm read and draw the paragraph
// where it stands (removed when done). An original whose cross-references pdftotext and
// pdftoppm cannot follow (cut short, or pointing astray) is read in a copy mutool rebuilt,
// as the rewritten file, written whole, has them sound.
class CheckedFiles {
public:
    CheckedFiles(std::string before, std::string after)
        : before_(std::move(before)), after_(std::move(after)), source_(before_) {}
    CheckedFiles(const CheckedFiles&) = delete;
    CheckedFiles& operator=(const CheckedFiles&) = delete;
    ~CheckedFiles() {
        for (const std::string& copy : copies_) std::remove(copy.c_str());
    }

    // Widens both pages where the paragraph stands wholly off the page; false when a
    // copy could not be written.
    bool widen_for(const cos::Document& before, const cos::Document& after, std::uint64_t page, std::uint64_t para) {
        const std::optional<zantorel::geom::Rect> box = box_holding_paragraph(before, after, page, para);
        if (!box) return true;
        widened_ = true;
        const std::string stem = after_ + ".widened-";
        for (std::string* file : {&before_, &after_}) {
            const std::string copy = stem + (file == &before_ ? "before.pdf" : "after.pdf");
            copies_.push_back(copy);
            if (write_widened(*file, page, *box, copy) != 0) return false;
            *file = copy;
        }
        return true;
    }
    // Reads the original in a rebuilt copy where the outside readers cannot open it; false
    // when the copy could not be made.
    bool rebuild_unreadable_original() {
        if (zantorel::tools::outside_readers_open(before_)) return true;
        const std::string copy = after_ + ".rebuilt-before.pdf";
        copies_.push_back(copy);
        if (!zantorel::tools::write_rebuilt_copy(before_, copy)) {
            fail("check: neither pdftotext nor mutool can read " + before_);
            return false;
        }
        before_ = source_ = copy;
        return true;
    }
    const std::string& before() const { return before_; }
    const std::string& after() const { return after_; }
    // Whether the pages were widened: their paragraphs are read again in the copies.
    bool widened() const { return widened_; }
    // The original as the outside readers read it, its page boxes as they stand.
    const std::string& source() const { return source_; }

private:
    std::string before_, after_, source_;
    std::vector<std::string> copies_;
    bool widened_ = false;
};

int run_rewrite(const std::vector<std::string>& args) {
    if (args.size() < 6) return usage();
    const auto page = parse_position(args[2]);
    const auto para = parse_position(args[3]);
    if (!page || !para) return refuse("pages and paragraphs count from 1");
    bool check = false;
    auto style = style_args(args, 6, check);
    if (!style) return refuse(style.error());
    auto doc = open_pdf(args[1]);
    if (!doc) return kFailed;
    std::string text = args[4], old_text;
    if (auto paragraphs = edit::page_paragraphs(*doc, *page); paragraphs && *para < paragraphs->size())
        old_text = (*paragraphs)[*para].text;
    if (text == "-") text = old_text;
    measure_cover(args[1], *doc, *page, *para, *style);
    const OldParagraph old = old_paragraph(*doc, *page, *para);
    const zantorel::tools::PageShift moved = shown_shift(*doc, *page, style->offset);
    // Refused as the window refuses it: a glyph of other text lost, moved, added or covered.
    auto checked = edit::rewrite_paragraph_checked(*doc, *page, *para, text_arg(args[4]), *style);
    if (!checked) return fail(checked.error().message());
    if (checked->covered) return fail(edit::covered_glyph_reason(*checked->covered));
    const std::optional<std::string>& note = checked->note;
    if (int saved = save_to(*doc, args[5]); saved != 0) return saved;
    const std::string font = note ? "font " + *note : style->standard_face ? "the chosen face" : "its own font";
    std::printf("page %llu paragraph %llu rewritten, %s\n", static_cast<unsigned long long>(*page + 1),
                static_cast<unsigned long long>(*para + 1), font.c_str());
    if (!check) return 0;
    auto reread = open_pdf(args[5]);
    if (!reread) return kFailed;
    if (auto problem = confirm_paragraph_font(*reread, *page, note, *style)) return fail("check: " + *problem);
    auto original = open_pdf(args[1]);
    if (!original) return kFailed;
    CheckedFiles files(args[1], args[5]);
    if (!files.rebuild_unreadable_original()) return kFailed;
    if (!files.widen_for(*original, *reread, *page, *para)) return kFailed;
    // A copy only rebuilt draws the page as the original does; the paragraph is the one read
    // in the original (a rebuilt copy may hold what a damaged file lost, as its Info).
    const OldParagraph read_old = !files.widened() ? old : widened_old_paragraph(files.before(), *page, *para);
    const std::string &before = files.before(), &after = files.after();
    const std::u32string unread = zantorel::tools::unread_characters(before, *page + 1, old_text, text);
    const std::vector<bool> past =
        zantorel::tools::words_past_the_page(before, *page + 1, read_old.lines, old_text, text);
    if (auto problem = zantorel::tools::outside_reading_problem(after, *page + 1, text, unread, past, before))
        return fail("check: " + *problem);
    const zantorel::tools::OwnWords own =
        text_only(*style) ? zantorel::tools::OwnWords::AsOnThePage : zantorel::tools::OwnWords::Restyled;
    if (auto problem = rewrite_problem(before, after, *page + 1, read_old, text, placement_of(*style), own))
        return fail("check: " + *problem);
    std::vector<std::pair<std::size_t, std::size_t>> restyled;
    for (const edit::StyleRange& range : style->ranges) restyled.emplace_back(range.start, range.end);
    if (auto problem = zantorel::tools::cell_row_problem(before, after, *page + 1, read_old.lines, old_text, text,
                                                         restyled, moved))
        return fail("check: " + *problem);
    if (auto problem = kept_lead_problem(files.source(), args[5], *page + 1, old, old_text, text, *style))
        return fail("check: " + *problem);
    note_moved_lead(files.source(), args[5], *page + 1, old, old_text, text, *style);
    std::puts("check: ok");
    return 0;
}

int run_preview(const std::vector<std::string>& args) {
    if (args.size() < 5) return usage();
    const auto page = parse_position(args[2]);
    const auto para = parse_position(args[3]);
    if (!page || !para) return refuse("pages and paragraphs count from 1");
    bool check = false;
    auto style = style_args(args, 5, check);
    if (!style || check) return refuse(style ? "preview takes no --check" : style.error());
    auto doc = open_pdf(args[1]);
    if (!doc) return kFailed;
    auto preview = edit::preview_paragraph_rewrite(*doc, *page, *para, text_arg(args[4]), *style);
    if (!preview) return fail(preview.error().message());
    base::Json out = base::Json::object();
    out["found"] = preview->found;
    out["box"] = rect_json(preview->box);
    out["old_box"] = rect_json(preview->old_box);
    out["grows"] = preview->grows;
    std::puts(base::write_json(out).c_str());
    return 0;
}

int run_hide(const std::vector<std::string>& args) {
    if (args.size() != 5) return usage();
    const auto page = parse_position(args[2]);
    const auto para = parse_position(args[3]);
    if (!page || !para) return refuse("pages and paragraphs count from 1");
    auto doc = open_pdf(args[1]);
    if (!doc) return kFailed;
    if (auto hidden = edit::hide_paragraph_text(*doc, *page, *para); !hidden) return fail(hidden.error().message());
    if (int saved = save_to(*doc, args[4]); saved != 0) return saved;
    std::printf("page %llu paragraph %llu hidden\n", static_cast<unsigned long long>(*page + 1),
                static_cast<unsigned long long>(*para + 1));
    return 0;
}

int run_fonts(const std::vector<std::string>& args) {
    if (args.size() != 3) return usage();
    const auto page = parse_position(args[2]);
    if (!page) return refuse("pages count from 1: " + args[2]);
    auto doc = open_pdf(args[1]);
    if (!doc) return kFailed;
    auto fonts = edit::page_fonts_for_editing(*doc, *page);
    if (!fonts) return fail(fonts.error().message());
    if (fonts->empty()) std::puts("no fonts for editing");
    for (const edit::PageFontEntry& font : *fonts)
        std::printf("/%s %s (%zu bytes)\n", font.resource.c_str(), font.display_name.c_str(), font.program.size());
    return 0;
}

int run_load_font(const std::vector<std::string>& args) {
    if (args.size() != 5) return usage();
    const auto page = parse_position(args[2]);
    if (!page) return refuse("pages count from 1: " + args[2]);
    auto doc = open_pdf(args[1]);
    if (!doc) return kFailed;
    auto font = base::read_file(args[3]);
    if (!font) return fail(font.error());
    auto name = edit::load_document_font(*doc, *page, *font);
    if (!name) return fail(name.error().message());
    if (int saved = save_to(*doc, args[4]); saved != 0) return saved;
    std::printf("page %llu: /%s\n", static_cast<unsigned long long>(*page + 1), name->c_str());
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Images and flattening

std::string box_text(const zantorel::geom::Rect& r) { return n(r.x0) + " " + n(r.y0) + " " + n(r.x1) + " " + n(r.y1); }

base::Json image_json(const edit::ImagePlacement& p, std::size_t number) {
    const zantorel::geom::Matrix& m = p.placement;
    base::Json out = base::Json::object();
    out["image"] = number;
    out["name"] = p.name;
    out["form"] = p.form_artwork;
    out["object"] = p.object ? base::Json(p.object->number) : base::Json();
    out["matrix"] = {m.a, m.b, m.c, m.d, m.e, m.f};
    out["bounds"] = {p.bounds.x0, p.bounds.y0, p.bounds.x1, p.bounds.y1};
    out["visible"] = p.visible ? base::Json{p.visible->x0, p.visible->y0, p.visible->x1, p.visible->y1} : base::Json();
    out["clip"] = {p.clip.x0, p.clip.y0, p.clip.x1, p.clip.y1};
    out["clip_paths"] = p.clip_paths.size();
    out["pixels"] = {p.width, p.height};
    out["stream"] = p.stream_index + 1;
    out["operation"] = p.operation_index + 1;
    return out;
}

std::string image_line(const edit::ImagePlacement& p, std::size_t number) {
    const zantorel::geom::Matrix& m = p.placement;
    return "image " + std::to_string(number) + ": /" + p.name + (p.form_artwork ? " form" : " image") + " matrix " +
           n(m.a) + " " + n(m.b) + " " + n(m.c) + " " + n(m.d) + " " + n(m.e) + " " + n(m.f) + " bounds " +
           box_text(p.bounds) + " visible " + (p.visible ? box_text(*p.visible) : std::string("none")) + " clip " +
           box_text(p.clip) + " paths " + std::to_string(p.clip_paths.size()) + " pixels " + std::to_string(p.width) +
           "x" + std::to_string(p.height) + " stream " + std::to_string(p.stream_index + 1) + " op " +
           std::to_string(p.operation_index + 1);
}

int run_images(const std::vector<std::string>& args) {
    if (args.size() < 3) return usage();
    bool deep = false, json = false;
    for (std::size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--deep") deep = true;
        else if (args[i] == "--json") json = true;
        else return usage();
    }
    const bool every_page = args[2] == "all";
    const auto page = every_page ? std::optional<std::uint64_t>(0) : parse_position(args[2]);
    if (!page) return refuse("pages count from 1: " + args[2]);
    auto doc = open_pdf(args[1]);
    if (!doc) return kFailed;
    const std::uint64_t end = every_page ? zantorel::content::list_pages(*doc).size() : *page + 1;
    base::Json list = base::Json::array();
    for (std::uint64_t p = *page; p < end; ++p) {
        auto images = deep ? edit::list_page_images_deep(*doc, p) : edit::list_page_images(*doc, p);
        if (!images) return fail(images.error().message());
        for (std::size_t i = 0; i < images->size(); ++i) {
            if (json) {
                base::Json entry = image_json((*images)[i], i + 1);
                entry["page"] = p + 1;
                list.push_back(std::move(entry));
            } else {
                const std::string line = image_line((*images)[i], i + 1);
                std::puts((every_page ? "page " + std::to_string(p + 1) + " " + line : line).c_str());
            }
        }
    }
    if (json) std::puts(base::write_json(list).c_str());
    return 0;
}

int run_hit(const std::vector<std::string>& args) {
    if (args.size() != 5) return usage();
    const auto page = parse_position(args[2]);
    const auto x = parse_value<double>(args[3]), y = parse_value<double>(args[4]);
    if (!page || !x || !y) return usage();
    auto doc = open_pdf(args[1]);
    if (!doc) return kFailed;
    auto images = edit::list_page_images(*doc, *page);
    if (!images) return fail(images.error().message());
    for (std::size_t i = images->size(); i-- > 0;)
        if ((*images)[i].hit_test({*x, *y})) {
            std::printf("image %zu\n", i + 1);
            return 0;
        }
    std::puts("none");
    return 0;
}

std::optional<zantorel::geom::Rect> parse_box(const std::string& text) {
    const std::optional<std::vector<double>> values = parse_numbers(text, 4);
    if (!values) return std::nullopt;
    const std::vector<double>& v = *values;
    return zantorel::geom::Rect::from_corners(v[0], v[1], v[2], v[3]);
}

// The quarter turns of "rotate": a whole number, a million at most either way.
std::optional<std::int64_t> quarter_turns(const std::string& text) {
    return zantorel::tools::parse_bounded<std::int64_t>(text, -1'000'000, 1'000'000);
}

// The image edit asked on the command line, on the document.
std::expected<edit::ImageEdit, std::string> requested_image_edit(cos::Document& doc, const edit::ImagePlacement& p,
                                                                 const std::string& what, const std::string& value) {
    const zantorel::geom::Rect shown = p.visible ? *p.visible : p.bounds;
    if (what == "move") {
        const auto box = parse_box(value);
        if (!box) return std::unexpected("move takes X0,Y0,X1,Y1");
        return edit::ImageEdit::transform_by(edit::rect_to_rect_matrix(p.bounds, *box));
    }
    if (what == "rotate") {
        const auto turns = quarter_turns(value);
        if (!turns) return std::unexpected("rotate takes whole quarter turns");
        return edit::ImageEdit::transform_by(edit::quarter_turn_flip_matrix(shown, *turns, false, false));
    }
    if (what == "flip") {
        if (value != "h" && value != "v") return std::unexpected("flip takes h or v");
        return edit::ImageEdit::transform_by(edit::quarter_turn_flip_matrix(shown, 0, value == "h", value == "v"));
    }
    if (what == "replace") {
        auto bytes = base::read_file(value);
        if (!bytes) return std::unexpected(bytes.error());
        auto placed = zantorel::create::image_file_to_xobject(doc, value, base::SharedBytes(std::move(*bytes)));
        if (!placed) return std::unexpected(value + ": " + placed.error().message());
        return edit::ImageEdit::replace_with(placed->id);
    }
    return std::unexpected("unknown image edit " + what);
}

// Whether two images are the same picture: their dictionaries' sizes and their data as
// stored. A saved file numbers its objects afresh, so their numbers tell nothing.
bool same_picture(const cos::Document& a, cos::ObjectId in_a, const cos::Document& b, cos::ObjectId in_b) {
    const cos::ObjectRef first = a.resolve(cos::Object::reference(in_a));
    const cos::ObjectRef second = b.resolve(cos::Object::reference(in_b));
    const cos::Stream* x = first ? first->as_stream() : nullptr;
    const cos::Stream* y = second ? second->as_stream() : nullptr;
    if (!x || !y) return false;
    for (const char* key : {"Width", "Height", "BitsPerComponent"})
        if (x->dict.get_integer(key) != y->dict.get_integer(key)) return false;
    const base::ByteView d = x->raw_data(), e = y->raw_data();
    return std::ranges::equal(d, e);
}

// Whether the saved file lists what was asked; `working` is the document the edit was
// made on.
std::optional<std::string> confirm_image(const cos::Document& working, const cos::Document& saved, std::uint64_t page,
                                         std::size_t index, std::size_t count_before, const edit::ImageEdit& edit,
                                         const std::optional<zantorel::geom::Rect>& asked) {
    auto images = edit::list_page_images(saved, page);
    if (!images) return images.error().message();
    if (edit.kind == edit::ImageEdit::Kind::Delete)
        return images->size() + 1 == count_before ? std::nullopt
                                                  : std::optional<std::string>("the image is still listed");
    if (index >= images->size()) return "the image is no longer listed";
    const edit::ImagePlacement& p = (*images)[index];
    if (edit.kind == edit::ImageEdit::Kind::Replace &&
        (!p.object || !same_picture(working, edit.image, saved, *p.object)))
        return "the new picture is not drawn";
    if (asked) {
        const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-3; };
        if (!near(p.bounds.x0, asked->x0) || !near(p.bounds.y0, asked->y0) || !near(p.bounds.x1, asked->x1) ||
            !near(p.bounds.y1, asked->y1))
            return "the image's bounds are " + box_text(p.bounds);
    }
    return std::nullopt;
}

int run_image(const std::vector<std::string>& args) {
    const bool check = !args.empty() && args.back() == "--check";
    const std::size_t count = args.size() - (check ? 1 : 0);
    if (count < 6) return usage();
    const bool delete_edit = args[4] == "delete";
    if (count != (delete_edit ? 6u : 7u)) return usage();
    const auto page = parse_position(args[2]);
    const auto index = parse_position(args[3]);
    if (!page || !index) return refuse("pages and images count from 1");
    if (args[4] == "move" && !parse_box(args[5])) return refuse("move takes X0,Y0,X1,Y1");
    if (args[4] == "rotate" && !quarter_turns(args[5])) return refuse("rotate takes whole quarter turns");
    auto doc = open_pdf(args[1]);
    if (!doc) return kFailed;
    auto images = edit::list_page_images(*doc, *page);
    if (!images) return fail(images.error().message());
    if (*index >= images->size())
        return fail("page " + std::to_string(*page + 1) + " has no image " + std::to_string(*index + 1));
    const std::string& out = args[count - 1];
    auto edit = delete_edit ? std::expected<edit::ImageEdit, std::string>(edit::ImageEdit::remove())
                            : requested_image_edit(*doc, (*images)[*index], args[4], args[5]);
    if (!edit) return fail(edit.error());
    if (auto done = edit::edit_image(*doc, *page, *index, *edit); !done) return fail(done.error().message());
    if (int saved = save_to(*doc, out); saved != 0) return saved;
    if (!check) return 0;
    auto reread = open_pdf(out);
    if (!reread) return kFailed;
    const std::optional<zantorel::geom::Rect> asked = args[4] == "move" ? parse_box(args[5]) : std::nullopt;
    if (auto problem = confirm_image(*doc, *reread, *page, *index, images->size(), *edit, asked)) return fail(*problem);
    std::puts("checked");
    return 0;
}

// Whether pdftotext reads the text on the page and pdftoppm draws each of its letters;
// against the file the page was edited from, leaving out the characters of the text that
// pdftotext reads nowhere on that file's page and not asking a letter to draw that page
// left unseen (white words on white paper) and the words it set past the page's edges
// that no reader found there (words_past_the_page: those the paragraph kept, given the
// paragraph of that page the text was written for, else those of any text run reaching
// past the edges); and given that paragraph, whether the rest of the page is as it was, a centred
// paragraph's rows stay on its axis, a justified one's inside its right edge, a row of
// table cells keeps the cells the text does not change where they were and a row its
// author ended keeps its break, as after a rewrite.
int run_check(const std::vector<std::string>& args) {
    const bool against = (args.size() == 6 || args.size() == 7) && args[4] == "--against";
    if (args.size() != 4 && !against) return usage();
    const auto page = parse_position(args[2]);
    if (!page) return fail("pages count from 1: " + args[2]);
    const std::optional<std::uint64_t> para = args.size() == 7 ? parse_position(args[6]) : std::nullopt;
    if (args.size() == 7 && !para) return refuse("paragraphs count from 1");
    CheckedFiles files(against ? args[5] : args[1], args[1]);
    if (against && !files.rebuild_unreadable_original()) return kFailed;
    OldParagraph old;
    std::string old_text;
    std::vector<bool> past;
    if (para) {
        auto original = open_pdf(args[5]);
        auto edited = open_pdf(args[1]);
        if (!original || !edited) return kFailed;
        if (!files.widen_for(*original, *edited, *page, *para)) return kFailed;
        old = widened_old_paragraph(files.before(), *page, *para);
        auto paragraphs = edit::page_paragraphs(*original, *page);
        if (paragraphs && *para < paragraphs->size()) old_text = (*paragraphs)[*para].text;
        past = zantorel::tools::words_past_the_page(files.before(), *page + 1, old.lines, old_text, args[3]);
    } else if (against) {
        // Not told the paragraph, the check lets the text's words that the original sets
        // past the page's edges go unread as well.
        auto original = open_pdf(args[5]);
        if (!original) return kFailed;
        const PastTheEdge edge = runs_past_the_edge(*original, *page);
        past = zantorel::tools::words_past_the_page(files.before(), *page + 1, edge.lines, edge.text, args[3]);
    }
    const std::u32string unread =
        against ? zantorel::tools::unread_characters(files.before(), *page + 1, args[3], args[3]) : std::u32string();
    if (auto problem = zantorel::tools::outside_reading_problem(files.after(), *page + 1, args[3], unread, past,
                                                                against ? files.before() : std::string()))
        return fail("check: " + *problem);
    if (para) {
        if (auto problem = rewrite_problem(files.before(), files.after(), *page + 1, old, args[3], Placement::Kept,
                                           zantorel::tools::OwnWords::AsOnThePage))
            return fail("check: " + *problem);
        if (auto problem = zantorel::tools::cell_row_problem(files.before(), files.after(), *page + 1, old.lines,
                                                             old_text, args[3]))
            return fail("check: " + *problem);
        // Rows that run down the page (a turned caption) stand side by side, not one under another.
        const bool across = old.slant != zantorel::tools::Slant::Slanted &&
                            old.direction == zantorel::tools::RowDirection::Across;
        if (auto problem = across ? zantorel::tools::kept_break_problem(files.before(), files.after(), *page + 1,
                                                                        old.lines, old_text, args[3], old.rows, old.ended)
                                  : std::nullopt)
            return fail("check: " + *problem);
        note_moved_lead(files.before(), files.after(), *page + 1, old, old_text, args[3], {});
    }
    std::puts("check: ok");
    return 0;
}

int run_flatten(const std::vector<std::string>& args) {
    if (args.size() != 4) return usage();
    auto doc = open_pdf(args[1]);
    if (!doc) return kFailed;
    const std::vector<std::uint64_t> pages = edit::all_page_indices(*doc);
    const std::string& what = args[2];
    if (what == "fields" || what == "both") edit::build_missing_field_appearances(*doc);
    edit::EditResult<std::uint64_t> done = std::unexpected(edit::EditError::message_text(""));
    if (what == "comments") done = edit::flatten_document(*doc, pages, true, false);
    else if (what == "fields") done = edit::flatten_document(*doc, pages, false, true);
    else if (what == "both") done = edit::flatten_document(*doc, pages, true, true);
    else if (what == "fill-sign") done = edit::flatten_fill_sign(*doc, pages);
    else return usage();
    if (!done) return fail(done.error().message());
    if (int saved = save_to(*doc, args[3]); saved != 0) return saved;
    std::printf("flattened %llu\n", static_cast<unsigned long long>(*done));
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args[0] == "runs") return run_runs(args);
    if (args[0] == "replace") return run_replace(args);
    if (args[0] == "vertical") return run_vertical(args);
    if (args[0] == "paragraphs") return run_paragraphs(args);
    if (args[0] == "rewrite") return run_rewrite(args);
    if (args[0] == "preview") return run_preview(args);
    if (args[0] == "hide") return run_hide(args);
    if (args[0] == "fonts") return run_fonts(args);
    if (args[0] == "load-font") return run_load_font(args);
    if (args[0] == "images") return run_images(args);
    if (args[0] == "hit") return run_hit(args);
    if (args[0] == "image") return run_image(args);
    if (args[0] == "flatten") return run_flatten(args);
    if (args[0] == "check") return run_check(args);
    return usage();
}
