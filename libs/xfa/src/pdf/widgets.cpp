// The widget annotation (and field) of each placed form field: a merged field and widget
// for most kinds, a kid of a group parent made on first use for radio buttons. Every
// dictionary carries the SOM path of its field under ZTSom.
#include <algorithm>
#include <cmath>
#include <set>

#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/data.hpp"
#include "zantorel/xfa/static_form.hpp"

namespace zantorel::xfa {

namespace {

constexpr std::uint64_t kMaxWrittenLength = 100'000;
constexpr std::int64_t kReadOnly = 1;
constexpr std::int64_t kMultiline = 4096;
constexpr std::int64_t kPassword = 8192;
constexpr std::int64_t kNoToggleToOff = 16384;
constexpr std::int64_t kRadio = 32768;
constexpr std::int64_t kPushbutton = 65536;
constexpr std::int64_t kCombo = 131072;
constexpr std::int64_t kEdit = 262144;
constexpr std::int64_t kMultiSelect = 2097152;

// The characters a date pattern may hold; anything else would reach the script unescaped.
constexpr std::string_view kDatePatternChars = "ymdj-/.,: ";
constexpr std::string_view kDefaultDatePattern = "yyyy-mm-dd";

cos::Object text_string(std::string_view text) { return cos::Object::string(cos::encode_text_string(text)); }
cos::Object literal(std::string_view bytes) { return cos::Object::string(cos::PdfString::literal(bytes)); }
cos::Object real(double v) { return cos::Object::real(v); }

cos::Object color_array(const Rgb& color) {
    return cos::Object::array({real(std::clamp(color.r, 0.0, 1.0)), real(std::clamp(color.g, 0.0, 1.0)),
                               real(std::clamp(color.b, 0.0, 1.0))});
}

std::string_view widget_resource(const WidgetFont& font) {
    return standard_font_resource(font.family, font.bold, font.italic).resource;
}

// The lines of a multi-select value, CR before LF dropped, empty lines skipped.
std::vector<std::string_view> value_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

void add_text_keys(cos::Dictionary& dict, const XfaWidget& widget) {
    dict.set("FT", cos::Object::name("Tx"));
    if (widget.max_length)
        dict.set("MaxLen", cos::Object::from_i64(static_cast<std::int64_t>(std::min(*widget.max_length, kMaxWrittenLength))));
}

void add_alignment(cos::Dictionary& dict, const XfaWidget& widget) {
    if (widget.h_align == HAlign::Center) dict.set("Q", cos::Object::from_i64(1));
    if (widget.h_align == HAlign::Right) dict.set("Q", cos::Object::from_i64(2));
}

void add_values(cos::Dictionary& dict, const XfaWidget& widget) {
    if (widget.value) dict.set("V", text_string(*widget.value));
    if (widget.default_value) dict.set("DV", text_string(*widget.default_value));
}

std::string date_call(std::string_view function, std::string_view pattern) {
    return std::string(function) + "(\"" + std::string(pattern) + "\");";
}

void add_date_actions(cos::Dictionary& dict, std::string_view pattern) {
    if (pattern.empty() || pattern.find_first_not_of(kDatePatternChars) != std::string_view::npos)
        pattern = kDefaultDatePattern;
    cos::Dictionary actions;
    actions.set("F", cos::Object::from_dictionary(javascript_action(date_call("AFDate_FormatEx", pattern))));
    actions.set("K", cos::Object::from_dictionary(javascript_action(date_call("AFDate_KeystrokeEx", pattern))));
    dict.set("AA", cos::Object::from_dictionary(std::move(actions)));
}

void add_choice_keys(cos::Dictionary& dict, const XfaWidget& widget, const XfaWidgetKind::Choice& choice) {
    dict.set("FT", cos::Object::name("Ch"));
    cos::Array options;
    for (const auto& [save, display] : choice.items) {
        if (save == display)
            options.push_back(text_string(display));
        else
            options.push_back(cos::Object::array({text_string(save), text_string(display)}));
    }
    dict.set("Opt", cos::Object::array(std::move(options)));
    add_alignment(dict, widget);
    if (widget.value) {
        dict.set("V", choice_value_object(choice.multi_select, *widget.value));
        std::vector<std::string_view> pieces =
            choice.multi_select ? value_lines(*widget.value) : std::vector<std::string_view>{*widget.value};
        std::set<std::int64_t> positions;
        for (std::string_view piece : pieces) {
            const auto found = std::ranges::find_if(choice.items, [&](const auto& item) { return item.first == piece; });
            if (found != choice.items.end()) positions.insert(found - choice.items.begin());
        }
        if (!positions.empty()) {
            cos::Array indexes;
            for (std::int64_t p : positions) indexes.push_back(cos::Object::from_i64(p));
            dict.set("I", cos::Object::array(std::move(indexes)));
        }
    }
    if (widget.default_value) dict.set("DV", choice_value_object(choice.multi_select, *widget.default_value));
}

XfaResult<cos::Object> two_state_appearance(cos::Document& document, const std::string& on_state, double w, double h) {
    cos::Dictionary states;
    for (const std::string& state : {on_state, std::string("Off")}) {
        cos::Dictionary dict;
        dict.set("Type", cos::Object::name("XObject"));
        dict.set("Subtype", cos::Object::name("Form"));
        dict.set("BBox", cos::Object::array({real(0), real(0), real(w), real(h)}));
        auto id = add_new_object(document, cos::Object::stream(cos::Stream::make(std::move(dict), std::string_view())));
        if (!id) return std::unexpected(id.error());
        states.set(state, cos::Object::reference(*id));
    }
    cos::Dictionary appearance;
    appearance.set("N", cos::Object::from_dictionary(std::move(states)));
    return cos::Object::from_dictionary(std::move(appearance));
}

cos::Object item_texts(const std::vector<std::string>& texts) {
    cos::Array out;
    for (const std::string& text : texts) out.push_back(text_string(text));
    return cos::Object::array(std::move(out));
}

XfaResult<void> add_check_keys(StaticFormContext& context, cos::Dictionary& dict, const XfaWidget& widget,
                               const XfaWidgetKind::Check& check) {
    const std::string state = on_state_name(check.on_value);
    dict.set("FT", cos::Object::name("Btn"));
    dict.set("V", cos::Object::name(widget.value ? state : "Off"));
    dict.set("AS", cos::Object::name(widget.value ? state : "Off"));
    if (widget.default_value && is_checked_value(*widget.default_value, state)) dict.set("DV", cos::Object::name(state));
    auto appearance = two_state_appearance(context.document, state, widget.w, widget.h);
    if (!appearance) return std::unexpected(appearance.error());
    dict.set("AP", std::move(*appearance));
    dict.set("ZTItems", item_texts(widget.item_texts));
    return {};
}

std::string group_som_path(std::string_view member_path) {
    const std::size_t dot = member_path.rfind('.');
    return std::string(dot == std::string_view::npos ? member_path : member_path.substr(0, dot));
}

XfaResult<cos::ObjectId> group_parent(StaticFormContext& context, const XfaWidget& widget, const std::string& group,
                                      const std::string& appearance_string) {
    if (const auto found = context.groups.find(group); found != context.groups.end()) return found->second.parent;
    cos::Dictionary parent;
    parent.set("FT", cos::Object::name("Btn"));
    parent.set("Ff", cos::Object::from_i64(kNoToggleToOff + kRadio));
    parent.set("T", text_string(group));
    parent.set("V", cos::Object::name("Off"));
    parent.set("DA", literal(appearance_string));
    parent.set("Kids", cos::Object::array({}));
    parent.set("ZTSom", text_string(group_som_path(widget.som_path)));
    auto id = add_new_object(context.document, cos::Object::from_dictionary(std::move(parent)));
    if (!id) return std::unexpected(id.error());
    context.groups.emplace(group, FieldGroup{*id, {}});
    context.fields.push_back(*id);
    ++context.field_count;
    return *id;
}

// A radio member's keys; its value is the on value of the selected member, so the group
// reads and writes one data value.
XfaResult<void> add_radio_keys(StaticFormContext& context, cos::Dictionary& dict, const XfaWidget& widget,
                               const XfaWidgetKind::Radio& radio, const std::string& appearance_string) {
    auto parent = group_parent(context, widget, radio.group_name, appearance_string);
    if (!parent) return std::unexpected(parent.error());
    dict.set("Parent", cos::Object::reference(*parent));
    const std::string state = on_state_name(radio.on_value);
    dict.set("AS", cos::Object::name(widget.value ? state : "Off"));
    if (widget.value) context.group_values[radio.group_name] = state;
    auto appearance = two_state_appearance(context.document, state, widget.w, widget.h);
    if (!appearance) return std::unexpected(appearance.error());
    dict.set("AP", std::move(*appearance));
    dict.set("ZTItems", item_texts({radio.on_value}));
    dict.remove("DA");
    return {};
}

void add_button_action(cos::Dictionary& dict, const std::optional<WidgetAction>& action) {
    if (!action) return;
    cos::Dictionary a;
    std::visit(
        [&](const auto& kind) {
            using T = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<T, WidgetAction::ResetForm>) {
                a.set("S", cos::Object::name("ResetForm"));
            } else if constexpr (std::is_same_v<T, WidgetAction::Print>) {
                a.set("S", cos::Object::name("Named"));
                a.set("N", cos::Object::name("Print"));
            } else if constexpr (std::is_same_v<T, WidgetAction::SaveAs>) {
                a.set("S", cos::Object::name("Named"));
                a.set("N", cos::Object::name("SaveAs"));
            } else if constexpr (std::is_same_v<T, WidgetAction::OpenUrl>) {
                a.set("S", cos::Object::name("URI"));
                a.set("URI", literal(kind.address));
            } else {
                dict.set("ZTXfaClick", cos::Object::boolean(true));
            }
        },
        action->action);
    if (!a.empty()) dict.set("A", cos::Object::from_dictionary(std::move(a)));
}

cos::Dictionary border_style(const WidgetLook& look) {
    cos::Dictionary bs;
    const bool drawn = look.border_kind != BorderKind::None;
    bs.set("W", real(drawn ? std::clamp(look.border_width, 0.1, 12.0) : 0.0));
    bs.set("S", cos::Object::name(look.border_kind == BorderKind::Underline ? "U" : "S"));
    return bs;
}

// The kind keys and the flag word they add.
XfaResult<void> add_kind_keys(StaticFormContext& context, cos::Dictionary& dict, cos::Dictionary& mk,
                              std::int64_t& flags, const XfaWidget& widget, const std::string& appearance_string) {
    return std::visit(
        [&](const auto& kind) -> XfaResult<void> {
            using T = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<T, XfaWidgetKind::Text> || std::is_same_v<T, XfaWidgetKind::Password> ||
                          std::is_same_v<T, XfaWidgetKind::Date>) {
                add_text_keys(dict, widget);
                add_alignment(dict, widget);
                add_values(dict, widget);
                if constexpr (std::is_same_v<T, XfaWidgetKind::Date>) add_date_actions(dict, kind.pattern);
                if (widget.multi_line) flags |= kMultiline;
                if constexpr (std::is_same_v<T, XfaWidgetKind::Password>) flags |= kPassword;
            } else if constexpr (std::is_same_v<T, XfaWidgetKind::Choice>) {
                add_choice_keys(dict, widget, kind);
                if (!kind.list_box && kind.text_entry) flags |= kCombo | kEdit;
                if (kind.multi_select) flags |= kMultiSelect;
            } else if constexpr (std::is_same_v<T, XfaWidgetKind::Signature>) {
                dict.set("FT", cos::Object::name("Sig"));
                if (const SignedField* signed_field = context.signed_field_for(widget.som_path)) {
                    dict.set("V", signed_field->value);
                    if (signed_field->appearance) dict.set("AP", *signed_field->appearance);
                    flags = kReadOnly;
                }
            } else if constexpr (std::is_same_v<T, XfaWidgetKind::Image>) {
                dict.set("FT", cos::Object::name("Btn"));
                dict.set("ZTXfaImage", cos::Object::boolean(true));
                flags |= kPushbutton;
            } else if constexpr (std::is_same_v<T, XfaWidgetKind::Check>) {
                return add_check_keys(context, dict, widget, kind);
            } else if constexpr (std::is_same_v<T, XfaWidgetKind::Radio>) {
                return add_radio_keys(context, dict, widget, kind, appearance_string);
            } else {
                dict.set("FT", cos::Object::name("Btn"));
                mk.set("CA", text_string(kind.caption));
                flags |= kPushbutton;
                add_button_action(dict, widget.action);
            }
            return {};
        },
        widget.kind.kind);
}

}  // namespace

std::string default_appearance_string(const WidgetFont& font) {
    return "/" + std::string(widget_resource(font)) + " " + format_number(font.size) + " Tf " +
           format_rgb(font.color.r, font.color.g, font.color.b) + " rg";
}

cos::Object choice_value_object(bool multi_select, std::string_view text) {
    if (!multi_select) return text_string(text);
    const std::vector<std::string_view> lines = value_lines(text);
    if (lines.size() == 1) return text_string(lines.front());
    cos::Array out;
    for (std::string_view line : lines) out.push_back(text_string(line));
    return cos::Object::array(std::move(out));
}

std::string on_state_name(std::string_view on_value) {
    const std::string_view trimmed = base::trim_white_space(on_value);
    std::string name;
    base::for_each_utf8(trimmed, [&](char32_t c) {
        const bool replaced = base::is_white_space(c) || c < 0x20 || (c >= 0x7F && c <= 0x9F) ||
                              std::u32string_view(U"()<>[]{}/%#").find(c) != std::u32string_view::npos;
        base::append_utf8(name, replaced ? U'_' : c);
    });
    if (name.empty() || name == "Off") return "Yes";
    return name;
}

cos::Dictionary javascript_action(std::string_view script) {
    cos::Dictionary action;
    action.set("S", cos::Object::name("JavaScript"));
    action.set("JS", literal(script));
    return action;
}

bool is_written_field(const cos::Document& document, const cos::Object& entry) {
    if (!entry.as_reference()) return false;
    const cos::ObjectRef object = document.resolve(entry);
    const cos::Dictionary* dict = object->as_dictionary();
    return dict && !object->as_stream() && dict->contains_key("ZTSom");
}

XfaResult<cos::ObjectId> write_widget(StaticFormContext& context, const XfaWidget& widget, double page_height,
                                      cos::ObjectId page) {
    const std::string appearance_string = default_appearance_string(widget.font);
    cos::Dictionary dict;
    dict.set("Type", cos::Object::name("Annot"));
    dict.set("Subtype", cos::Object::name("Widget"));
    dict.set("F", cos::Object::from_i64(4));
    dict.set("P", cos::Object::reference(page));
    dict.set("Rect", cos::Object::array({real(widget.x), real(page_height - (widget.y + widget.h)),
                                         real(widget.x + widget.w), real(page_height - widget.y)}));
    dict.set("DA", literal(appearance_string));
    if (widget.tool_tip) dict.set("TU", text_string(*widget.tool_tip));
    dict.set("ZTSom", text_string(widget.som_path));
    cos::Dictionary mk;
    if (widget.look.border_color && widget.look.border_kind != BorderKind::None)
        mk.set("BC", color_array(*widget.look.border_color));
    if (widget.look.fill) mk.set("BG", color_array(*widget.look.fill));
    dict.set("BS", cos::Object::from_dictionary(border_style(widget.look)));
    std::int64_t flags = widget.read_only ? kReadOnly : 0;
    if (auto added = add_kind_keys(context, dict, mk, flags, widget, appearance_string); !added)
        return std::unexpected(added.error());
    const auto* radio = std::get_if<XfaWidgetKind::Radio>(&widget.kind.kind);
    if (!mk.empty()) dict.set("MK", cos::Object::from_dictionary(std::move(mk)));
    if (flags != 0) dict.set("Ff", cos::Object::from_i64(flags));
    if (!radio) dict.set("T", text_string(widget.partial_name));
    auto id = add_new_object(context.document, cos::Object::from_dictionary(std::move(dict)));
    if (!id) return std::unexpected(id.error());
    if (radio) {
        context.groups[radio->group_name].kids.push_back(*id);
    } else {
        context.fields.push_back(*id);
        ++context.field_count;
    }
    return *id;
}

const SignedField* StaticFormContext::signed_field_for(std::string_view som_path) const {
    if (const auto found = signed_fields.find(std::string(som_path)); found != signed_fields.end()) return &found->second;
    const DataPath steps = som_path_steps(som_path);
    if (steps.empty()) return nullptr;
    for (const auto& [name, field] : signed_fields)
        if (som_path_steps(name) == steps) return &field;
    return nullptr;
}

}  // namespace zantorel::xfa
