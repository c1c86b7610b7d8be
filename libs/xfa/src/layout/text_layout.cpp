// Greedy line breaking of plain and rich text in the standard metrics.
#include "zantorel/xfa/text_layout.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "zantorel/base/utf8.hpp"
#include "layout/measure_memo.hpp"
#include "layout/white_space.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::xfa {

namespace {

constexpr std::array<double, 5> kShrinkFactors{0.95, 0.9, 0.85, 0.8, 0.75};
constexpr double kSmallestShrink = 0.7;

struct Word {
    std::string text;
    TextStyle style;
    double width = 0;
};

struct Line {
    std::vector<Word> words;
    double width = 0;
    double largest = 0;
    bool first = false;  // the first line of its paragraph
    std::size_t paragraph = 0;
    std::optional<HAlign> align;  // its paragraph's own alignment
};

TextStyle run_style(const RunStyle& run, const TextStyle& base) {
    TextStyle style = base;
    const double size = run.size.value_or(base.size);
    style.size = std::isnan(size) ? 1.0 : std::clamp(size, 1.0, 300.0);
    style.bold = run.bold.value_or(base.bold);
    style.italic = run.italic.value_or(base.italic);
    style.underline = run.underline.value_or(base.underline);
    return style;
}

// Words end after each space, so all but the last keep their trailing space.
template <class F>
void for_each_word(std::string_view text, F&& f) {
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::size_t end = space == std::string_view::npos ? text.size() : space + 1;
        f(text.substr(0, end));
        text.remove_prefix(end);
    }
}

class LineFiller {
public:
    LineFiller(double available, double indent, double base_size)
        : available_(available), indent_(indent), base_size_(base_size) {}

    void start_paragraph(std::size_t index) {
        paragraph_ = index;
        start_line(true);
    }

    void add_word(Word word) {
        if (!current_.words.empty() && current_.width + word.width > capacity()) start_line(false);
        if (word.width > capacity()) {
            break_between_characters(std::move(word));
            return;
        }
        append(std::move(word));
    }

    // Ends the paragraph; one without words keeps an empty line unless it is the last.
    void end_paragraph(bool last) {
        if (!current_.words.empty() || !last) lines_.push_back(std::move(current_));
        current_ = {};
    }

    std::vector<Line> take() { return std::move(lines_); }

private:
    double capacity() const { return current_.first ? available_ - indent_ : available_; }

    void start_line(bool first) {
        if (!first) lines_.push_back(std::move(current_));
        current_ = {};
        current_.first = first;
        current_.paragraph = paragraph_;
        current_.largest = base_size_;
    }

    void append(Word word) {
        current_.width += word.width;
        current_.largest = std::fmax(current_.largest, word.style.size);
        current_.words.push_back(std::move(word));
    }

    // Character widths are summed as the piece grows; the piece is never measured again.
    void break_between_characters(Word word) {
        Word piece{{}, word.style, 0};
        std::string_view rest = word.text;
        while (!rest.empty()) {
            const std::size_t length = std::max<std::size_t>(base::decode_utf8(rest, 0).length, 1);
            const std::string_view character = rest.substr(0, std::min(length, rest.size()));
            rest.remove_prefix(character.size());
            const double width = text_run_width(word.style, character);
            if (!piece.text.empty() && current_.width + piece.width + width > capacity()) {
                append(std::move(piece));
                start_line(false);
                piece = Word{{}, word.style, 0};
            }
            piece.text += character;
            piece.width += width;
        }
        if (!piece.text.empty()) append(std::move(piece));
    }

    double available_;
    double indent_;
    double base_size_;
    std::size_t paragraph_ = 0;
    Line current_;
    std::vector<Line> lines_;
};

struct BrokenText {
    std::vector<Line> lines;
    double height = 0;
};

double line_height(const Line& line, const XfaPara& para) { return para.line_height.value_or(1.15 * line.largest); }

BrokenText break_lines(const TextParagraphs& paragraphs, double width, const XfaPara& para, const TextStyle& base,
                       const TextResolver& resolver) {
    const double available = std::fmax(width - para.margin_left - para.margin_right, 1.0);
    const double indent = std::fmax(para.text_indent, 0.0);
    LineFiller filler(available, indent, base.size);
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        filler.start_paragraph(p);
        for (const RichRun& run : paragraphs[p].runs) {
            const TextStyle style = run_style(run.style, base);
            const std::string text = run.embed && resolver ? resolver(*run.embed) : run.text;
            for_each_word(text, [&](std::string_view word) {
                filler.add_word({std::string(word), style, text_run_width(style, word)});
            });
        }
        filler.end_paragraph(p + 1 == paragraphs.size());
    }
    BrokenText broken{filler.take(), 0};
    for (Line& line : broken.lines) line.align = paragraphs[line.paragraph].align;
    for (const Line& line : broken.lines) broken.height += line_height(line, para);
    broken.height += static_cast<double>(paragraphs.size()) * (para.space_above + para.space_below);
    return broken;
}

double vertical_offset(double room, VAlign align) {
    switch (align) {
    case VAlign::Middle: return std::fmax(room * 0.5, 0.0);
    case VAlign::Bottom: return std::fmax(room, 0.0);
    case VAlign::Top: break;
    }
    return 0;
}

double horizontal_offset(double free_room, HAlign align) {
    if (free_room < 0) return 0;
    switch (align) {
    case HAlign::Center: return free_room * 0.5;
    case HAlign::Right: return free_room;
    case HAlign::Left:
    case HAlign::Justify: break;
    }
    return 0;
}

double trailing_space_width(const Line& line) {
    if (line.words.empty() || !line.words.back().text.ends_with(' ')) return 0;
    return text_run_width(line.words.back().style, " ");
}

void add_line_runs(const Line& line, double start_x, double baseline, std::vector<TextRun>& runs) {
    double x = start_x;
    bool open = false;
    for (const Word& word : line.words) {
        if (open && runs.back().style == word.style) {
            runs.back().text += word.text;
        } else {
            runs.push_back({word.text, word.style, x, baseline});
            open = true;
        }
        x += word.width;
    }
}

}  // namespace

double text_run_width(const TextStyle& style, std::string_view text) {
    switch (style.family) {
    case StandardFamily::Helvetica: {
        const double width = fonts::helvetica_text_width(text, style.size);
        return style.bold ? width * 1.04 : width;
    }
    case StandardFamily::Courier: {
        std::size_t characters = 0;
        base::for_each_utf8(text, [&](char32_t) { ++characters; });
        return static_cast<double>(characters) * 0.6 * style.size;
    }
    case StandardFamily::Times:
        return fonts::helvetica_text_width(text, style.size) * (style.bold ? 0.96 : 0.92);
    }
    return 0;
}

TextParagraphs plain_text_paragraphs(std::string_view text) {
    TextParagraphs paragraphs;
    std::string current;
    auto finish = [&] {
        paragraphs.push_back({{RichRun{{}, std::move(current), std::nullopt}}, std::nullopt});
        current.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            finish();
            i += 2;
        } else if (c == '\n' || c == '\r') {
            finish();
            i += 1;
        } else if (text.substr(i).starts_with("\xE2\x80\xA8") || text.substr(i).starts_with("\xE2\x80\xA9")) {
            finish();
            i += 3;
        } else {
            current.push_back(c);
            i += 1;
        }
    }
    finish();
    return paragraphs;
}

namespace {

LaidOutText place_lines(const BrokenText& broken, LayoutRect box, const XfaPara& para) {
    const double available = std::fmax(box.w - para.margin_left - para.margin_right, 1.0);
    const double indent = std::fmax(para.text_indent, 0.0);
    LaidOutText out;
    out.height = broken.height;
    double top = box.y + vertical_offset(box.h - broken.height, para.v_align) + para.space_above;
    for (const Line& line : broken.lines) {
        const double height = line_height(line, para);
        const double bottom = top + height;
        const double baseline = bottom - 0.5 * std::fmax(height - 0.8 * line.largest, 0.0) - 0.08 * line.largest;
        const double line_indent = line.first ? indent : 0;
        const double free_room = available - line_indent - (line.width - trailing_space_width(line));
        const HAlign align = line.align.value_or(para.h_align);
        const double start = box.x + para.margin_left + line_indent + horizontal_offset(free_room, align);
        add_line_runs(line, start, baseline, out.runs);
        top = bottom;
    }
    return out;
}

}  // namespace

LaidOutText lay_out_text_lines(const TextParagraphs& paragraphs, LayoutRect box, const XfaPara& para,
                               const TextStyle& base, const TextResolver& resolver) {
    return place_lines(break_lines(paragraphs, box.w, para, base, resolver), box, para);
}

double text_block_height(const TextParagraphs& paragraphs, double width, const XfaPara& para, const TextStyle& base,
                         const TextResolver& resolver) {
    return break_lines(paragraphs, std::fmax(width, 1.0), para, base, resolver).height;
}

namespace {

// Each run's underline, then the run itself when it is not blank; the runs are moved onto the page.
XfaResult<void> emit_runs(LayoutState& state, std::vector<TextRun>&& runs) {
    for (TextRun& run : runs) {
        if (run.style.underline) {
            const double y = run.y + 0.1 * run.style.size;
            PageItem::Line line{run.x, y, run.x + text_run_width(run.style, run.text), y,
                                std::fmax(0.06 * run.style.size, 0.3), run.style.r, run.style.g, run.style.b, false};
            if (auto pushed = push_page_item(state, {line}); !pushed) return pushed;
        }
        if (trim_white_space_fast(run.text).empty()) continue;
        if (auto pushed = push_page_item(state, {std::move(run)}); !pushed) return pushed;
    }
    return {};
}

}  // namespace

XfaResult<void> emit_text_runs(LayoutState& state, const std::vector<TextRun>& runs) {
    return emit_runs(state, std::vector<TextRun>(runs));
}

namespace {

double shrink_factor(const TextParagraphs& paragraphs, LayoutRect box, const XfaPara& para, const TextStyle& style,
                     const TextResolver& resolver, double full_height) {
    if (box.h < 4 || full_height <= box.h + 1) return 1;
    for (const double f : kShrinkFactors)
        if (text_block_height(paragraphs, box.w / f, para, style, resolver) <= box.h / f + 1) return f;
    return kSmallestShrink;
}

}  // namespace

namespace {

// The lines a text is placed with in a box, and the factor it is shrunk by to fit.
struct PlacedLines {
    BrokenText lines;
    double shrink = 1;
};

PlacedLines break_to_fit(const TextParagraphs& paragraphs, LayoutRect box, const XfaPara& para, const TextStyle& style,
                         const TextResolver& resolver) {
    // The lines at full size serve both the fit test and, when nothing shrinks, the layout.
    BrokenText full = break_lines(paragraphs, std::fmax(box.w, 1.0), para, style, resolver);
    const double f = shrink_factor(paragraphs, box, para, style, resolver, full.height);
    if (f == 1 && box.w >= 1) return {std::move(full), f};
    return {break_lines(paragraphs, box.w / f, para, style, resolver), f};
}

XfaResult<void> emit_placed_lines(LayoutState& state, const PlacedLines& placed, LayoutRect box, const XfaPara& para) {
    const double f = placed.shrink;
    const LayoutRect scaled{box.x, box.y, box.w / f, std::fmax(box.h / f, 0.0)};
    LaidOutText laid = place_lines(placed.lines, scaled, para);
    if (f < 1) {
        for (TextRun& run : laid.runs) {
            run.x = (run.x - box.x) * f + box.x;
            run.y = (run.y - box.y) * f + box.y;
            run.style.size *= f;
        }
    }
    return emit_runs(state, std::move(laid.runs));
}

}  // namespace

// Plain texts placed in boxes of one size with one font and paragraph: the lines they
// break into and their shrink, kept for the run.
struct TextBreaks {
    MemoKey key;
    Memo<PlacedLines> placed;
};

XfaResult<void> place_text(LayoutState& state, const XfaValue& value, LayoutRect box, const XfaFont& font,
                           const XfaPara& para) {
    if (const std::string* text = value.as_text()) {
        if (!state.reuse_measures || text->size() > kMaxMemoText)
            return emit_placed_lines(state,
                                     break_to_fit(plain_text_paragraphs(*text), box, para, TextStyle::from_font(font),
                                                  text_resolver(state)),
                                     box, para);
        if (!state.text_breaks) state.text_breaks = std::make_shared<TextBreaks>();
        TextBreaks& memo = *state.text_breaks;
        memo.key.clear();
        memo.key.text(*text).number(box.w).number(box.h).font(font).para(para);
        if (const PlacedLines* placed = memo.placed.find(memo.key.bytes())) {
            ++state.text_cache_hits;
            return emit_placed_lines(state, *placed, box, para);
        }
        PlacedLines fresh =
            break_to_fit(plain_text_paragraphs(*text), box, para, TextStyle::from_font(font), text_resolver(state));
        if (const PlacedLines* placed = memo.placed.keep(memo.key.bytes(), fresh))
            return emit_placed_lines(state, *placed, box, para);
        return emit_placed_lines(state, fresh, box, para);
    }
    const XfaValue::Rich* rich = value.as_rich();
    if (!rich) return {};
    return emit_placed_lines(state, break_to_fit(*rich, box, para, TextStyle::from_font(font), text_resolver(state)),
                             box, para);
}

std::string resolve_text_reference(const LayoutState& state, std::string_view reference) {
    if (state.form) {
        for (const PageNumberField& field : state.form->page_number_fields) {
            if (field.id != reference) continue;
            if (field.kind == PageNumberKind::PageCount) return std::string(kPageCountPlaceholder);
            return std::to_string(state.pages.size());
        }
    }
    if (const auto found = state.field_values.find(reference); found != state.field_values.end()) return found->second;
    return {};
}

TextResolver text_resolver(const LayoutState& state) {
    return [&state](std::string_view reference) { return resolve_text_reference(state, reference); };
}

}  // namespace zantorel::xfa
