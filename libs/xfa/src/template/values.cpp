// The content of `value` elements: texts, rich text reduced to paragraphs of styled runs,
// pictures decoded under their size limit, lines and rectangles.
#include "template/reading.hpp"
#include "zantorel/base/base64.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/template_readers.hpp"

namespace zantorel::xfa {

namespace {

constexpr std::size_t kMaxPictureBytes = 33'554'432;
// One more than the Base64 length of the largest picture.
constexpr std::size_t kMaxPictureText = 44'739'245;
constexpr std::size_t kMaxRichDepth = 64;
constexpr std::string_view kPictureTooLarge = "an image is larger than 32 MB; it is left out";
constexpr std::string_view kPictureUndecodable = "an image's base64 data could not be decoded; it is left out";

bool is_text_kind(std::string_view name) {
    return name == "text" || name == "date" || name == "time" || name == "dateTime" || name == "integer" ||
           name == "decimal" || name == "float" || name == "boolean";
}

bool is_ascii_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

XfaValue read_picture(XmlNode image, Warnings& warnings) {
    std::string collected;
    for (XmlNode at = image.first_child(); at; at = at.next_in(image)) {
        if (!at.is_text()) continue;
        for (char c : at.text()) {
            if (is_ascii_blank(c)) continue;
            collected.push_back(c);
            if (collected.size() >= kMaxPictureText) break;
        }
        if (collected.size() >= kMaxPictureText) {
            warnings.emplace_back(kPictureTooLarge);
            return {};
        }
    }
    base::ByteVec bytes;
    const auto encoding = image.attribute("transferEncoding");
    if (!encoding || *encoding == "base64") {
        auto decoded = base::decode_base64(collected);
        if (!decoded) {
            warnings.emplace_back(kPictureUndecodable);
            return {};
        }
        bytes = std::move(*decoded);
    } else {
        bytes = base::to_vec(collected);
    }
    if (bytes.size() > kMaxPictureBytes) {
        warnings.emplace_back(kPictureTooLarge);
        return {};
    }
    return XfaValue{XfaImage{std::string(image.attribute("contentType").value_or("")), base::SharedBytes(std::move(bytes))}};
}

// "name: value; ..." declarations, each name and value trimmed; pieces without ":" left out.
template <class Take>
void for_each_declaration(std::optional<std::string_view> style, Take&& take) {
    if (!style) return;
    for (std::string_view declaration : base::split_at_any(*style, ";")) {
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos) continue;
        take(base::trim_white_space(declaration.substr(0, colon)), base::trim_white_space(declaration.substr(colon + 1)));
    }
}

void open_paragraph(std::vector<RichParagraph>& paragraphs, std::vector<bool>& flags, std::optional<HAlign> align,
                    bool line_break) {
    paragraphs.push_back(RichParagraph{{}, align});
    flags.push_back(line_break);
}

void append_run(std::vector<RichParagraph>& paragraphs, std::vector<bool>& flags, RichRun run) {
    if (paragraphs.empty()) open_paragraph(paragraphs, flags, std::nullopt, false);
    paragraphs.back().runs.push_back(std::move(run));
}

bool is_run_element(std::string_view name) {
    return name == "span" || name == "a" || name == "b" || name == "i" || name == "u" || name == "div" || name == "font";
}

std::optional<std::string_view> embed_attribute(XmlNode element) {
    for (std::size_t i = 0; i < element.attribute_count(); ++i) {
        const XmlAttribute a = element.attribute_at(i);
        if (a.local_name == "embed") return a.value;
    }
    return std::nullopt;
}

bool is_blank(const RichParagraph& paragraph) {
    for (const RichRun& run : paragraph.runs)
        if (run.embed || !base::trim_white_space(run.text).empty()) return false;
    return true;
}

// Blank paragraphs go unless a line break made them; none stays at the end.
std::vector<RichParagraph> cleaned(std::vector<RichParagraph> paragraphs, const std::vector<bool>& flags) {
    std::vector<RichParagraph> kept;
    for (std::size_t i = 0; i < paragraphs.size(); ++i)
        if (flags[i] || !is_blank(paragraphs[i])) kept.push_back(std::move(paragraphs[i]));
    while (!kept.empty() && is_blank(kept.back())) kept.pop_back();
    return kept;
}

XfaValue read_ex_data(XmlNode ex_data) {
    const auto type = ex_data.attribute("contentType");
    const XmlNode body = ex_data.child_element("body");
    if (!(type && type->find("html") != std::string_view::npos) && !body)
        return XfaValue{element_text(ex_data)};
    std::vector<RichParagraph> paragraphs;
    std::vector<bool> flags;
    read_rich_text(body ? body : ex_data, RunStyle{}, paragraphs, flags, 0);
    return XfaValue{cleaned(std::move(paragraphs), flags)};
}

}  // namespace

RunStyle read_run_style(const RunStyle& parent, std::optional<std::string_view> style) {
    RunStyle result = parent;
    for_each_declaration(style, [&](std::string_view name, std::string_view value) {
        if (name == "font-size") {
            const auto size = parse_measurement(value);
            result.size = size && *size > 0 ? size : std::nullopt;
        } else if (name == "font-style") {
            result.italic = value == "italic" || value == "oblique";
        } else if (name == "font-weight") {
            const auto weight = detail::read_unsigned(value);
            result.bold = value == "bold" || (weight && *weight >= 600);
        } else if (name == "text-decoration") {
            result.underline = value.find("underline") != std::string_view::npos;
        }
    });
    return result;
}

void read_rich_text(XmlNode element, const RunStyle& style, std::vector<RichParagraph>& paragraphs,
                    std::vector<bool>& flags, std::size_t depth) {
    if (depth > kMaxRichDepth) return;
    for (XmlNode child : element.children()) {
        if (child.is_text()) {
            if (!child.text().empty()) append_run(paragraphs, flags, RichRun{style, std::string(child.text()), {}});
            continue;
        }
        if (!child.is_element()) continue;
        const std::string_view name = child.local_name();
        if (name == "p") {
            std::optional<HAlign> align;
            for_each_declaration(child.attribute("style"), [&](std::string_view property, std::string_view value) {
                if (!align && property == "text-align") align = read_h_align(value);
            });
            open_paragraph(paragraphs, flags, align, false);
            read_rich_text(child, read_run_style(style, child.attribute("style")), paragraphs, flags, depth + 1);
            open_paragraph(paragraphs, flags, std::nullopt, false);
        } else if (name == "br") {
            open_paragraph(paragraphs, flags, std::nullopt, true);
        } else if (is_run_element(name)) {
            RunStyle own = read_run_style(style, child.attribute("style"));
            if (name == "b") own.bold = true;
            if (name == "i") own.italic = true;
            if (name == "u") own.underline = true;
            if (const auto embed = embed_attribute(child)) {
                std::string_view reference = *embed;
                while (reference.starts_with('#')) reference.remove_prefix(1);
                append_run(paragraphs, flags, RichRun{own, {}, std::string(reference)});
            }
            read_rich_text(child, own, paragraphs, flags, depth + 1);
        } else {
            read_rich_text(child, style, paragraphs, flags, depth + 1);
        }
    }
}

XfaValue read_value(XmlNode element, Warnings& warnings) {
    if (!element) return {};
    for (XmlNode child : element.child_elements()) {
        const std::string_view name = child.local_name();
        if (is_text_kind(name)) return XfaValue{element_text(child)};
        if (name == "exData") return read_ex_data(child);
        if (name == "image") return read_picture(child, warnings);
        if (name == "line") {
            const XmlNode edge = child.child_element("edge");
            return XfaValue{XfaLine{edge ? read_edge(edge) : XfaEdge{}, detail::attribute_is(child, "slope", "/")}};
        }
        if (name == "rectangle") return XfaValue{XfaRectangle{*read_border(child)}};
    }
    return {};
}

std::optional<std::string> XfaValue::text() const {
    if (const std::string* text = as_text()) return *text;
    if (const Rich* rich = as_rich()) {
        std::string joined;
        for (std::size_t i = 0; i < rich->size(); ++i) {
            if (i) joined.push_back('\n');
            for (const RichRun& run : (*rich)[i].runs) joined += run.text;
        }
        return joined;
    }
    return std::nullopt;
}

}  // namespace zantorel::xfa
