// The walk over a content stream's operations that reads its text.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "reading.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/bidi.hpp"
#include "zantorel/edit/text_walk.hpp"
#include "zantorel/fonts/type3_glyphs.hpp"
#include "zantorel/fonts/unicode_map.hpp"

namespace zantorel::edit {

namespace {

using content::Operation;

bool is_block_tag(std::string_view tag) {
    static constexpr std::string_view kBlocks[] = {"P", "H", "H1", "H2", "H3", "H4", "H5", "H6", "LI", "TD", "TH"};
    return std::ranges::find(kBlocks, tag) != std::end(kBlocks);
}

std::int64_t render_mode_of(const Operation& op) {
    if (op.operands.empty()) return -1;
    return op.operands[0].as_integer().value_or(-1);
}

geom::Matrix matrix_of(const std::array<double, 6>& v) { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }

bool has_rtl_char(std::string_view text) {
    bool found = false;
    base::for_each_utf8(text, [&](char32_t c) { found = found || is_rtl_char(c); });
    return found;
}

// The reach of a simple font's glyphs (GlyphReaches) where its descriptor's descent and
// ascent are its FontBBox's bottom and top, to two units, and its embedded program can be
// read; none otherwise.
std::shared_ptr<const GlyphReaches> box_copying_glyph_reaches(const cos::Document& document,
                                                               const cos::Dictionary& dict,
                                                               const fonts::PdfFont& font) {
    constexpr double kUnits = 2;
    constexpr std::uint32_t kCodes = 256;
    if (font.is_cid) return nullptr;
    const cos::Object* descriptor_value = dict.get("FontDescriptor");
    const std::optional<cos::Dictionary> descriptor =
        descriptor_value ? document.resolved_dictionary(*descriptor_value) : std::nullopt;
    if (!descriptor) return nullptr;
    const auto number = [&](const cos::Object* value) -> std::optional<double> {
        if (!value) return std::nullopt;
        const cos::ObjectRef resolved = document.resolve(*value);
        return resolved ? resolved->as_f64() : std::nullopt;
    };
    const std::optional<double> descent = number(descriptor->get("Descent"));
    const std::optional<double> ascent = number(descriptor->get("Ascent"));
    const cos::Object* bbox_value = descriptor->get("FontBBox");
    const cos::ObjectRef bbox_object = bbox_value ? document.resolve(*bbox_value) : nullptr;
    const cos::Array* bbox = bbox_object ? bbox_object->as_array() : nullptr;
    if (!descent || !ascent || !bbox || bbox->size() != 4) return nullptr;
    const std::optional<double> bottom = number(&(*bbox)[1]), top = number(&(*bbox)[3]);
    if (!bottom || !top || std::fabs(*descent - *bottom) > kUnits || std::fabs(*ascent - *top) > kUnits ||
        !(*top > *bottom))
        return nullptr;
    const std::optional<fonts::GlyphBoxes> boxes = fonts::GlyphBoxes::open(document, dict);
    if (!boxes) return nullptr;
    auto reaches = std::make_shared<GlyphReaches>(kCodes);
    for (std::uint32_t code = 0; code < kCodes; ++code)
        if (const std::optional<geom::Rect> box = boxes->box(code, font))
            (*reaches)[code] = GlyphReach{box->y0, box->y1};
    return reaches;
}

// The height of the font's small letters, text space for a font size of 1, and how far
// off the face's design height that measure may be: the top of the glyph its code for
// "x" draws (or, in a subset without one, for another small letter whose top is flat at
// that height: "v", "w", "y", "z", "u"), as the embedded program draws its outline (a descriptor's XHeight may be a
// writer's guess: Ghostscript's copies give Utopia 512 where its x stands 490 high) or
// as the glyph's Type 3 procedure declares its box, in whole units of its glyph space (a
// bitmap face's pixels: the top may stand one unit off); else the font's own x-height.
struct SmallLetters {
    std::optional<double> height;
    double slack = 0;
};
SmallLetters small_letter_height(const cos::Document& document, const cos::Dictionary& dict,
                                 const fonts::PdfFont& font) {
    const SmallLetters given{font.x_height, 0};
    auto code = font.reverse.end();
    for (char32_t letter : std::u32string_view(U"xvwyzu"))
        if (code == font.reverse.end()) code = font.reverse.find(letter);
    if (code == font.reverse.end()) return given;
    std::optional<double> top;
    double slack = 0;
    if (dict.get_name("Subtype") == "Type3") {
        const auto resolved = [&](const cos::Object* value) { return value ? document.resolve(*value) : nullptr; };
        const cos::ObjectRef matrix_object = resolved(dict.get("FontMatrix"));
        const cos::Array* matrix = matrix_object ? matrix_object->as_array() : nullptr;
        const cos::ObjectRef procedures_object = resolved(dict.get("CharProcs"));
        const cos::Dictionary* procedures = procedures_object ? procedures_object->as_dictionary() : nullptr;
        const cos::ObjectRef encoding_object = resolved(dict.get("Encoding"));
        const cos::Dictionary* encoding = encoding_object ? encoding_object->as_dictionary() : nullptr;
        const cos::ObjectRef differences_object = encoding ? resolved(encoding->get("Differences")) : nullptr;
        const cos::Array* differences = differences_object ? differences_object->as_array() : nullptr;
        if (!matrix || matrix->size() != 6 || !procedures || !differences) return given;
        const cos::ObjectRef d_object = resolved(&(*matrix)[3]);
        const std::optional<double> d = d_object ? d_object->as_f64() : std::nullopt;
        if (!d || !std::isfinite(*d) || *d == 0) return given;
        std::optional<std::string> name;
        std::int64_t at = -1;
        for (const cos::Object& element : *differences) {
            const cos::ObjectRef value = document.resolve(element);
            if (!value) continue;
            if (const auto number = value->as_integer()) {
                at = *number;
            } else if (const auto glyph = value->as_name()) {
                if (at == static_cast<std::int64_t>(code->second)) name = std::string(*glyph);
                if (at >= 0) ++at;
            }
        }
        const cos::ObjectRef procedure = name ? resolved(procedures->get(*name)) : nullptr;
        const cos::Stream* stream = procedure ? procedure->as_stream() : nullptr;
        constexpr std::size_t kLongestProcedure = 1 << 20;
        if (!stream) return given;
        const auto data = stream->decoded_data_limited(kLongestProcedure);
        const auto box = data ? fonts::declared_glyph_box(*data) : std::nullopt;
        if (box && (*box)[3] > (*box)[1]) top = (*box)[3] * std::fabs(*d);
        slack = std::fabs(*d);
    } else if (!font.is_cid) {
        const std::optional<fonts::GlyphBoxes> boxes = fonts::GlyphBoxes::open(document, dict);
        const std::optional<geom::Rect> box = boxes ? boxes->box(code->second, font) : std::nullopt;
        if (box) top = box->y1;
    }
    if (!top || !std::isfinite(*top) || !(*top > 0) || !(*top < 1.5 * font.em)) return given;
    return {top, slack};
}

geom::Rect union_of(const geom::Rect& a, const geom::Rect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The glyphs of one text-showing operation appended to its text, where an accent set
// as a glyph of its own over the letter before or after it (as TeX sets accents in
// fonts without accented letters) is read as the accented letter. Positions go along
// the baseline, in text space; `unit` is the text space the font size takes along it.
// Each accent read so is kept with its place over the letter (`places`).
class GlyphText {
public:
    GlyphText(std::string& text, std::vector<AccentPlace>& places, double unit)
        : text_(text), places_(places), unit_(unit) {}

    void append(std::u32string_view unicode, double x0, double x1) {
        const Glyph glyph{text_.size(), x0, x1, unicode.size() == 1 ? unicode[0] : U'\0'};
        if (glyph.ch != U'\0' && last_ && last_->end() == text_.size()) {
            const fonts::PlacedChar before{last_->ch, last_->x0, last_->x1}, now{glyph.ch, glyph.x0, glyph.x1};
            if (auto composed = fonts::accent_over_letter(before, now)) {
                const fonts::PlacedChar& letter = composed->letter_first ? before : now;
                const fonts::PlacedChar& accent = composed->letter_first ? now : before;
                if (unit_ > 0)
                    places_.push_back({letter.ch, fonts::spacing_accent(accent.ch).value_or(accent.ch),
                                       (accent.x0 - letter.x0) / unit_, 0});
                text_.resize(last_->at);
                for (char32_t c : composed->text()) base::append_utf8(text_, c);
                last_.reset();  // one accent a letter
                return;
            }
        }
        for (char32_t c : unicode) base::append_utf8(text_, c);
        last_ = glyph;
        last_->bytes = text_.size() - glyph.at;
    }

private:
    struct Glyph {
        std::size_t at = 0;
        double x0 = 0, x1 = 0;
        char32_t ch = U'\0';  // its text when that is one character
        std::size_t bytes = 0;
        std::size_t end() const { return at + bytes; }
    };

    std::string& text_;
    std::vector<AccentPlace>& places_;
    double unit_ = 0;
    std::optional<Glyph> last_;
};

std::size_t saturating_sum(std::size_t a, std::size_t b) {
    return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
}

// The ActualText of a BDC's property list, decoded, when it is short enough.
std::optional<std::string> actual_text_of(const Operation& op) {
    if (!op.is("BDC") || op.operands.size() < 2) return std::nullopt;
    const cos::Dictionary* properties = op.operands[1].as_dictionary();
    if (!properties) return std::nullopt;
    const cos::Object* value = properties->get("ActualText");
    const cos::PdfString* text = value ? value->as_string() : nullptr;
    if (!text || text->bytes.size() > kMaxActualTextBytes) return std::nullopt;
    return cos::decode_text_string(text->view());
}

class Walk {
public:
    Walk(const cos::Document& document, std::span<const Operation> operations, const cos::Dictionary& fonts,
         FontCache& cache, TextWalkRecord& record, std::vector<FormInvocation>* invocations, bool honour)
        : document_(document), operations_(operations), fonts_(fonts), cache_(cache), record_(record),
          invocations_(invocations), honour_(honour) {}

    std::vector<TextOperation> run() {
        for (index_ = 0; index_ < operations_.size(); ++index_) step(operations_[index_]);
        return std::move(out_);
    }

private:
    TextWalkState& state() { return record_.state; }

    void step(const Operation& op) {
        const std::string_view name = op.op;
        if (name.empty()) return;
        switch (name[0]) {
            case 'q':
                if (name == "q") return save();
                break;
            case 'Q':
                if (name == "Q") return restore();
                break;
            case 'c':
                if (name == "cm") return concat(op);
                if (name == "cs") return set_colour(op);
                break;
            case 'g':
                if (name == "g") return set_colour(op);
                break;
            case 'k':
                if (name == "k") return set_colour(op);
                break;
            case 'r':
                if (name == "rg") return set_colour(op);
                break;
            case 's':
                if (name == "sc" || name == "scn") return add_colour(op);
                break;
            case 'B':
                if (name == "BT") return begin_text();
                if (name == "BDC" || name == "BMC") return begin_marked(op);
                break;
            case 'E':
                if (name == "EMC") return end_marked();
                break;
            case 'D':
                if (name == "Do") return invoke(op);
                break;
            case 'T': return text_operator(op);
            case '\'':
                if (name == "'") {
                    next_line();
                    return show(op);
                }
                break;
            case '"':
                if (name == "\"") {
                    if (auto tw = op.number_operand(0)) state().word_spacing = *tw;
                    if (auto tc = op.number_operand(1)) state().char_spacing = *tc;
                    next_line();
                    return show(op);
                }
                break;
            default: break;
        }
    }

    void text_operator(const Operation& op) {
        const std::string_view name = op.op;
        TextWalkState& s = state();
        if (name == "Tj" || name == "TJ") return show(op);
        if (name == "Tf") return set_font(op);
        if (name == "Td" || name == "TD") {
            auto point = content::read_point_operands(op);
            if (!point) return;
            if (name == "TD") s.leading = -(*point)[1];
            return move_line((*point)[0], (*point)[1]);
        }
        if (name == "T*") return next_line();
        if (name == "Tm") {
            if (auto m = content::read_matrix_operands(op)) line_matrix_ = text_matrix_ = matrix_of(*m);
            return;
        }
        if (name == "Tc") s.char_spacing = op.number_operand(0).value_or(0);
        else if (name == "Tw") s.word_spacing = op.number_operand(0).value_or(0);
        else if (name == "TL") s.leading = op.number_operand(0).value_or(0);
        else if (name == "Ts") s.rise = op.number_operand(0).value_or(0);
        else if (name == "Tz") s.horizontal_scaling = op.number_operand(0) ? *op.number_operand(0) / 100 : 1.0;
        else if (name == "Tr") s.render_mode = render_mode_of(op);
    }

    void save() {
        if (record_.saved.size() >= kMaxSavedTextStates) {
            ++record_.saves_beyond_limit;
            return;
        }
        record_.saved.push_back(state());
    }

    void restore() {
        if (record_.saves_beyond_limit > 0) {
            --record_.saves_beyond_limit;
            return;
        }
        if (record_.saved.empty()) return;
        record_.state = std::move(record_.saved.back());
        record_.saved.pop_back();
    }

    void concat(const Operation& op) {
        if (auto m = content::read_matrix_operands(op)) state().ctm = geom::Matrix::multiply(matrix_of(*m), state().ctm);
    }

    void set_colour(const Operation& op) {
        state().colour = std::make_shared<const std::vector<Operation>>(std::vector<Operation>{op});
    }

    void add_colour(const Operation& op) {
        std::vector<Operation> list;
        for (const Operation& kept : *state().colour)
            if (kept.is("cs")) list.push_back(kept);
        list.push_back(op);
        state().colour = std::make_shared<const std::vector<Operation>>(std::move(list));
    }

    void begin_text() {
        text_matrix_ = line_matrix_ = geom::Matrix::identity();
        ++text_object_;
        bt_state_ = state();
        bt_operation_ = index_;
    }

    const FontCache::Entry& load_font(std::string_view name) {
        if (const FontCache::Entry* cached = cache_.find(name)) return *cached;
        FontCache::Entry entry;
        const cos::Object* value = fonts_.get(name);
        const cos::ObjectRef resolved = value ? document_.resolve(*value) : nullptr;
        const cos::Dictionary* dict = resolved ? resolved->as_dictionary() : nullptr;
        if (!dict) {
            entry.font = std::make_shared<const fonts::PdfFont>(fonts::PdfFont::helvetica());
            entry.x_height = entry.font->x_height;
            return cache_.insert(name, std::move(entry));
        }
        auto font = std::make_shared<const fonts::PdfFont>(fonts::PdfFont::load(document_, *dict));
        entry.glyph_reaches = box_copying_glyph_reaches(document_, *dict, *font);
        const SmallLetters letters = small_letter_height(document_, *dict, *font);
        entry.x_height = letters.height;
        entry.x_height_slack = letters.slack;
        const auto subtype = dict->get_name("Subtype");
        const auto own_name = dict->get_name("Name");
        if (subtype == "Type3" && (own_name == "ZTHebrew" || own_name == "ZTJapanese"))
            entry.fallback_base = std::make_shared<const std::string>(font->name);
        entry.font = std::move(font);
        return cache_.insert(name, std::move(entry));
    }

    void set_font(const Operation& op) {
        if (auto size = op.number_operand(1)) state().font_size = *size;
        const auto name = op.name_operand(0);
        if (!name) return;
        const FontCache::Entry& entry = load_font(*name);
        state().font_resource = std::string(*name);
        state().font = entry.font;
        state().fallback_base = entry.fallback_base;
        state().glyph_reaches = entry.glyph_reaches;
        state().x_height = entry.x_height;
        state().x_height_slack = entry.x_height_slack;
    }

    void move_line(double tx, double ty) {
        line_matrix_ = geom::Matrix::multiply(geom::Matrix::translate(tx, ty), line_matrix_);
        text_matrix_ = line_matrix_;
    }

    void next_line() { move_line(0, -state().leading); }

    // A glyph `at` along the baseline of text drawn with matrix `m` (text space to user space).
    PlacedGlyph place_glyph(const geom::Matrix& m, std::uint32_t code, const std::optional<std::u32string>& unicode,
                            double at, double drawn) {
        const double rise = state().rise;
        const geom::Point origin = m.transform_point(at, rise);
        const geom::Point end = m.transform_point(at + drawn, rise);
        const double size = std::hypot(m.c, m.d) * state().font_size;
        const bool shown = state().render_mode != 3 && state().render_mode != 7;
        return PlacedGlyph{code, unicode.value_or(std::u32string()), origin,
                           std::hypot(end.x - origin.x, end.y - origin.y), size, shown};
    }

    void show(const Operation& op) {
        const TextWalkState& s = state();
        if (!s.font_resource || !s.font || op.operands.empty()) return;
        const fonts::PdfFont& font = *s.font;
        const geom::Matrix m = geom::Matrix::multiply(text_matrix_, s.ctm);
        const double size = s.font_size, th = s.horizontal_scaling;
        // The font's em in text space, which word gaps, kerns and gutters are measured by.
        const double em = size * font.em;
        std::string text;
        double advance = 0, gaps = 0, lead = 0, last_spacing = 0, first_width = 0, last_width = 0;
        std::size_t glyphs = 0;
        bool any_string = false, mapped = true;
        std::vector<AccentPlace> accent_places;
        GlyphText glyph_text(text, accent_places, size * th);
        std::vector<PlacedGlyph> placed;
        std::vector<TextKern> kerns;
        std::vector<TextGutter> gutters;
        std::vector<TextGutter> word_whites;
        std::optional<GlyphReach> reach;  // of the glyphs drawn, for a font with glyph_reaches
        double ink_end = 0;  // along the baseline, where the last glyph that is no space ends
        bool inked = false;
        double moved = 0;  // the numbers' moves since the last glyph
        const auto letter_white = [&] { return s.char_spacing * th + moved; };
        // TeX's "↦" bar, drawn with no advance where the arrow over it starts, waits for that
        // arrow to read as one character with it; with none it reads as it would alone.
        struct MapstoBar {
            double at = 0;
            std::optional<std::u32string> text;
        };
        std::optional<MapstoBar> bar;
        const auto read_bar_alone = [&] {
            if (!bar) return;
            if (bar->text) glyph_text.append(*bar->text, bar->at, bar->at);
            else mapped = false;
            bar.reset();
        };
        const auto show_string = [&](const cos::PdfString& string) {
            if (!string.bytes.empty()) any_string = true;
            for (const fonts::CharCode& code : font.split_codes(string.view())) {
                const double drawn = font.code_width(code.code) * size * th;
                if (glyphs++ == 0) {
                    lead = advance;
                    first_width = drawn;
                }
                last_width = drawn;
                if (s.glyph_reaches && code.code < s.glyph_reaches->size())
                    if (const std::optional<GlyphReach> glyph = (*s.glyph_reaches)[code.code])
                        reach = reach ? GlyphReach{std::min(reach->foot, glyph->foot), std::max(reach->top, glyph->top)}
                                      : *glyph;
                const std::optional<std::u32string> glyph_unicode = font.code_text(code.code);
                std::optional<std::u32string> unicode = glyph_unicode;
                if (code.code == font.mapsto_bar && std::abs(drawn) <= 1e-6 * std::abs(em)) {
                    read_bar_alone();
                    bar = MapstoBar{advance, unicode};
                    if (record_.place_glyphs) placed.push_back(place_glyph(m, code.code, glyph_unicode, advance, 0));
                    advance += s.char_spacing * th;
                    continue;
                }
                if (bar && unicode && unicode->size() == 1 && std::abs(advance - bar->at) <= 1e-6 * em)
                    if (auto mapsto = fonts::arrow_from_bar((*unicode)[0])) {
                        unicode = std::u32string(1, *mapsto);
                        bar.reset();
                    }
                read_bar_alone();
                // Letter spacing as wide as a word space (a row spread to its edge by letter
                // spacing alone) parts words as such a move would; spaced letters the moves
                // between them set back together (a word set tight in a letter-spaced row)
                // are not parted.
                if (glyphs > 1 && is_word_gap(s.char_spacing * th, em) && is_word_gap(letter_white(), em) &&
                    unicode != U" " && !text.empty() && text.back() != ' ') {
                    text += ' ';
                    gaps += s.char_spacing * th;
                }
                moved = 0;
                const bool ink = !unicode || *unicode != U" ";
                if (ink && inked && !text.empty() && text.back() == ' ')
                    word_whites.push_back({text.size(), ink_end - lead, advance - lead});
                if (ink) {
                    ink_end = advance + drawn;
                    inked = true;
                }
                if (unicode)
                    glyph_text.append(*unicode, advance, advance + drawn);
                else
                    mapped = false;
                if (record_.place_glyphs) placed.push_back(place_glyph(m, code.code, glyph_unicode, advance, drawn));
                double w = font.code_width(code.code) * size + s.char_spacing;
                if (fonts::PdfFont::applies_word_spacing(code.code, code.length)) w += s.word_spacing;
                if (unicode && *unicode == U" ") gaps += w * th;
                advance += w * th;
                last_spacing = std::max(s.char_spacing, 0.0) * th;
            }
        };
        const auto show_number = [&](double n) {
            const double gap = -n / 1000 * size * th;
            advance += gap;
            if (glyphs == 0) return;
            moved += gap;
            if (is_word_gap(gap, em) && !text.empty() && text.back() != ' ') text += ' ';
            if (gap >= kGutterGap * em * (1 - 1e-3) && !text.empty())
                gutters.push_back({text.size(), advance - gap - last_spacing - lead, advance - lead});
            if (is_word_gap(gap, em)) gaps += gap;
            else if (gap >= kSetKernGap * em && !text.empty()) kerns.push_back({text.size(), gap});
        };
        if (op.is("TJ")) {
            if (const cos::Array* items = op.operands[0].as_array()) {
                for (const cos::Object& item : *items) {
                    if (const cos::PdfString* string = item.as_string()) show_string(*string);
                    else if (auto n = item.as_f64()) show_number(*n);
                }
            }
        } else if (const cos::PdfString* string = op.operands.back().as_string()) {
            show_string(*string);
        }
        read_bar_alone();
        // A move before the first glyph only carries the pen: the operation's text, its box
        // and its start begin where that glyph is drawn.
        const geom::Matrix first_drawn = geom::Matrix::multiply(geom::Matrix::translate(lead, 0), text_matrix_);
        text_matrix_ = geom::Matrix::multiply(geom::Matrix::translate(advance, 0), text_matrix_);
        if (!any_string) return;

        TextOperation record;
        // A font whose descriptor copies its glyphs' box (GlyphReaches): the box reaches
        // from the foot to the top of the operation's own glyphs, the baseline within it.
        const double descent = reach ? std::min(reach->foot, 0.0) : font.descent;
        const double ascent = reach ? std::max(reach->top, 0.0) : font.ascent;
        const double low = descent * size + s.rise, high = ascent * size + s.rise;
        // Letter spacing after the last glyph moves the pen but draws nothing: the box ends
        // where that glyph does (a row justified by letter spacing ends flush, not beyond).
        const double drawn_end = advance - last_spacing;
        record.box = geom::Rect{lead, low, drawn_end, high}.transform(m);
        record.along_box = geom::Rect{lead, low, drawn_end, high}.transform(
            geom::Matrix::multiply(m, detail::upright_turn(detail::baseline_degrees(m))));
        const geom::Point start = m.transform_point(lead, s.rise);
        const geom::Point end = geom::Matrix::multiply(text_matrix_, s.ctm).transform_point(0, s.rise);
        const double scale_y = std::hypot(m.c, m.d) * size;
        record.block = record_.marked.empty() ? std::nullopt : record_.marked.back().block;
        record.state = s;
        record.bt_state = bt_state_;
        record.text = std::move(text);
        record.accent_places = std::move(accent_places);
        record.font_resource = *s.font_resource;
        record.font_name = font.name;
        record.fallback_base = s.fallback_base;
        record.operation = index_;
        record.glyph_count = glyphs;
        record.advance = advance;
        record.first_glyph_width = first_width * std::hypot(m.a, m.b);
        record.last_glyph_width = last_width * std::hypot(m.a, m.b);
        record.gaps = gaps * std::hypot(m.a, m.b);
        record.text_matrix = first_drawn;
        record.line_matrix = line_matrix_;
        record.bt_operation = bt_operation_;
        record.start_x = start.x;
        record.start_y = start.y;
        record.end_x = end.x;
        record.end_y = end.y;
        record.text_object = text_object_;
        record.font_size = (scale_y > 0 ? scale_y : size) * font.em;
        record.em = font.em;
        record.turned_over = font.turned_over;
        record.x_height = s.x_height;
        record.bold = font.bold;
        record.italic = font.italic;
        record.visual_indic = font.legacy_indic;
        record.all_codes_mapped = mapped;
        record.glyphs = std::move(placed);
        for (TextKern& k : kerns) k.width *= std::hypot(m.a, m.b);
        record.kerns = std::move(kerns);
        record.gutters = std::move(gutters);
        record.word_whites = std::move(word_whites);
        out_.push_back(std::move(record));
    }

    void begin_marked(const Operation& op) {
        if (record_.marked.size() >= kMaxMarkedContentDepth) return;
        MarkedSequence entry;
        const auto tag = op.name_operand(0);
        if (tag && is_block_tag(*tag))
            entry.block = index_;
        else if (!record_.marked.empty())
            entry.block = record_.marked.back().block;
        if (honour_) {
            entry.actual_text = actual_text_of(op);
            entry.records_before = out_.size();
            entry.operation = index_;
        }
        record_.marked.push_back(std::move(entry));
    }

    void end_marked() {
        if (record_.marked.empty()) return;
        MarkedSequence entry = std::move(record_.marked.back());
        record_.marked.pop_back();
        if (!honour_ || !entry.actual_text || entry.records_before >= out_.size()) return;
        merge_span(std::move(*entry.actual_text), entry.records_before, entry.operation);
    }

    // The records made inside an ActualText span become one record showing it.
    void merge_span(std::string actual_text, std::size_t first, std::size_t marker) {
        TextOperation merged = std::move(out_[first]);
        for (std::size_t i = first + 1; i < out_.size(); ++i) {
            const TextOperation& other = out_[i];
            merged.extra_operations.push_back(other.operation);
            merged.extra_operations.insert(merged.extra_operations.end(), other.extra_operations.begin(),
                                           other.extra_operations.end());
            merged.glyph_count = saturating_sum(merged.glyph_count, other.glyph_count);
            merged.glyphs.insert(merged.glyphs.end(), other.glyphs.begin(), other.glyphs.end());
            merged.box = union_of(merged.box, other.box);
            merged.along_box = union_of(merged.along_box, other.along_box);
            merged.actual_text_markers.insert(merged.actual_text_markers.end(), other.actual_text_markers.begin(),
                                              other.actual_text_markers.end());
        }
        const double end_y = out_.back().end_y;
        out_.resize(first);
        const geom::Matrix m = geom::Matrix::multiply(merged.text_matrix, merged.state.ctm);
        merged.start_x = merged.box.x0;
        merged.end_x = merged.box.x1;
        merged.end_y = end_y;
        merged.advance = (merged.box.x1 - merged.box.x0) / std::max(std::fabs(m.a), 1e-6);
        merged.gaps = 0;
        merged.kerns.clear();
        merged.gutters.clear();
        merged.word_whites.clear();
        merged.from_actual_text = true;
        merged.actual_text_rtl = has_rtl_char(actual_text);
        merged.text = std::move(actual_text);
        merged.actual_text_markers.insert(merged.actual_text_markers.begin(), marker);
        out_.push_back(std::move(merged));
    }

    void invoke(const Operation& op) {
        if (!invocations_) return;
        if (auto name = op.name_operand(0)) invocations_->push_back({std::string(*name), index_, state()});
    }

    const cos::Document& document_;
    std::span<const Operation> operations_;
    const cos::Dictionary& fonts_;
    FontCache& cache_;
    TextWalkRecord& record_;
    std::vector<FormInvocation>* invocations_;
    bool honour_;

    std::vector<TextOperation> out_;
    std::size_t index_ = 0;
    geom::Matrix text_matrix_, line_matrix_;
    TextWalkState bt_state_;
    std::size_t bt_operation_ = 0;
    std::size_t text_object_ = 0;
};

}  // namespace

std::span<const content::Operation> TextState::colour_operations() const noexcept {
    if (!colour) return {};
    return *colour;
}

const ColourOperations& TextWalkState::empty_colour() {
    static const ColourOperations empty = std::make_shared<const std::vector<content::Operation>>();
    return empty;
}

TextState text_state_snapshot(const TextWalkState& state) {
    return TextState{state.colour ? state.colour : TextWalkState::empty_colour(),
                     state.font_resource,
                     state.font_size,
                     state.char_spacing,
                     state.word_spacing,
                     state.horizontal_scaling,
                     state.leading,
                     state.rise,
                     state.render_mode};
}

const FontCache::Entry* FontCache::find(std::string_view name) const {
    auto scope = entries_.find(resources_);
    if (scope == entries_.end()) return nullptr;
    auto it = scope->second.find(name);
    return it == scope->second.end() ? nullptr : &it->second;
}

const FontCache::Entry& FontCache::insert(std::string_view name, Entry entry) {
    return entries_[resources_].insert_or_assign(std::string(name), std::move(entry)).first->second;
}

std::vector<TextOperation> walk_text_operations(const cos::Document& document,
                                                std::span<const content::Operation> operations,
                                                const cos::Dictionary& font_dictionary, FontCache& cache,
                                                TextWalkRecord& record, std::vector<FormInvocation>* invocations,
                                                bool honour_actual_text) {
    return Walk(document, operations, font_dictionary, cache, record, invocations, honour_actual_text).run();
}

std::array<double, 3> last_fill_rgb(std::span<const content::Operation> operations) {
    for (auto it = operations.rbegin(); it != operations.rend(); ++it) {
        const Operation& op = *it;
        std::size_t count = 0;
        if (op.is("g")) count = 1;
        else if (op.is("rg")) count = 3;
        else if (op.is("k")) count = 4;
        else if (op.is("sc") || op.is("scn")) count = op.operands.size();
        else continue;
        const auto v = [&](std::size_t i) { return op.number_operand(i).value_or(0); };
        const auto unit = [](double x) { return std::clamp(x, 0.0, 1.0); };
        switch (count) {
            case 1: return {unit(v(0)), unit(v(0)), unit(v(0))};
            case 3: return {unit(v(0)), unit(v(1)), unit(v(2))};
            case 4: {
                const double k = v(3);
                return {(1 - v(0)) * (1 - k), (1 - v(1)) * (1 - k), (1 - v(2)) * (1 - k)};
            }
            default: return {0, 0, 0};
        }
    }
    return {0, 0, 0};
}

}  // namespace zantorel::edit
