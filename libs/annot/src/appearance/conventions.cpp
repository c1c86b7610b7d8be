#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "appearance/put.hpp"
#include "zantorel/annot/drawing.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::annot {

namespace detail {

void append_number(std::string& out, double value) {
    if (!std::isfinite(value) || std::fabs(value) < 0.0005) {
        out.push_back('0');
        return;
    }
    char buffer[400];
    const int n = std::snprintf(buffer, sizeof buffer, "%.3f", value);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) {
        out.push_back('0');
        return;
    }
    std::string_view text(buffer, static_cast<std::size_t>(n));
    while (text.ends_with('0')) text.remove_suffix(1);
    if (text.ends_with('.')) text.remove_suffix(1);
    if (text == "-0") text = "0";
    out += text;
}

void put(std::string& out, std::string_view pattern, std::initializer_list<PutArg> args) {
    const PutArg* next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && next != args.end()) {
            if (next->is_text) out += next->text;
            else append_number(out, next->number);
            ++next;
            ++i;
        } else {
            out.push_back(pattern[i]);
        }
    }
}

std::string literal_win_ansi(std::string_view text) {
    const base::ByteVec bytes = content::content_literal_string(fonts::encode_win_ansi(text));
    return std::string(base::as_chars(bytes));
}

std::size_t clamped_count(double v, std::size_t lo, std::size_t hi) {
    if (!(v >= static_cast<double>(lo))) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<std::size_t>(v);
}

}  // namespace detail

namespace {

std::optional<double> usable_width(std::optional<double> w) {
    if (!w) return std::nullopt;
    return (std::isnan(*w) || *w < 0) ? 0.0 : *w;
}

}  // namespace

std::string format_number(double value) {
    std::string out;
    detail::append_number(out, value);
    return out;
}

std::string fill_colour_op(const Rgb& colour) {
    std::string out;
    detail::put(out, "{} {} {} rg\n", {colour.r, colour.g, colour.b});
    return out;
}

std::string stroke_colour_op(const Rgb& colour) {
    std::string out;
    detail::put(out, "{} {} {} RG\n", {colour.r, colour.g, colour.b});
    return out;
}

double border_width(const cos::Dictionary& dict) {
    if (const cos::Object* bs = dict.get("BS"))
        if (const cos::Dictionary* style = bs->as_dictionary(); style && bs->kind() == cos::ObjectKind::Dictionary)
            if (const cos::Object* w = style->get("W"))
                if (const auto width = usable_width(w->as_f64())) return *width;
    if (const auto border = number_array(dict, "Border"); border && border->size() >= 3)
        return *usable_width((*border)[2]);
    return 1;
}

std::string dash_op(const cos::Dictionary& dict) {
    const cos::Object* bs = dict.get("BS");
    if (!bs || bs->kind() != cos::ObjectKind::Dictionary) return {};
    const cos::Dictionary& style = *bs->as_dictionary();
    if (style.get_name("S") != "D") return {};
    std::vector<double> dashes{3};
    if (const auto d = number_array(style, "D");
        d && !d->empty() && std::ranges::all_of(*d, [](double v) { return v >= 0; }))
        dashes = *d;
    std::string out = "[";
    for (std::size_t i = 0; i < dashes.size(); ++i) {
        if (i) out.push_back(' ');
        detail::append_number(out, dashes[i]);
    }
    out += "] 0 d\n";
    return out;
}

std::optional<std::vector<double>> number_array(const cos::Dictionary& dict, std::string_view key) {
    const cos::Array* array = dict.get_array(key);
    if (!array) return std::nullopt;
    return read_number_list(*array);
}

std::optional<std::string> text_value(const cos::Dictionary& dict, std::string_view key) {
    const cos::Object* value = dict.get(key);
    const cos::PdfString* s = value ? value->as_string() : nullptr;
    if (!s) return std::nullopt;
    return cos::decode_text_string(s->view());
}

bool is_line_ending_name(std::string_view bytes) { return line_ending_from_name(bytes).has_value(); }

bool all_line_ending_names(const std::vector<std::string>& names) {
    return std::ranges::all_of(names, [](const std::string& n) { return is_line_ending_name(n); });
}

cos::Object standard_font_dict(std::string_view base_font) {
    cos::Dictionary font;
    font.set("Type", cos::Object::name("Font"));
    font.set("Subtype", cos::Object::name("Type1"));
    font.set("BaseFont", cos::Object::name(base_font));
    font.set("Encoding", cos::Object::name("WinAnsiEncoding"));
    return cos::Object::from_dictionary(std::move(font));
}

cos::Stream write_form_xobject(const Rect& box, std::string_view content, cos::Dictionary resources) {
    cos::Dictionary dict;
    dict.set("Type", cos::Object::name("XObject"));
    dict.set("Subtype", cos::Object::name("Form"));
    dict.set("FormType", cos::Object::from_i64(1));
    dict.set("BBox", cos::Object::array({cos::Object::real(box.x0), cos::Object::real(box.y0),
                                         cos::Object::real(box.x1), cos::Object::real(box.y1)}));
    dict.set("Resources", cos::Object::from_dictionary(std::move(resources)));
    return cos::Stream::new_flate(std::move(dict), base::as_bytes(content));
}

}  // namespace zantorel::annot
