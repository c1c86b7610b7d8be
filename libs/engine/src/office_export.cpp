#include "zantorel/engine/office_export.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include <unicode/uchar.h>

#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/create/extract.hpp"
#include "zantorel/edit/page_objects.hpp"
#include "zantorel/edit/paragraphs.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/engine/ocr.hpp"
#include "zantorel/export/writers.hpp"

namespace zantorel::engine {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (text.find(w) != std::string_view::npos) return true;
    return false;
}

// A box given by two opposite corners in page space, in the displayed page's points
// with y upwards.
struct ShownBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

ShownBox shown_box(const render::PageGeometry& g, double height, double xa, double ya, double xb, double yb) {
    const auto [ax, ay] = g.pdf_to_view(static_cast<float>(xa), static_cast<float>(ya));
    const auto [bx, by] = g.pdf_to_view(static_cast<float>(xb), static_cast<float>(yb));
    return ShownBox{std::min<double>(ax, bx), height - std::max<double>(ay, by), std::max<double>(ax, bx),
                    height - std::min<double>(ay, by)};
}

// Joining pieces of one paragraph: how far past a piece's end the next may begin on
// the same row (a word space, or the em or so between dot leaders and a page number
// set in a link's colour), and the share of the smaller row height two rows must share.
constexpr double kJoinGap = 1.5;
constexpr double kSameRow = 0.5;
// The narrowest white, in ems of the smaller piece, that is a word space.
constexpr double kWordSpace = 0.2;

struct Style {
    std::int64_t half_points = 0;
    bool bold = false, italic = false;
    std::array<std::uint8_t, 3> colour{};
    friend bool operator==(const Style&, const Style&) = default;
};

Style style_of(const exports::TextItem& t) {
    return Style{exports::round_to_i64(t.size * 2), t.bold, t.italic,
                 {exports::color_byte(t.color.r), exports::color_byte(t.color.g), exports::color_byte(t.color.b)}};
}

// A paragraph being joined: the text so far, its last piece, and how many bytes
// each style holds.
struct Joining {
    exports::TextItem item;
    exports::TextItem last;
    std::size_t last_rows = 1;
    std::optional<double> last_x1;  // where the last piece's last row ends, when known
    bool space_after = false;  // of the last piece
    bool labels = false;  // every piece so far a drawing's label
    std::vector<std::pair<Style, std::size_t>> weights;
    std::vector<exports::TextItem> styles;  // the first piece of each style in `weights`
    // Where each piece's text begins in the paragraph's, with the piece's style.
    std::vector<std::pair<std::size_t, exports::TextItem>> pieces;
    // The last piece that was no script, and whether the last piece is a script of it.
    exports::TextItem base;
    std::size_t base_rows = 1;
    bool last_script = false;

    // A piece of parts in styles of their own (a letter with its scripts) weighs each but
    // its scripts, and a script of the piece before weighs nothing: the paragraph takes
    // the style of its letters, not of the scripts raised or lowered beside them ("F" of
    // "F(b,R)" at 9.96 pt, not its script's 6.97 pt).
    void weigh(const ParagraphPiece& piece, bool script = false) {
        if (piece.parts.empty()) return weigh(piece.item, script);
        for (std::size_t i = 0; i < piece.parts.size(); ++i) weigh(piece.parts[i].second, script || i > 0);
    }

    void weigh(const exports::TextItem& piece, bool script) {
        const Style style = style_of(piece);
        const std::size_t weight = script ? 0 : piece.text.size();
        for (std::size_t i = 0; i < weights.size(); ++i)
            if (weights[i].first == style) {
                weights[i].second += weight;
                return;
            }
        weights.emplace_back(style, weight);
        styles.push_back(piece);
    }
};

double row_height(const exports::TextItem& t, std::size_t rows) {
    return (t.y1 - t.y0) / static_cast<double>(std::max<std::size_t>(rows, 1));
}

bool upright(const exports::TextItem& t) { return !exports::is_turned(t.rotation); }

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> starts) {
    for (std::string_view s : starts)
        if (text.starts_with(s)) return true;
    return false;
}

bool ends_with_any(std::string_view text, std::initializer_list<std::string_view> ends) {
    for (std::string_view e : ends)
        if (text.ends_with(e)) return true;
    return false;
}

// How the next piece meets the paragraph's last one along their row.
struct Meeting {
    bool touching = false;  // known to meet without a space
    bool apart = false;  // known to stand a word space or more apart
};

// Whether the next piece goes on along the row where the paragraph's last piece
// ends, and how the two meet there.
bool continues_row(const Joining& j, const exports::TextItem& n, std::size_t n_rows, std::optional<double> n_first_x0,
                   Meeting& meeting) {
    const exports::TextItem& last = j.last;
    const double h_last = row_height(last, j.last_rows), h_next = row_height(n, n_rows);
    // The last row of the piece before, the first row of this one.
    const double top = std::min(last.y0 + h_last, n.y1), bottom = std::max(last.y0, n.y1 - h_next);
    if (!(top - bottom > kSameRow * std::min(h_last, h_next))) return false;
    const double size = std::max(last.size, n.size);
    const bool last_single = j.last_rows <= 1, next_single = n_rows <= 1;
    // Pieces meet without a space where the row's next one begins within a little of
    // where the last one ends (a logo's letter in another face: the k of TikZ), and
    // stand a word apart where the white between them is as wide as the narrowest
    // space TeX sets (a third of an em shrunk by a third), whatever the next piece
    // starts with: the space before a file's extension set in typewriter type ("the
    // .aux file"), or before a brace in a line of code.
    const auto meet = [&](std::optional<double> end, std::optional<double> start) {
        const double smaller = std::min(last.size, n.size);
        meeting.touching = end && start && *start - *end <= 0.12 * smaller;
        meeting.apart = end && start && *start - *end >= kWordSpace * smaller;
    };
    meeting = {};
    if (last_single && next_single) {
        const double gap = n.x0 - last.x1;
        meet(last.x1, n.x0);
        // Kerned logos (the A of LaTeX) tuck a piece under the one before.
        return gap >= -0.5 * size && gap < kJoinGap * size;
    }
    // A piece that goes on over the next rows starts here and fills the row's rest.
    if (last_single) {
        meet(last.x1, n_first_x0);
        return n.x0 <= last.x1 + kJoinGap * size && n.x1 > last.x1;
    }
    // The last piece's last row ends somewhere inside its box.
    if (next_single) {
        meet(j.last_x1, n.x0);
        return n.x0 > last.x0 && n.x0 < last.x1 + kJoinGap * size;
    }
    return n.x0 < last.x1 && n.x1 > last.x0;
}

// A mark raised over its row (a footnote's number or star, a superscript): a piece of
// one row and a few letters, set smaller than the row's text, its foot above the row's
// and below the row's top. TeX raises a footnote mark by more than half its height, so
// it shares too little of the row to read as part of it by height alone.
constexpr std::size_t kLongestMark = 3;
constexpr double kMarkSize = 0.85;  // the largest mark, in the row's size
constexpr double kLeastMarkRise = 0.2;  // how far above the row's foot, in the row's size

// The letters of UTF-8 text.
std::size_t letter_count(std::string_view text) {
    return static_cast<std::size_t>(std::ranges::count_if(text, [](char c) { return (c & 0xC0) != 0x80; }));
}

// Whether the text is of the letters a mark is made of: figures and letters, the
// footnote symbols, a degree sign or primes (not a formula's operators: an arrow's
// label "+" set over its start).
bool mark_letters(std::string_view text) {
    constexpr std::u32string_view kSymbols = U"*\u2217\u2020\u2021\u00A7\u00B6\u2016\u25E6\u00B0\u2032\u2033";
    bool letters = !text.empty();
    base::for_each_utf8(text, [&](char32_t c) {
        letters = letters && ((c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ||
                              kSymbols.find(c) != std::u32string_view::npos);
    });
    return letters;
}

bool raised_over_row(const exports::TextItem& mark, std::size_t mark_rows, double row_y0, double row_y1,
                     double row_size) {
    const std::string_view text = base::trim_ascii(mark.text);
    const std::size_t letters = letter_count(text);
    return mark_rows <= 1 && letters <= kLongestMark && mark_letters(text) && mark.size <= kMarkSize * row_size &&
           mark.y0 >= row_y0 + kLeastMarkRise * row_size && mark.y0 < row_y1 && mark.y1 > row_y1;
}

// Whether two pieces touch along their row: the white between them, `end` to `start`,
// less than a little of the smaller one's size, or a little overlap.
bool touch(double end, double start, double size) { return start - end >= -0.3 * size && start - end <= 0.15 * size; }

// Whether the next piece is a mark raised over the paragraph's last row where it
// ends: the mark after a word ("PostScript¹", an author's "Quaresma∗").
bool mark_after_row(const Joining& j, const exports::TextItem& n, std::size_t n_rows) {
    const exports::TextItem& last = j.last;
    const double h = row_height(last, j.last_rows);
    const double end = j.last_rows <= 1 ? last.x1 : j.last_x1.value_or(last.x1);
    return raised_over_row(n, n_rows, last.y0, last.y0 + h, last.size) && touch(end, n.x0, n.size);
}

// Whether the paragraph so far is a mark raised over the first row of the next piece
// where it begins: a footnote's mark before its text.
bool mark_before_row(const Joining& j, const exports::TextItem& n, std::size_t n_rows,
                     std::optional<double> n_first_x0) {
    if (j.pieces.size() != 1) return false;
    const double h = row_height(n, n_rows);
    const double start = n_rows <= 1 ? n.x0 : n_first_x0.value_or(n.x0);
    return raised_over_row(j.last, j.last_rows, n.y1 - h, n.y1, n.size) && touch(j.last.x1, start, j.last.size);
}

// Whether the next piece starts the row below the paragraph's last one at its left
// edge, as the small-letter continuation of an unfinished sentence.
bool continues_below(const Joining& j, const exports::TextItem& n, std::size_t n_rows) {
    const std::string_view before = base::trim_ascii(j.item.text);
    const std::string_view after = base::trim_ascii(n.text);
    if (before.empty() || after.empty() || !(after.front() >= 'a' && after.front() <= 'z')) return false;
    if (ends_with_any(before, {".", ":", "!", "?", ";"})) return false;
    const double h = row_height(n, n_rows);
    const double drop = j.last.y0 - n.y1;
    const double size = std::max(j.last.size, n.size);
    return drop > -0.3 * h && drop < 0.6 * h && std::abs(n.x0 - j.item.x0) <= std::max(size, 4.0) &&
           std::abs(n.size - j.last.size) <= 0.2 * size;
}

// Labels of a drawing (the letters and arrows of a diagram set as text): short
// pieces of one row each, close to one another and, unlike a table's cells, lined
// up with neither the piece before nor its row. They read as one line.
constexpr std::size_t kLabelBytes = 8;

bool is_label(const exports::TextItem& t, std::size_t rows) {
    return rows <= 1 && base::trim_ascii(t.text).size() <= kLabelBytes;
}

bool continues_labels(const Joining& j, const exports::TextItem& n, std::size_t n_rows) {
    if (!j.labels || !is_label(n, n_rows)) return false;
    const exports::TextItem& last = j.last;
    if (!(n.size <= 1.5 * last.size && last.size <= 1.5 * n.size)) return false;
    const double size = std::max(last.size, n.size);
    const double gap = std::max(n.x0 - last.x1, last.x0 - n.x1);
    if (std::abs(n.y1 - last.y1) <= 4.0 && std::abs(n.y0 - last.y0) <= 4.0) return gap >= -0.5 * size && gap <= 2 * size;
    const bool aligned = std::abs(n.x0 - last.x0) <= 4.0 || std::abs(n.x1 - last.x1) <= 4.0 ||
                         std::abs((n.x0 + n.x1) - (last.x0 + last.x1)) <= 8.0;
    const double rise = std::max(n.y0 - last.y1, last.y0 - n.y1);
    return !aligned && rise <= 3 * size && gap <= 4 * size;
}

// Whether the hyphen the text ends with at a row's end breaks a word that goes on in
// `next`: it does but next to a figure, where it is the text's own ("a 3-" over
// "argument macro", "T1-" over "encoded").
bool breaks_a_word(std::string_view text, std::string_view next) {
    if (text.size() < 2) return true;
    std::size_t at = text.size() - 2;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    const base::Utf8Char before = base::decode_utf8(text, at);
    const base::Utf8Char after = next.empty() ? base::Utf8Char{} : base::decode_utf8(next, 0);
    const auto figure = [](const base::Utf8Char& c) { return c.valid && u_isdigit(static_cast<UChar32>(c.c)); };
    return !figure(before) && !figure(after);
}

void append_text(Joining& j, const ParagraphPiece& n, bool below, Meeting meeting) {
    std::string& text = j.item.text;
    const std::string_view next = base::trim_ascii(n.item.text);
    // A space the file draws at a piece's end or start is a space, however close
    // the pieces stand.
    const bool spaced = j.space_after || n.space_before || meeting.apart;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    if (below && text.ends_with("-")) {
        if (breaks_a_word(text, next)) text.pop_back();
    } else if (spaced || (!meeting.touching && !starts_with_any(next, {".", ",", ";", ":", "!", "?", ")", "]", "}", "-", "\u2019", "\u201D"}) &&
                        !ends_with_any(text, {"(", "[", "{", "/", "\u2018", "\u201C"})))
        text += ' ';
    if (n.parts.empty()) j.pieces.emplace_back(text.size(), n.item);
    for (const auto& [begin, part] : n.parts) j.pieces.emplace_back(text.size() + begin, part);
    text += next;
}

// The stretches of a paragraph in a style of their own, from where its pieces
// begin: none when the whole paragraph is in one style.
std::vector<exports::TextRun> style_runs(const std::vector<std::pair<std::size_t, exports::TextItem>>& pieces,
                                         std::size_t length) {
    std::vector<exports::TextRun> runs;
    std::vector<Style> styles;
    for (const auto& [begin, piece] : pieces) {
        const std::size_t at = runs.empty() ? 0 : std::min(begin, length);
        if (!runs.empty() && at <= runs.back().begin) runs.pop_back(), styles.pop_back();  // a piece left empty
        const Style style = style_of(piece);
        if (!styles.empty() && styles.back() == style) continue;
        runs.push_back({runs.empty() ? 0 : at, 0, piece.size, piece.color, piece.bold, piece.italic});
        styles.push_back(style);
    }
    for (std::size_t i = 0; i < runs.size(); ++i) runs[i].end = i + 1 < runs.size() ? runs[i + 1].begin : length;
    std::erase_if(runs, [](const exports::TextRun& r) { return r.end <= r.begin; });
    if (runs.size() < 2) return {};
    return runs;
}

exports::TextItem finished(Joining j) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < j.weights.size(); ++i)
        if (j.weights[i].second > j.weights[best].second) best = i;
    const exports::TextItem& style = j.styles[best];
    j.item.size = style.size;
    j.item.color = style.color;
    j.item.bold = style.bold;
    j.item.italic = style.italic;
    j.item.runs = style_runs(j.pieces, j.item.text.size());
    return std::move(j.item);
}

std::vector<exports::TextItem> page_texts(const cos::Document& tree, std::uint64_t index, const PageRecord& page,
                                          const render::PageGeometry& g, double scale) {
    auto guarded = run_guarded([&] { return edit::deep_page_paragraphs(tree, index); });
    if (guarded.crashed() || !guarded.result()) return {};
    std::vector<ParagraphPiece> pieces;
    for (const edit::Paragraph& p : *guarded.result()) {
        if (base::trim_ascii(p.text).empty()) continue;
        const ShownBox box = shown_box(g, page.height, p.bbox.x0, p.bbox.y0, p.bbox.x1, p.bbox.y1);
        const auto spaced = [](char c) { return c == ' ' || c == '\t'; };
        ParagraphPiece piece{exports::TextItem{p.text, box.x0, box.y0, box.x1, box.y1, p.size * scale,
                                               exports::Colour{p.color[0], p.color[1], p.color[2]},
                                               exports::turn_degrees(p.angle - page.rotation),
                                               font_name_is_bold(p.base_font), font_name_is_italic(p.base_font)},
                             p.rows.size(), !p.raw_text.empty() && spaced(p.raw_text.front()),
                             !p.raw_text.empty() && spaced(p.raw_text.back())};
        // The rows' boxes stand on the page as drawn for upright text on an unturned page.
        if (!exports::is_turned(p.angle) && !exports::is_turned(page.rotation)) {
            const ShownBox first = shown_box(g, page.height, p.first_row.x0, p.first_row.y0, p.first_row.x1, p.first_row.y1);
            const ShownBox last = shown_box(g, page.height, p.last_row.x0, p.last_row.y0, p.last_row.x1, p.last_row.y1);
            piece.first_x0 = first.x0;
            piece.last_x1 = last.x1;
        }
        pieces.push_back(std::move(piece));
    }
    return join_paragraph_pieces(std::move(pieces));
}

// Decoded image objects by number, so that an image drawn on many pages is decoded once.
using DecodedImages = std::unordered_map<std::uint32_t, std::optional<create::ExportedImage>>;

const create::ExportedImage* decoded_image(const cos::Document& tree, std::uint32_t number, DecodedImages& decoded) {
    auto [at, fresh] = decoded.try_emplace(number);
    if (fresh) {
        auto guarded = run_guarded([&] { return create::decode_image_object(tree, number); });
        if (!guarded.crashed() && guarded.result()) at->second = std::move(*guarded.result());
    }
    return at->second ? &*at->second : nullptr;
}

std::vector<exports::ImageItem> page_pictures(const cos::Document& tree, std::uint64_t index, const PageRecord& page,
                                              const render::PageGeometry& g, double scale, DecodedImages& decoded) {
    auto guarded = run_guarded([&] { return edit::list_page_images(tree, index); });
    if (guarded.crashed() || !guarded.result()) return {};
    std::vector<exports::ImageItem> images;
    for (const edit::ImagePlacement& placed : *guarded.result()) {
        if (placed.form_artwork || !placed.object) continue;
        const create::ExportedImage* file = decoded_image(tree, placed.object->number, decoded);
        if (!file) continue;
        const geom::Matrix& m = placed.placement;
        const ShownBox box = shown_box(g, page.height, m.e, m.f, m.a + m.c + m.e, m.b + m.d + m.f);
        const PlacedSize size = placed_image_size(m.a, m.b, m.c, m.d, scale, page.rotation);
        images.push_back(exports::ImageItem{file->bytes, std::string(export_image_extension(file->extension)), box.x0,
                                            box.y0, box.x1, box.y1, size.width, size.height, size.rotation});
    }
    return images;
}

}  // namespace

std::string_view export_extension(ExportFormat format) noexcept {
    switch (format) {
        case ExportFormat::Docx: return "docx";
        case ExportFormat::Pptx: return "pptx";
        case ExportFormat::Html: return "html";
        case ExportFormat::Rtf: return "rtf";
    }
    return "docx";
}

std::string export_title(const std::optional<std::string>& info_title, std::string_view name) {
    if (info_title) return *info_title;
    if (name.ends_with(".pdf")) name.remove_suffix(4);
    return std::string(name);
}

double export_display_scale(const PageRecord& page) {
    const double box_width = page.box.x1 - page.box.x0;
    const bool turned = page.rotation == 90 || page.rotation == 270;
    const double shown = turned ? page.height : page.width;
    if (!std::isfinite(box_width) || box_width <= 0 || !std::isfinite(shown)) return 1;
    return shown / box_width;
}

bool font_name_is_bold(std::string_view font) {
    return contains_any(base::ascii_lower(font), {"bold", "black", "heavy"});
}

bool font_name_is_italic(std::string_view font) { return contains_any(base::ascii_lower(font), {"italic", "oblique"}); }

PlacedSize placed_image_size(double a, double b, double c, double d, double scale, std::int32_t page_rotation) {
    return PlacedSize{std::hypot(a, b) * scale, std::hypot(c, d) * scale,
                      exports::turn_degrees(std::atan2(b, a) * kDegreesPerRadian - page_rotation)};
}

std::string_view export_image_extension(std::string_view decoded_extension) {
    return decoded_extension == "jpg" ? "jpg" : "png";
}

// A letter of a logo drawn turned inside an upright row (the reversed E of XeLaTeX):
// a piece of one row and one or two letters, no larger than the upright piece before
// or after it, standing in that piece's row where it ends or begins. It reads as part
// of the row; as turned text it would stand alone, and the page would keep its look
// only in positioned boxes.
constexpr std::size_t kLogoLetters = 2;

bool stands_in_row(const exports::TextItem& letter, double row_y0, double row_y1, double size) {
    const double shared = std::min(letter.y1, row_y1) - std::max(letter.y0, row_y0);
    return letter.size <= 1.2 * size && shared > kSameRow * std::min(letter.y1 - letter.y0, row_y1 - row_y0);
}

bool turned_letter_in_row(std::span<const ParagraphPiece> pieces, std::size_t i) {
    const ParagraphPiece& piece = pieces[i];
    const exports::TextItem& letter = piece.item;
    const std::string_view text = base::trim_ascii(letter.text);
    if (!exports::is_turned(letter.rotation) || piece.rows > 1 || text.empty() || letter_count(text) > kLogoLetters)
        return false;
    if (i > 0 && upright(pieces[i - 1].item)) {
        const ParagraphPiece& before = pieces[i - 1];
        const exports::TextItem& b = before.item;
        const double h = row_height(b, before.rows), end = before.last_x1.value_or(b.x1);
        if (stands_in_row(letter, b.y0, b.y0 + h, b.size) && letter.x0 >= end - 0.5 * b.size &&
            letter.x0 < end + kJoinGap * b.size)
            return true;
    }
    if (i + 1 < pieces.size() && upright(pieces[i + 1].item)) {
        const ParagraphPiece& after = pieces[i + 1];
        const exports::TextItem& a = after.item;
        const double h = row_height(a, after.rows), start = after.first_x0.value_or(a.x0);
        if (stands_in_row(letter, a.y1 - h, a.y1, a.size) && start >= letter.x1 - 0.5 * a.size &&
            start < letter.x1 + kJoinGap * a.size)
            return true;
    }
    return false;
}

// A letter's stacked scripts (the e of "e\u207D\u207F\u207E\u2081" with its superscript
// and its subscript, one over the other where the letter ends) read with their letter,
// on the row the letter stands in, as a piece of their own: a short piece of one row,
// then pieces of a smaller size that start where it ends, raised over its foot and
// lowered under its top, both, each going on in pieces that touch it along its own row.
constexpr std::size_t kLongestBase = 4;  // letters
constexpr double kScriptSize = 0.9;      // the largest script, in its letter's size

enum class ScriptSide { None, Raised, Lowered };

ScriptSide script_side(const exports::TextItem& base, const exports::TextItem& n) {
    const double lift = 0.1 * base.size;
    if (n.y0 > base.y0 + lift && n.y0 < base.y1 && n.y1 > base.y1) return ScriptSide::Raised;
    if (n.y1 < base.y1 - lift && n.y1 > base.y0 && n.y0 < base.y0) return ScriptSide::Lowered;
    return ScriptSide::None;
}

// How many pieces from `i` on make a letter with its stacked scripts; 0 where piece `i`
// starts none.
std::size_t stacked_script_pieces(std::span<const ParagraphPiece> pieces, std::size_t i) {
    const ParagraphPiece& b = pieces[i];
    const exports::TextItem& base = b.item;
    const std::string_view letters = base::trim_ascii(base.text);
    if (b.rows > 1 || !upright(base) || letters.empty() || letter_count(letters) > kLongestBase) return 0;
    // Scripts after an operator or a relation are the next letter's, set before it (the
    // isotope's "\u2074\u2082\u03B1" after a "+").
    std::size_t last_at = letters.size() - 1;
    while (last_at > 0 && (static_cast<unsigned char>(letters[last_at]) & 0xC0) == 0x80) --last_at;
    const base::Utf8Char end = base::decode_utf8(letters, last_at);
    if (!end.valid || !(u_isalnum(static_cast<UChar32>(end.c)) || end.c == U')' || end.c == U']')) return 0;
    bool raised = false, lowered = false;
    const exports::TextItem* last = nullptr;  // the script's last piece so far
    std::size_t k = i + 1;
    for (; k < pieces.size(); ++k) {
        const exports::TextItem& n = pieces[k].item;
        if (pieces[k].rows > 1 || !upright(n) || !(n.size < kScriptSize * base.size) || !(n.size > 0.4 * base.size))
            break;
        const ScriptSide at = script_side(base, n);
        // A script starts where the letter ends, with no white between.
        const bool starts = at != ScriptSide::None && n.x0 - base.x1 >= -0.1 * base.size &&
                            n.x0 - base.x1 <= 0.12 * base.size && !(at == ScriptSide::Raised ? raised : lowered);
        const bool goes_on = last && std::abs(n.y0 - last->y0) <= 0.2 * n.size && touch(last->x1, n.x0, n.size) &&
                             n.x0 >= last->x0;
        if (starts) (at == ScriptSide::Raised ? raised : lowered) = true;
        else if (!goes_on) {
            break;
        }
        last = &n;
    }
    return raised && lowered ? k - i : 0;
}

// One piece of the letter and its scripts, read in the order the page draws them; the
// style of each part kept.
ParagraphPiece with_scripts(std::span<const ParagraphPiece> parts) {
    ParagraphPiece out = parts.front();
    exports::TextItem& item = out.item;
    item.text = std::string(base::trim_ascii(item.text));
    out.parts = {{0, parts.front().item}};
    for (const ParagraphPiece& p : parts.subspan(1)) {
        out.parts.emplace_back(item.text.size(), p.item);
        item.text += base::trim_ascii(p.item.text);
        item.x0 = std::min(item.x0, p.item.x0), item.y0 = std::min(item.y0, p.item.y0);
        item.x1 = std::max(item.x1, p.item.x1), item.y1 = std::max(item.y1, p.item.y1);
    }
    out.space_after = parts.back().space_after;
    out.first_x0 = item.x0;
    out.last_x1 = item.x1;
    return out;
}

// Whether `over` and `under`, a letter with its scripts one of them, stand as the
// numerator and the denominator of a fraction: one right under the other, centred on
// each other, of one size.
bool fraction_parts(const ParagraphPiece& over, const ParagraphPiece& under) {
    const exports::TextItem &a = over.item, &b = under.item;
    if (over.rows > 1 || under.rows > 1 || !upright(a) || !upright(b) || (over.parts.empty() && under.parts.empty()))
        return false;
    const double size = std::max(a.size, b.size);
    const double gap = a.y0 - b.y1;
    return std::abs(a.size - b.size) <= 0.1 * size && gap >= -0.2 * size && gap <= 0.6 * size &&
           std::abs((a.x0 + a.x1) - (b.x0 + b.x1)) <= 0.3 * size;
}

// The pieces with each letter's stacked scripts read with it, and a fraction of such
// letters read as one piece of two rows, numerator first: neither row of it then joins
// the row the fraction stands in (the head of a table) nor a label beside it.
std::vector<ParagraphPiece> scripts_with_their_letters(std::vector<ParagraphPiece> pieces) {
    std::vector<ParagraphPiece> out;
    for (std::size_t i = 0; i < pieces.size();) {
        const std::size_t n = stacked_script_pieces(pieces, i);
        if (n == 0) {
            out.push_back(std::move(pieces[i++]));
            continue;
        }
        out.push_back(with_scripts(std::span(pieces).subspan(i, n)));
        i += n;
    }
    std::vector<ParagraphPiece> joined;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i + 1 < out.size() && fraction_parts(out[i], out[i + 1])) {
            ParagraphPiece over = std::move(out[i]);
            const ParagraphPiece& under = out[i + 1];
            if (over.parts.empty()) over.parts = {{0, over.item}};
            exports::TextItem& item = over.item;
            item.text += ' ';
            const std::size_t at = item.text.size();
            if (under.parts.empty()) over.parts.emplace_back(at, under.item);
            for (const auto& [begin, part] : under.parts) over.parts.emplace_back(at + begin, part);
            item.text += under.item.text;
            item.x0 = std::min(item.x0, under.item.x0), item.y0 = std::min(item.y0, under.item.y0);
            item.x1 = std::max(item.x1, under.item.x1), item.y1 = std::max(item.y1, under.item.y1);
            over.rows = 2;
            over.last_x1 = under.item.x1;
            over.space_after = under.space_after;
            joined.push_back(std::move(over));
            ++i;
            continue;
        }
        joined.push_back(std::move(out[i]));
    }
    return joined;
}

// Whether the text ends as a letter that takes scripts does: in a letter or a figure, or
// a closing bracket; not in a modifier letter (groff's circumflex, set larger and
// lowered beside the words of its row).
bool ends_as_script_base(std::string_view text) {
    const std::string_view letters = base::trim_ascii(text);
    if (letters.empty()) return false;
    std::size_t last_at = letters.size() - 1;
    while (last_at > 0 && (static_cast<unsigned char>(letters[last_at]) & 0xC0) == 0x80) --last_at;
    const base::Utf8Char end = base::decode_utf8(letters, last_at);
    const auto c = static_cast<UChar32>(end.c);
    return end.valid && ((u_isalnum(c) && u_charType(c) != U_MODIFIER_LETTER) || c == U')' || c == U']');
}

// Whether the next piece is a script of the paragraph's last piece that is none (its
// base): of one row, smaller, raised over the base's foot or lowered under its top
// where the base ends, or going on along the script before it, touching it.
bool script_of_last(const Joining& j, const exports::TextItem& n, std::size_t n_rows) {
    constexpr double kBaseGap = 0.2;  // the base's size: its italic correction and a little
    const exports::TextItem& base = j.base;
    if (n_rows > 1 || j.base_rows > 1 || !upright(n) || !upright(base) || !(n.size < kScriptSize * base.size) ||
        !(n.size > 0.4 * base.size))
        return false;
    if (j.last_script && std::abs(n.y0 - j.last.y0) <= 0.2 * n.size && touch(j.last.x1, n.x0, n.size)) return true;
    return !j.last_script && script_side(base, n) != ScriptSide::None && n.x0 - base.x1 >= -0.1 * base.size &&
           n.x0 - base.x1 <= kBaseGap * base.size && ends_as_script_base(base.text);
}

std::vector<exports::TextItem> join_paragraph_pieces(std::vector<ParagraphPiece> pieces) {
    pieces = scripts_with_their_letters(std::move(pieces));
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (turned_letter_in_row(pieces, i)) pieces[i].item.rotation = 0;
    std::vector<exports::TextItem> out;
    std::optional<Joining> joining;
    // Turned pieces join along their own lines: in the frame they stand upright in,
    // turned back onto the page once joined.
    double turn = 0, rotation = 0;  // of the paragraph being joined
    const auto finish = [&] {
        exports::TextItem item = finished(std::move(*joining));
        if (turn != 0) item = exports::on_page(item, turn), item.rotation = rotation;
        out.push_back(std::move(item));
    };
    for (ParagraphPiece& piece : pieces) {
        const double piece_rotation = piece.item.rotation;
        const double piece_turn = static_cast<double>(std::lround(exports::turn_degrees(piece_rotation)));
        if (piece_turn != 0) piece.item = exports::in_own_frame(piece.item, piece_turn);
        exports::TextItem& n = piece.item;
        if (joining && piece_turn == turn && upright(joining->last) && upright(n)) {
            Meeting meeting;
            bool same_row = continues_row(*joining, n, piece.rows, piece.first_x0, meeting);
            // A raised mark stands in the row it touches; the row goes on after it.
            const bool mark_after = !same_row && mark_after_row(*joining, n, piece.rows);
            if (!same_row && (mark_after || mark_before_row(*joining, n, piece.rows, piece.first_x0))) {
                same_row = true;
                meeting = Meeting{.touching = true};
            }
            const bool below = !same_row && continues_below(*joining, n, piece.rows);
            const bool label = !same_row && !below && continues_labels(*joining, n, piece.rows);
            if (same_row || below || label) {
                const bool script = same_row && script_of_last(*joining, n, piece.rows);
                append_text(*joining, piece, below, same_row ? meeting : Meeting{});
                joining->space_after = piece.space_after;
                joining->labels = joining->labels && is_label(n, piece.rows);
                joining->weigh(piece, script);
                joining->last_script = script && !mark_after;
                if (!script) joining->base = n, joining->base_rows = piece.rows;
                joining->item.x0 = std::min(joining->item.x0, n.x0);
                joining->item.y0 = std::min(joining->item.y0, n.y0);
                joining->item.x1 = std::max(joining->item.x1, n.x1);
                joining->item.y1 = std::max(joining->item.y1, n.y1);
                if (mark_after) {
                    // A label with its mark (a diagram's x²) is whole: the labels near it
                    // are not its.
                    joining->labels = false;
                    if (joining->last_rows <= 1) joining->last.x1 = std::max(joining->last.x1, n.x1);
                    else joining->last_x1 = n.x1;
                    continue;
                }
                joining->last = std::move(n);
                joining->last_rows = piece.rows;
                joining->last_x1 = piece.last_x1;
                continue;
            }
        }
        if (joining) finish();
        turn = piece_turn;
        rotation = piece_rotation;
        joining.emplace();
        joining->labels = is_label(n, piece.rows);
        joining->space_after = piece.space_after;
        joining->weigh(piece);
        joining->base = n;
        joining->base_rows = piece.rows;
        if (piece.parts.empty()) joining->pieces.emplace_back(0, n);
        for (const auto& [begin, part] : piece.parts) joining->pieces.emplace_back(begin, part);
        joining->item = n;
        joining->last = std::move(n);
        joining->last_rows = piece.rows;
        joining->last_x1 = piece.last_x1;
    }
    if (joining) finish();
    return out;
}

std::vector<exports::ExportPage> office_export_pages(const cos::Document* tree, std::span<const PageRecord> pages) {
    std::vector<exports::ExportPage> result;
    if (!tree) return result;
    DecodedImages decoded;
    for (std::uint64_t index = 0; index < pages.size(); ++index) {
        const PageRecord& page = pages[index];
        const render::PageGeometry g = page_geometry(page, index);
        const double scale = export_display_scale(page);
        result.push_back(exports::ExportPage{page_texts(*tree, index, page, g, scale),
                                             page_pictures(*tree, index, page, g, scale, decoded), page.width,
                                             page.height});
    }
    return result;
}

base::ByteVec write_office(ExportFormat format, const std::vector<exports::ExportPage>& pages,
                           std::string_view title) {
    switch (format) {
        case ExportFormat::Docx: return exports::write_docx(pages, title);
        case ExportFormat::Pptx: return exports::write_pptx(pages, title);
        case ExportFormat::Html: return exports::write_html(pages, title);
        case ExportFormat::Rtf: return exports::write_rtf(pages);
    }
    return exports::write_docx(pages, title);
}

base::ByteVec export_office(const OpenDocument& document, ExportFormat format) {
    const cos::Document* tree = document.editor() ? &document.editor()->document : nullptr;
    return write_office(format, office_export_pages(tree, document.summary().pages),
                        export_title(document.summary().info.title, document.name()));
}

}  // namespace zantorel::engine
