// The properties every node shares: lengths, colours, fonts, paragraphs, margins, borders,
// anchors, layouts and scripts.
#include <charconv>
#include <cmath>

#include "template/reading.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/template_readers.hpp"

namespace zantorel::xfa {

namespace detail {

std::optional<std::string_view> trimmed_attribute(XmlNode element, std::string_view name) {
    const auto value = element.attribute(name);
    if (!value) return std::nullopt;
    return base::trim_white_space(*value);
}

Presence read_presence(std::optional<std::string_view> trimmed) {
    if (trimmed == "invisible") return Presence::Invisible;
    if (trimmed == "hidden") return Presence::Hidden;
    if (trimmed == "inactive") return Presence::Inactive;
    return Presence::Visible;
}

std::optional<std::int64_t> read_signed(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> read_unsigned(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) return UINT64_MAX;
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> read_decimal(std::string_view text) {
    bool negative = false;
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Digits, an optional point and fraction, and at least one digit.
    bool digit = false, point = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digit) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

std::optional<double> measurement_attribute(XmlNode element, std::string_view name) {
    const auto value = element ? element.attribute(name) : std::nullopt;
    return value ? parse_measurement(*value) : std::nullopt;
}

std::optional<std::string_view> child_attribute(XmlNode element, std::string_view child, std::string_view name) {
    const XmlNode found = element ? element.child_element(child) : XmlNode();
    return found ? found.attribute(name) : std::nullopt;
}

bool attribute_is(XmlNode element, std::string_view name, std::string_view a, std::string_view b) {
    const auto value = element.attribute(name);
    return value && (*value == a || (!b.empty() && *value == b));
}

namespace {

constexpr std::int64_t kMaxOccur = 1000;

std::optional<std::int64_t> occur_attribute(XmlNode occur, std::string_view name) {
    const auto value = detail::trimmed_attribute(occur, name);
    return value ? detail::read_signed(*value) : std::nullopt;
}

}  // namespace

Occurrence read_occurrence(XmlNode element) {
    Occurrence result;
    const XmlNode occur = element.child_element("occur");
    if (!occur) return result;
    const std::optional<std::int64_t> min_read = occur_attribute(occur, "min");
    const std::int64_t min = min_read ? std::clamp<std::int64_t>(*min_read, 0, kMaxOccur) : 1;
    result.min = static_cast<std::uint64_t>(min);
    const std::optional<std::int64_t> max = occur_attribute(occur, "max");
    if (!max)
        result.max = static_cast<std::uint64_t>(min == 0 ? 1 : min);
    else if (*max < 0)
        result.max = std::nullopt;
    else
        result.max = static_cast<std::uint64_t>(std::max(std::min(*max, kMaxOccur), min));
    const std::optional<std::int64_t> initial = occur_attribute(occur, "initial");
    std::int64_t start = initial ? std::max(std::min(std::max<std::int64_t>(*initial, 0), kMaxOccur), min) : min;
    if (result.max && static_cast<std::uint64_t>(start) > *result.max) start = static_cast<std::int64_t>(*result.max);
    result.initial = static_cast<std::uint64_t>(start);
    return result;
}

}  // namespace detail

using detail::measurement_attribute;
using detail::read_presence;
using detail::trimmed_attribute;

namespace {

bool is_unit_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '%'; }

std::optional<XfaColor> color_child(XmlNode element) {
    const auto value = detail::child_attribute(element, "color", "value");
    return value ? parse_color(*value) : std::nullopt;
}

}  // namespace

std::optional<double> parse_measurement(std::string_view text) {
    text = base::trim_white_space(text);
    std::size_t split = 0;
    while (split < text.size() && !is_unit_start(text[split])) ++split;
    const auto number = detail::read_decimal(base::trim_white_space(text.substr(0, split)));
    if (!number) return std::nullopt;
    const std::string_view unit = base::trim_white_space(text.substr(split));
    double factor;
    if (unit.empty() || unit == "pt") {
        factor = 1;
    } else if (unit == "mm") {
        factor = 72.0 / 25.4;
    } else if (unit == "cm") {
        factor = 720.0 / 25.4;
    } else if (unit == "in") {
        factor = 72;
    } else if (unit == "px") {
        factor = 0.75;
    } else if (unit == "pc") {
        factor = 12;
    } else {
        return std::nullopt;
    }
    return std::clamp(*number * factor, -100000.0, 100000.0);
}

std::optional<XfaColor> parse_color(std::string_view text) {
    const auto parts = base::split_at_any(text, ",");
    if (parts.size() < 3) return std::nullopt;
    double components[3];
    for (int i = 0; i < 3; ++i) {
        const auto number = detail::read_decimal(base::trim_white_space(parts[i]));
        if (!number) return std::nullopt;
        components[i] = std::isfinite(*number) ? std::clamp(*number / 255.0, 0.0, 1.0) : 0.0;
    }
    return XfaColor{components[0], components[1], components[2]};
}

FontSettings read_font(XmlNode element) {
    FontSettings font;
    if (!element) return font;
    if (const auto size = measurement_attribute(element, "size"); size && *size > 0) font.size = size;
    if (const auto typeface = trimmed_attribute(element, "typeface"); typeface && !typeface->empty())
        font.typeface = std::string(*typeface);
    if (const XmlNode fill = element.child_element("fill")) font.color = color_child(fill);
    if (const auto weight = element.attribute("weight")) font.bold = *weight == "bold";
    if (const auto posture = element.attribute("posture")) font.italic = *posture == "italic";
    if (const auto underline = element.attribute("underline")) font.underline = *underline != "0";
    return font;
}

namespace {

std::optional<VAlign> read_v_align(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    const std::string_view t = base::trim_white_space(*text);
    if (t == "top") return VAlign::Top;
    if (t == "middle") return VAlign::Middle;
    if (t == "bottom") return VAlign::Bottom;
    return std::nullopt;
}

}  // namespace

ParaSettings read_para(XmlNode element) {
    ParaSettings para;
    if (!element) return para;
    para.h_align = read_h_align(element.attribute("hAlign"));
    para.v_align = read_v_align(element.attribute("vAlign"));
    if (const auto height = measurement_attribute(element, "lineHeight"); height && *height > 0) para.line_height = height;
    para.margin_left = measurement_attribute(element, "marginLeft");
    para.margin_right = measurement_attribute(element, "marginRight");
    para.space_above = measurement_attribute(element, "spaceAbove");
    para.space_below = measurement_attribute(element, "spaceBelow");
    para.text_indent = measurement_attribute(element, "textIndent");
    return para;
}

XfaMargin read_margin(XmlNode element) {
    XfaMargin margin;
    if (!element) return margin;
    margin.top = measurement_attribute(element, "topInset").value_or(0);
    margin.right = measurement_attribute(element, "rightInset").value_or(0);
    margin.bottom = measurement_attribute(element, "bottomInset").value_or(0);
    margin.left = measurement_attribute(element, "leftInset").value_or(0);
    return margin;
}

namespace {

StrokeKind read_stroke(std::optional<std::string_view> text) {
    if (text == "dashed" || text == "dashDot" || text == "dashDotDot") return StrokeKind::Dashed;
    if (text == "dotted") return StrokeKind::Dotted;
    if (text == "raised" || text == "lowered" || text == "etched" || text == "embossed") return StrokeKind::Raised;
    return StrokeKind::Solid;
}

}  // namespace

XfaEdge read_edge(XmlNode element) {
    XfaEdge edge;
    if (!element) return edge;
    if (const auto thickness = measurement_attribute(element, "thickness")) edge.thickness = std::max(*thickness, 0.0);
    edge.color = color_child(element).value_or(XfaColor{});
    edge.presence = read_presence(trimmed_attribute(element, "presence"));
    edge.stroke = read_stroke(element.attribute("stroke"));
    return edge;
}

std::optional<XfaColor> read_fill(XmlNode element) {
    if (!element) return std::nullopt;
    const auto presence = trimmed_attribute(element, "presence");
    if (presence == "hidden" || presence == "inactive" || presence == "invisible") return std::nullopt;
    return color_child(element).value_or(XfaColor{1, 1, 1});
}

std::optional<XfaBorder> read_border(XmlNode element) {
    if (!element) return std::nullopt;
    std::vector<XfaEdge> edges;
    for (XmlNode child : element.child_elements())
        if (child.local_name() == "edge") edges.push_back(read_edge(child));
    XfaBorder border;
    switch (edges.size()) {
        case 0: break;
        case 1: border.top = border.right = border.bottom = border.left = edges[0]; break;
        case 2:
            border.top = border.bottom = edges[0];
            border.right = border.left = edges[1];
            break;
        case 3:
            border.top = edges[0];
            border.right = border.left = edges[1];
            border.bottom = edges[2];
            break;
        default:
            border.top = edges[0];
            border.right = edges[1];
            border.bottom = edges[2];
            border.left = edges[3];
            break;
    }
    border.fill = read_fill(element.child_element("fill"));
    border.presence = read_presence(trimmed_attribute(element, "presence"));
    return border;
}

LayoutKind read_layout_kind(std::optional<std::string_view> text) {
    if (!text) return LayoutKind::Position;
    const std::string_view t = base::trim_white_space(*text);
    if (t == "tb") return LayoutKind::Tb;
    if (t == "lr-tb") return LayoutKind::LrTb;
    if (t == "rl-tb") return LayoutKind::RlTb;
    if (t == "table") return LayoutKind::Table;
    if (t == "row") return LayoutKind::Row;
    return LayoutKind::Position;
}

std::optional<HAlign> read_h_align(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    const std::string_view t = base::trim_white_space(*text);
    if (t == "left") return HAlign::Left;
    if (t == "center") return HAlign::Center;
    if (t == "right") return HAlign::Right;
    if (t == "justify" || t == "justifyAll") return HAlign::Justify;
    return std::nullopt;
}

Anchor read_anchor(std::optional<std::string_view> text) {
    const std::string_view t = text ? base::trim_white_space(*text) : std::string_view();
    Anchor anchor;
    if (t.starts_with("middle")) anchor.vertical = 0.5;
    else if (t.starts_with("bottom")) anchor.vertical = 1;
    if (t.ends_with("Center")) anchor.horizontal = 0.5;
    else if (t.ends_with("Right")) anchor.horizontal = 1;
    return anchor;
}

TemplateCommon read_common(XmlNode element) {
    TemplateCommon common;
    common.x = measurement_attribute(element, "x");
    common.y = measurement_attribute(element, "y");
    common.w = measurement_attribute(element, "w");
    common.h = measurement_attribute(element, "h");
    common.min_w = measurement_attribute(element, "minW");
    common.max_w = measurement_attribute(element, "maxW");
    common.min_h = measurement_attribute(element, "minH");
    common.max_h = measurement_attribute(element, "maxH");
    common.font = read_font(element.child_element("font"));
    common.para = read_para(element.child_element("para"));
    common.border = read_border(element.child_element("border"));
    if (const auto name = element.attribute("name"); name && !name->empty()) common.name = std::string(*name);
    if (const auto id = element.attribute("id")) common.id = std::string(*id);
    common.anchor = read_anchor(element.attribute("anchorType"));
    common.margin = read_margin(element.child_element("margin"));
    if (const auto span = trimmed_attribute(element, "colSpan")) {
        const auto value = detail::read_unsigned(*span);
        if (value && *value > 0) common.col_span = static_cast<std::uint32_t>(std::min<std::uint64_t>(*value, 64));
    }
    common.presence = read_presence(trimmed_attribute(element, "presence"));
    return common;
}

XfaScript read_script(XmlNode script, std::string trigger) {
    XfaScript result;
    result.trigger = std::move(trigger);
    result.source = std::string(base::trim_white_space(element_text(script)));
    const auto type = script.attribute("contentType");
    result.is_formcalc = !(type && base::ascii_lower(*type).find("javascript") != std::string::npos);
    return result;
}

std::vector<XfaScript> read_events(XmlNode element) {
    std::vector<XfaScript> scripts;
    std::size_t looked_at = 0;
    for (XmlNode child : element.child_elements()) {
        if (child.local_name() != "event") continue;
        if (looked_at++ == 64) break;
        if (const XmlNode script = child.child_element("script"))
            scripts.push_back(read_script(script, std::string(child.attribute("activity").value_or("click"))));
    }
    return scripts;
}

XfaFont XfaFont::apply(const XfaFont& inherited, const FontSettings& given) {
    XfaFont font = inherited;
    if (given.typeface) font.typeface = *given.typeface;
    if (given.size) font.size = *given.size;
    if (given.color) font.color = *given.color;
    if (given.bold) font.bold = *given.bold;
    if (given.italic) font.italic = *given.italic;
    if (given.underline) font.underline = *given.underline;
    return font;
}

XfaPara XfaPara::apply(const XfaPara& inherited, const ParaSettings& given) {
    XfaPara para = inherited;
    if (given.line_height) para.line_height = given.line_height;
    if (given.margin_left) para.margin_left = *given.margin_left;
    if (given.margin_right) para.margin_right = *given.margin_right;
    if (given.space_above) para.space_above = *given.space_above;
    if (given.space_below) para.space_below = *given.space_below;
    if (given.text_indent) para.text_indent = *given.text_indent;
    if (given.h_align) para.h_align = *given.h_align;
    if (given.v_align) para.v_align = *given.v_align;
    return para;
}

}  // namespace zantorel::xfa
