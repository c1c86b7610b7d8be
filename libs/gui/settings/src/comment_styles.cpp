#include "zantorel/gui/settings/comment_styles.hpp"

#include <algorithm>
#include <cmath>

#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::gui::settings {

namespace {

constexpr std::string_view kCommandIds[kCommentToolCount] = {
    "comment.note",     "comment.freetext", "comment.highlight", "comment.underline", "comment.strikeout",
    "comment.squiggly", "comment.ink",      "comment.line",      "comment.arrow",     "comment.square",
    "comment.circle",   "comment.polygon",  "comment.polyline",  "comment.cloud",     "comment.callout",
    "comment.caret",    "comment.replace",  "comment.attach",    "comment.eraser",
};

constexpr RgbFraction kRed{0.89, 0.13, 0.13};
constexpr RgbFraction kBlue{0.0, 0.47, 0.84};
constexpr RgbFraction kInkBlue{0.0, 0.4, 0.87};
constexpr RgbFraction kBlack{0.0, 0.0, 0.0};

CommentStyle default_style(CommentTool tool) {
    auto style = [](RgbFraction color, double width) {
        CommentStyle s;
        s.color = color;
        s.width = width;
        return s;
    };
    switch (tool) {
        case CommentTool::Note: return style({1.0, 0.82, 0.0}, 1.0);
        case CommentTool::FreeText: return style(kBlack, 0.0);
        case CommentTool::Highlight: return style({1.0, 0.94, 0.0}, 1.0);
        case CommentTool::Underline: return style(kBlue, 1.0);
        case CommentTool::StrikeOut:
        case CommentTool::Replace: return style(kRed, 1.0);
        case CommentTool::Squiggly: return style({0.18, 0.62, 0.36}, 1.0);
        case CommentTool::Ink:
        case CommentTool::Eraser: return style(kInkBlue, 2.0);
        case CommentTool::Line:
        case CommentTool::Arrow:
        case CommentTool::Square:
        case CommentTool::Circle:
        case CommentTool::Polygon:
        case CommentTool::Polyline:
        case CommentTool::Cloud: return style(kRed, 2.0);
        case CommentTool::Callout: return style(kBlack, 1.0);
        case CommentTool::Caret:
        case CommentTool::Attachment: return style(kBlue, 1.0);
    }
    return CommentStyle{};
}

Json rgb_json(const RgbFraction& c) { return Json::array({c[0], c[1], c[2]}); }

// Three numbers, each clamped to 0..1; none for anything else.
std::optional<RgbFraction> read_rgb(const Json& value) {
    if (!value.is_array() || value.size() != 3) return std::nullopt;
    RgbFraction out{};
    for (std::size_t i = 0; i < 3; ++i) {
        if (!value[i].is_number()) return std::nullopt;
        const double v = value[i].get<double>();
        if (!std::isfinite(v)) return std::nullopt;
        out[i] = std::clamp(v, 0.0, 1.0);
    }
    return out;
}

std::optional<double> read_number(const Json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

void merge_element(CommentStyle& style, const Json& element) {
    if (auto it = element.find("color"); it != element.end())
        if (auto c = read_rgb(*it)) style.color = *c;
    if (auto opacity = read_number(element, "opacity"))
        style.opacity = std::isfinite(*opacity) ? std::clamp(*opacity, 0.1, 1.0) : 1.0;
    // A width of 0 draws no line (the text box's default) and stays 0; other widths
    // are kept between 0.5 and 12 points.
    if (auto width = read_number(element, "width"); width && std::isfinite(*width))
        style.width = *width == 0 ? 0.0 : std::clamp(*width, 0.5, 12.0);
    if (auto it = element.find("fill"); it != element.end()) {
        if (it->is_null())
            style.fill.reset();
        else if (auto f = read_rgb(*it))
            style.fill = *f;
    }
}

}  // namespace

std::string_view command_id(CommentTool tool) { return kCommandIds[static_cast<std::size_t>(tool)]; }

std::optional<CommentTool> comment_tool_from_command(std::string_view text) {
    for (std::size_t i = 0; i < kCommentToolCount; ++i)
        if (kCommandIds[i] == text) return static_cast<CommentTool>(i);
    return std::nullopt;
}

CommentStyles default_comment_styles() {
    using T = CommentTool;
    CommentStyles out;
    for (T tool : {T::Eraser, T::Replace, T::Attachment, T::Polygon, T::Polyline, T::Cloud, T::Callout, T::Caret})
        out.emplace_back(tool, default_style(tool));
    for (std::size_t i = 0; i <= static_cast<std::size_t>(T::Circle); ++i)
        out.emplace_back(static_cast<T>(i), default_style(static_cast<T>(i)));
    return out;
}

CommentStyle style_of(const CommentStyles& styles, CommentTool tool) {
    for (const auto& [t, style] : styles)
        if (t == tool) return style;
    return CommentStyle{};
}

void store_style(CommentStyles& styles, CommentTool tool, const CommentStyle& style) {
    for (auto& [t, saved] : styles)
        if (t == tool) {
            saved = style;
            return;
        }
    styles.emplace_back(tool, style);
}

Json serialize_comment_style(CommentTool tool, const CommentStyle& style) {
    return Json{{"tool", std::string(command_id(tool))},
                {"color", rgb_json(style.color)},
                {"opacity", style.opacity},
                {"width", style.width},
                {"fill", style.fill ? rgb_json(*style.fill) : Json()}};
}

Json serialize(const CommentStyles& styles) {
    Json out = Json::array();
    for (const auto& [tool, style] : styles) out.push_back(serialize_comment_style(tool, style));
    return out;
}

void merge_comment_styles(CommentStyles& styles, const Json& value) {
    if (!value.is_array()) return;
    for (const Json& element : value) {
        if (!element.is_object()) continue;
        auto tool_word = element.find("tool");
        if (tool_word == element.end() || !tool_word->is_string()) continue;
        const auto tool = comment_tool_from_command(tool_word->get_ref<const std::string&>());
        if (!tool) continue;
        for (auto& [t, style] : styles)
            if (t == *tool) merge_element(style, element);
    }
}

std::string default_author(const i18n::EnvironmentLookup& environment) {
    for (std::string_view name : {"USER", "USERNAME", "LOGNAME"})
        if (auto v = environment(name); v && !base::trim_ascii(*v).empty()) return *v;
    return "Guest";
}

std::optional<std::string> read_author(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string_view trimmed = base::trim_ascii(value.get_ref<const std::string&>());
    if (trimmed.empty()) return std::nullopt;
    // Cut after the 200th character, never inside one.
    std::size_t end = 0;
    for (std::size_t n = 0; n < kAuthorLimit && end < trimmed.size(); ++n) {
        std::size_t len = 1;
        bool ok = true;
        base::decode_utf8_at(base::as_bytes(trimmed), end, len, ok);
        end += len;
    }
    return std::string(trimmed.substr(0, end));
}

}  // namespace zantorel::gui::settings
