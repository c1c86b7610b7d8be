// Fields, draws and exclusion groups, and the saved form of choice-list values.
#include <algorithm>

#include "template/reading.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/template_readers.hpp"

namespace zantorel::xfa {

using detail::attribute_is;
using detail::read_presence;
using detail::trimmed_attribute;

namespace {

constexpr std::size_t kMaxItems = 1000;
constexpr std::size_t kMaxWarningsForItems = 100;

WidgetKind widget_kind(std::string_view name) {
    static constexpr std::pair<std::string_view, WidgetKind> kinds[] = {
        {"textEdit", WidgetKind::TextEdit},       {"numericEdit", WidgetKind::NumericEdit},
        {"dateTimeEdit", WidgetKind::DateTimeEdit}, {"checkButton", WidgetKind::CheckButton},
        {"choiceList", WidgetKind::ChoiceList},   {"button", WidgetKind::Button},
        {"signature", WidgetKind::Signature},     {"imageEdit", WidgetKind::ImageEdit},
        {"barcode", WidgetKind::Barcode},         {"passwordEdit", WidgetKind::PasswordEdit},
    };
    for (const auto& [text, kind] : kinds)
        if (name == text) return kind;
    return WidgetKind::Other;
}

// The first child of `ui` that is neither `extras` nor `picture`.
XmlNode widget_element(XmlNode ui) {
    if (!ui) return {};
    for (XmlNode child : ui.child_elements())
        if (child.local_name() != "extras" && child.local_name() != "picture") return child;
    return {};
}

// The trimmed text of an element; none when missing or empty.
std::optional<std::string> trimmed_text(XmlNode element) {
    if (!element) return std::nullopt;
    const std::string text = element_text(element);
    const std::string_view trimmed = base::trim_white_space(text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::optional<std::string> tool_tip_of(XmlNode element) {
    const XmlNode assist = element.child_element("assist");
    return assist ? trimmed_text(assist.child_element("toolTip")) : std::nullopt;
}

XfaCaption read_caption(XmlNode element, Warnings& warnings) {
    XfaCaption caption;
    if (const auto reserve = detail::measurement_attribute(element, "reserve"); reserve && *reserve >= 0)
        caption.reserve = reserve;
    const auto placement = element.attribute("placement");
    if (placement == "right") caption.placement = CaptionPlacement::Right;
    else if (placement == "top") caption.placement = CaptionPlacement::Top;
    else if (placement == "bottom") caption.placement = CaptionPlacement::Bottom;
    else if (placement == "inline") caption.placement = CaptionPlacement::Inline;
    caption.presence = read_presence(trimmed_attribute(element, "presence"));
    caption.value = read_value(element.child_element("value"), warnings);
    caption.font = read_font(element.child_element("font"));
    caption.para = read_para(element.child_element("para"));
    return caption;
}

bool is_save_candidate(XmlNode items) {
    return attribute_is(items, "save", "1") || attribute_is(items, "presence", "hidden");
}

// The display and save lists of the field's `items` children; the warning of lists
// over the limit.
void read_field_items(XmlNode element, FieldNode& field, Warnings& warnings) {
    std::vector<XmlNode> lists;
    for (XmlNode child : element.child_elements())
        if (child.local_name() == "items") lists.push_back(child);
    if (lists.empty()) return;
    XmlNode display;
    for (XmlNode items : lists)
        if (!is_save_candidate(items)) {
            display = items;
            break;
        }
    if (!display) display = lists.front();
    XmlNode save;
    for (XmlNode items : lists)
        if (is_save_candidate(items) && items != display) {
            save = items;
            break;
        }
    bool overflow = false;
    field.display_items = read_items(display, overflow);
    if (save) field.save_items = read_items(save, overflow);
    if (!field.save_items.empty())
        for (std::size_t i = field.save_items.size(); i < field.display_items.size(); ++i)
            field.save_items.push_back(field.display_items[i]);
    if (overflow && warnings.size() < kMaxWarningsForItems) {
        const auto name = element.attribute("name");
        const std::string subject = name ? "the choice list " + std::string(*name) : std::string("a choice list");
        warnings.push_back(subject + " has more than " + std::to_string(kMaxItems) + " items; the rest are left out");
    }
}

std::optional<std::string> validate_message_of(XmlNode validate) {
    const XmlNode message = validate ? validate.child_element("message") : XmlNode();
    if (!message) return std::nullopt;
    XmlNode chosen;
    for (XmlNode child : message.child_elements()) {
        if (child.local_name() != "text") continue;
        if (attribute_is(child, "name", "scriptTest")) {
            chosen = child;
            break;
        }
        if (!chosen) chosen = child;
    }
    return trimmed_text(chosen);
}

std::optional<XfaScript> script_of(XmlNode element, std::string_view child, std::string trigger) {
    const XmlNode holder = element.child_element(child);
    const XmlNode script = holder ? holder.child_element("script") : XmlNode();
    if (!script) return std::nullopt;
    return read_script(script, std::move(trigger));
}

}  // namespace

std::vector<std::string> read_items(XmlNode items, bool& overflow) {
    std::vector<std::string> entries;
    for (XmlNode child : items.child_elements()) {
        if (entries.size() == kMaxItems) {
            overflow = true;
            break;
        }
        entries.push_back(element_text(child));
    }
    return entries;
}

FieldNode read_field(XmlNode element, Warnings& warnings) {
    FieldNode field;
    field.common = read_common(element);
    const XmlNode ui = element.child_element("ui");
    const XmlNode widget = widget_element(ui);
    field.widget = widget ? widget_kind(widget.local_name()) : WidgetKind::TextEdit;
    if (widget) {
        if (const auto size = detail::measurement_attribute(widget, "size"); size && *size > 0) field.button_size = size;
        field.round_shape = attribute_is(widget, "shape", "round");
        field.multi_line = attribute_is(widget, "multiLine", "true", "1");
        field.widget_border = read_border(widget.child_element("border"));
        field.widget_margin = read_margin(widget.child_element("margin"));
        if (field.widget == WidgetKind::ChoiceList) {
            field.list_box = attribute_is(widget, "open", "always", "multiSelect");
            field.multi_select = attribute_is(widget, "open", "multiSelect");
            field.text_entry = attribute_is(widget, "textEntry", "true", "1");
        }
    }
    if (ui) field.picture = trimmed_text(ui.child_element("picture"));

    read_field_items(element, field, warnings);
    if (const XmlNode caption = element.child_element("caption")) field.caption = read_caption(caption, warnings);
    const XmlNode value = element.child_element("value");
    field.value = read_value(value, warnings);
    if (value) {
        if (const auto max = detail::child_attribute(value, "text", "maxChars"))
            if (const auto count = detail::read_unsigned(base::trim_white_space(*max)); count && *count > 0)
                field.max_chars = count;
    }
    field.numeric = field.widget == WidgetKind::NumericEdit ||
                    (value && (value.child_element("decimal") || value.child_element("float") ||
                               value.child_element("integer")));

    field.tool_tip = tool_tip_of(element);
    const auto access = element.attribute("access");
    if (access == "readOnly") field.access = Access::ReadOnly;
    else if (access == "protected") field.access = Access::Protected;
    else if (access == "nonInteractive") field.access = Access::NonInteractive;
    field.events = read_events(element);
    field.calculate = script_of(element, "calculate", "calculate");
    field.validate = script_of(element, "validate", "validate");
    field.validate_message = validate_message_of(element.child_element("validate"));
    return field;
}

DrawNode read_draw(XmlNode element, Warnings& warnings) {
    DrawNode draw;
    draw.common = read_common(element);
    draw.value = read_value(element.child_element("value"), warnings);
    return draw;
}

ExclGroupNode read_excl_group(XmlNode element, Warnings& warnings) {
    ExclGroupNode group;
    group.common = read_common(element);
    group.layout = read_layout_kind(element.attribute("layout"));
    for (XmlNode child : element.child_elements())
        if (child.local_name() == "field") group.fields.push_back(read_field(child, warnings));
    group.tool_tip = tool_tip_of(element);
    group.events = read_events(element);
    return group;
}

std::string item_saved_value(const FieldNode& field, std::string_view value) {
    if (std::find(field.save_items.begin(), field.save_items.end(), value) != field.save_items.end())
        return std::string(value);
    const auto display = std::find(field.display_items.begin(), field.display_items.end(), value);
    if (display != field.display_items.end()) {
        const auto j = static_cast<std::size_t>(display - field.display_items.begin());
        if (j < field.save_items.size()) return field.save_items[j];
    }
    return std::string(value);
}

std::string field_saved_value(const FieldNode& field, std::string_view value) {
    if (field.widget != WidgetKind::ChoiceList) return std::string(value);
    const auto pieces = base::split_at_any(value, "\n");
    if (field.multi_select) {
        const std::size_t most = std::max<std::size_t>(field.display_items.size(), 1);
        std::vector<std::string> taken;
        for (std::string_view piece : pieces) {
            if (taken.size() >= most) break;
            piece = base::trim_white_space(piece);
            if (piece.empty()) continue;
            std::string mapped = item_saved_value(field, piece);
            if (std::find(taken.begin(), taken.end(), mapped) == taken.end()) taken.push_back(std::move(mapped));
        }
        std::string joined;
        for (std::size_t i = 0; i < taken.size(); ++i) {
            if (i) joined.push_back('\n');
            joined += taken[i];
        }
        return joined;
    }
    for (std::string_view piece : pieces) {
        const std::string_view trimmed = base::trim_white_space(piece);
        if (!trimmed.empty()) return item_saved_value(field, trimmed);
    }
    return item_saved_value(field, "");
}

}  // namespace zantorel::xfa
