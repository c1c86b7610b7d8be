// The normal appearance of text fields, combo boxes and list boxes.
#include <algorithm>
#include <cmath>
#include <utility>

#include "objects.hpp"
#include "writes.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/fonts/pdf_font.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/fonts/type0.hpp"
#include "zantorel/forms/appearance.hpp"
#include "zantorel/forms/default_appearance.hpp"
#include "zantorel/forms/field_lists.hpp"
#include "zantorel/forms/formats.hpp"
#include "zantorel/forms/widget_box.hpp"

namespace zantorel::forms {

namespace {

constexpr std::uint32_t kComb = 0x1000000;
constexpr std::uint32_t kCombExclusive = kComb | FieldFlag::Multiline | FieldFlag::Password;
constexpr double kLineHeight = 1.15;
constexpr double kMinSize = 4;
constexpr double kMaxFittedSize = 12;
constexpr double kListHighlight[] = {0.6, 0.75, 0.86};

using detail::entry;
using detail::Resolved;

std::string n(double value) { return format_content_number(value); }

enum class FontKind : std::uint8_t { Standard, Simple, Unicode };

// The font the text is written with and the resource that names it.
struct AppearanceFont {
    FontKind kind = FontKind::Standard;
    std::optional<fonts::PdfFont> simple;
    fonts::CodeForm code_form = fonts::CodeForm::Ucs2;
    std::string resource_name = "Helv";
    cos::Object resource;

    LineMetrics metrics() const { return kind == FontKind::Unicode ? LineMetrics::UnicodeEstimate : LineMetrics::Helvetica; }
};

AppearanceFont standard_font() {
    AppearanceFont font;
    font.resource = fonts::standard_font_dict("Helvetica");
    return font;
}

double text_width(std::string_view text, double size, LineMetrics metrics) {
    return metrics == LineMetrics::UnicodeEstimate ? fonts::estimated_text_width(text, size)
                                                   : fonts::helvetica_text_width(text, size);
}

std::string tabs_as_spaces(std::string_view text) {
    std::string out(text);
    std::replace(out.begin(), out.end(), '\t', ' ');
    return out;
}

bool font_can_encode(const AppearanceFont& font, std::string_view text) {
    if (font.kind != FontKind::Simple) return true;
    return font.simple->encode_text(std::string_view(tabs_as_spaces(text))).has_value();
}

// A name written into content as it stands: only regular characters, so that a
// font name can never end the name token (and inject operators) in the stream.
bool is_plain_name(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b > 0x20 && b < 0x7F && std::string_view("()<>[]{}/%#").find(c) == std::string_view::npos;
    });
}

std::vector<std::string_view> pieces_at_line_breaks(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find_first_of("\r\n", start);
        pieces.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return pieces;
        start = end + 1;
    }
}

// The form's own font when it is usable and can encode every text the widget draws.
AppearanceFont select_appearance_font(const cos::Document& document, const FormField& field, std::string_view name,
                                      std::string_view shown) {
    const std::optional<cos::ObjectId> catalog_id = document.catalog_id();
    const detail::Held catalog = catalog_id ? detail::fetch(document, *catalog_id) : detail::Held{};
    if (!catalog.dict()) return standard_font();
    const Resolved acroform = entry(document, *catalog.dict(), "AcroForm");
    if (!acroform.dictionary()) return standard_font();
    const Resolved resources = entry(document, *acroform.dictionary(), "DR");
    if (!resources.dictionary()) return standard_font();
    const Resolved fonts_entry = entry(document, *resources.dictionary(), "Font");
    if (!fonts_entry.dictionary()) return standard_font();
    const cos::Object* candidate = fonts_entry.dictionary()->get(name);
    if (!candidate) return standard_font();
    const Resolved resolved(document, candidate);
    const cos::Dictionary* dict = resolved.dictionary();
    if (!dict) return standard_font();

    AppearanceFont font;
    const std::optional<std::string_view> subtype = dict->get_name("Subtype");
    if (subtype == "Type1" || subtype == "TrueType" || subtype == "MMType1") {
        const std::optional<std::string_view> base_font = dict->get_name("BaseFont");
        if (base_font == "Symbol" || base_font == "ZapfDingbats") return standard_font();
        font.kind = FontKind::Simple;
        font.simple = fonts::PdfFont::load(document, *dict);
    } else if (subtype == "Type0") {
        const Resolved encoding = entry(document, *dict, "Encoding");
        const std::optional<std::string_view> cmap = encoding ? encoding->as_name() : std::nullopt;
        const std::optional<fonts::CodeForm> form = cmap ? fonts::unicode_cmap_form(*cmap) : std::nullopt;
        if (!form) return standard_font();
        font.kind = FontKind::Unicode;
        font.code_form = *form;
    } else {
        return standard_font();
    }

    bool encodes = true;
    if (field.kind == FieldKind::List) {
        for (const FieldOption& option : field.options) encodes = encodes && font_can_encode(font, option.label);
    } else if (field.kind == FieldKind::Text && field.has_flag(FieldFlag::Multiline)) {
        for (std::string_view piece : pieces_at_line_breaks(shown)) encodes = encodes && font_can_encode(font, piece);
    } else {
        encodes = font_can_encode(font, shown);
    }
    if (!encodes) return standard_font();
    font.resource_name = std::string(name);
    font.resource = *candidate;
    return font;
}

// The lines of text of one text object, each placed by its own text matrix.
class LineWriter {
public:
    explicit LineWriter(const AppearanceFont& font) : font_(font) {}

    void draw(double x, double y, std::string_view text) {
        const std::string line = field_text_single_line(text);
        if (!undrawn_) undrawn_ = first_undrawable(line);
        out_ += "1 0 0 1 " + n(x) + " " + n(y) + " Tm ";
        const base::ByteVec literal = content::content_literal_string(std::string_view(encoded(line)));
        out_.append(base::as_chars(base::ByteView(literal)));
        out_ += " Tj\n";
    }

    const std::string& content() const noexcept { return out_; }
    std::optional<char32_t> undrawn_char() const noexcept { return undrawn_; }

private:
    std::optional<char32_t> first_undrawable(std::string_view line) const {
        switch (font_.kind) {
            case FontKind::Standard: return fonts::first_non_win_ansi_char(line);
            case FontKind::Simple: return first_unencodable_char(line, *font_.simple);
            case FontKind::Unicode: return fonts::first_char_outside_bmp(font_.code_form, line);
        }
        return std::nullopt;
    }

    std::string encoded(std::string_view line) const {
        switch (font_.kind) {
            case FontKind::Standard: return fonts::encode_win_ansi(line);
            case FontKind::Simple: {
                const std::optional<base::ByteVec> bytes = font_.simple->encode_text(std::string_view(tabs_as_spaces(line)));
                return bytes ? std::string(base::as_chars(base::ByteView(*bytes))) : std::string();
            }
            case FontKind::Unicode: return fonts::encode_code_units(font_.code_form, line);
        }
        return {};
    }

    const AppearanceFont& font_;
    std::string out_;
    std::optional<char32_t> undrawn_;
};

// What a layout needs to know about the box and the text face.
struct Layout {
    double width = 1;
    double height = 1;
    double border = 0;
    double pad = 2;
    double avail = 1;
    std::int64_t quadding = 0;
    LineMetrics metrics = LineMetrics::Helvetica;

    double line_x(double line_width) const {
        if (quadding == 1) return pad + (avail - line_width) / 2;
        if (quadding == 2) return (width - pad) - line_width;
        return pad;
    }
};

// One line, its size fitted to the box when the default appearance leaves it open;
// or comb cells of one character each. The size used.
double lay_out_single_line(const Layout& box, const FormField& field, std::string_view text, double size,
                           LineWriter& lines) {
    const bool comb = (field.flags & kCombExclusive) == kComb && field.max_len && *field.max_len != 0;
    double s = size;
    if (s == 0) {
        s = std::min(std::max((box.height - 2 * box.pad) / kLineHeight, kMinSize), kMaxFittedSize);
        if (!comb) {
            const double width = text_width(text, s, box.metrics);
            if (width > box.avail) s = std::max(s * box.avail / width, kMinSize);
        }
    }
    const double y = 0.207 * s + (box.height - 0.925 * s) / 2;
    if (!comb) {
        lines.draw(box.line_x(text_width(text, s, box.metrics)), y, text);
        return s;
    }
    const std::size_t cells = *field.max_len;
    const double cell = box.width / static_cast<double>(cells);
    std::size_t i = 0;
    base::for_each_utf8(text, [&](char32_t c) {
        if (i >= cells) return;
        std::string one;
        base::append_utf8(one, c);
        lines.draw((cell - text_width(one, s, box.metrics)) / 2 + static_cast<double>(i) * cell, y, one);
        ++i;
    });
    return s;
}

double lay_out_multiple_lines(const Layout& box, std::string_view text, double size, LineWriter& lines) {
    double s = size;
    if (s == 0) {
        s = kMaxFittedSize;
        while (static_cast<double>(wrap_text_lines(text, s, box.avail, box.metrics).size()) * s * kLineHeight >
               box.height - 2 * box.pad) {
            s -= 0.5;
            if (s <= kMinSize) {
                s = kMinSize;
                break;
            }
        }
    }
    double y = (box.height - box.pad) - 0.85 * s;
    for (const std::string& line : wrap_text_lines(text, s, box.avail, box.metrics)) {
        if (y < -s) break;
        lines.draw(box.line_x(text_width(line, s, box.metrics)), y, line);
        y -= kLineHeight * s;
    }
    return s;
}

// The options from the widget's top index down, the chosen ones highlighted in the frame.
double lay_out_list(const cos::Document& document, const cos::Dictionary& widget, const Layout& box,
                    const FormField& field, const std::vector<std::string>& values, double size, std::string& frame,
                    LineWriter& lines) {
    const double s = size == 0 ? kMaxFittedSize : size;
    const double row = kLineHeight * s;
    const std::int64_t top = entry(document, widget, "TI").integer().value_or(0);
    const std::size_t skipped = top < 1 ? 0 : static_cast<std::size_t>(top);
    double y = box.height - box.pad;
    for (std::size_t i = skipped; i < field.options.size(); ++i) {
        const FieldOption& option = field.options[i];
        y -= row;
        if (y < 0) break;
        if (std::find(values.begin(), values.end(), option.export_value) != values.end()) {
            frame += n(kListHighlight[0]) + " " + n(kListHighlight[1]) + " " + n(kListHighlight[2]) + " rg\n";
            frame += n(box.border) + " " + n(y) + " " + n(box.width - 2 * box.border) + " " + n(row) + " re f\n";
        }
        lines.draw(box.pad, y + 0.25 * s, option.label);
    }
    return s;
}

std::string shown_text(const FormField& field, const std::vector<std::string>& values) {
    std::string text;
    if (field.kind == FieldKind::Combo) {
        const std::vector<std::string> labels = option_labels(field.options, values);
        for (std::size_t i = 0; i < labels.size(); ++i) text += (i ? ", " : "") + labels[i];
    } else if (!values.empty()) {
        text = values.front();
    }
    if (!field.has_flag(FieldFlag::Password)) return text;
    std::string masked;
    base::for_each_utf8(text, [&](char32_t) { masked += '*'; });
    return masked;
}

std::string widget_default_appearance(const cos::Document& document, const cos::Dictionary& widget,
                                      const FormField& field) {
    const Resolved da = entry(document, widget, "DA");
    if (da && da->as_string()) return cos::decode_text_string(da->as_string()->view());
    return field.default_appearance;
}

}  // namespace

std::vector<std::string> wrap_text_lines(std::string_view text, double size, double max_width, LineMetrics metrics) {
    std::vector<std::string> lines;
    const auto fits = [&](std::string_view line) { return text_width(line, size, metrics) <= max_width; };
    for (std::string_view paragraph : pieces_at_line_breaks(text)) {
        std::string current;
        std::size_t start = 0;
        while (true) {
            const std::size_t end = paragraph.find(' ', start);
            const std::string_view word =
                paragraph.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            const std::string candidate = current.empty() ? std::string(word) : current + " " + std::string(word);
            if (fits(candidate)) {
                current = candidate;
            } else {
                if (!current.empty()) lines.push_back(std::exchange(current, std::string()));
                base::for_each_utf8(word, [&](char32_t c) {
                    std::string longer = current;
                    base::append_utf8(longer, c);
                    if (!current.empty() && !fits(longer)) {
                        lines.push_back(std::exchange(current, std::string()));
                        base::append_utf8(current, c);
                    } else {
                        current = std::move(longer);
                    }
                });
            }
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        lines.push_back(std::move(current));
    }
    return lines;
}

TextAppearance build_text_appearance(const cos::Document& document, const FormField& field, const FieldWidget& widget,
                                     const std::vector<std::string>& values, bool apply_format) {
    std::vector<std::string> shown_values = values;
    if (apply_format && (field.kind == FieldKind::Text || field.kind == FieldKind::Combo) && values.size() == 1 &&
        !field.scripts.format.holds<AfFormat::None>())
        shown_values = {format_field_value(field.scripts.format, values.front())};

    const cos::Dictionary widget_dict = detail::dictionary_of(document, widget.id);
    const AppearanceBox box = widget_box(widget.rect, widget_rotation(document, widget_dict));
    DefaultAppearance da = parse_default_appearance(widget_default_appearance(document, widget_dict, field));
    if (!is_plain_name(da.font)) da.font = "Helv";
    const std::string text = shown_text(field, shown_values);
    const AppearanceFont font = select_appearance_font(document, field, da.font, text);
    BorderAndBackground frame = build_border_and_background(document, widget_dict, box.width, box.height);

    Layout layout;
    layout.width = box.width;
    layout.height = box.height;
    layout.border = frame.border_width;
    layout.pad = frame.border_width + 2;
    layout.avail = std::max(box.width - 2 * layout.pad, 1.0);
    layout.quadding = entry(document, widget_dict, "Q").integer().value_or(field.quadding);
    layout.metrics = font.metrics();

    LineWriter lines(font);
    double size = 0;
    if (field.kind == FieldKind::List)
        size = lay_out_list(document, widget_dict, layout, field, shown_values, da.size, frame.content, lines);
    else if (field.kind == FieldKind::Text && field.has_flag(FieldFlag::Multiline))
        size = lay_out_multiple_lines(layout, text, da.size, lines);
    else
        size = lay_out_single_line(layout, field, text, da.size, lines);

    const double bw = frame.border_width;
    std::string content = std::move(frame.content);
    content += "/Tx BMC\nq\n";
    content += n(bw) + " " + n(bw) + " " + n(box.width - 2 * bw) + " " + n(box.height - 2 * bw) + " re W n\n";
    content += "BT\n/" + font.resource_name + " " + n(size) + " Tf\n" + da.colour + "\n";
    content += lines.content();
    content += "ET\nQ\nEMC\n";

    cos::Dictionary dict;
    dict.set("Type", cos::Object::name("XObject"));
    dict.set("Subtype", cos::Object::name("Form"));
    set_box_entries(dict, box);
    cos::Dictionary font_resources;
    font_resources.set(font.resource_name, font.resource);
    cos::Dictionary resources;
    resources.set("Font", cos::Object::from_dictionary(std::move(font_resources)));
    dict.set("Resources", cos::Object::from_dictionary(std::move(resources)));
    return TextAppearance{cos::Stream::new_flate(std::move(dict), base::as_bytes(std::string_view(content))),
                          lines.undrawn_char()};
}

}  // namespace zantorel::forms
