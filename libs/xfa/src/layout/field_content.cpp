// Field content at layout: borders, captions, fixed content and widget records.
#include "layout/field_content.hpp"

#include <algorithm>
#include <cmath>

#include "data/data_lookup.hpp"
#include "layout/white_space.hpp"
#include "zantorel/base/base64.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/dates.hpp"
#include "zantorel/xfa/paths.hpp"
#include "zantorel/xfa/pictures.hpp"
#include "zantorel/xfa/text_layout.hpp"

namespace zantorel::xfa {

namespace {

// A Base64 text this long or longer decodes to more than 32 MiB.
constexpr std::size_t kMaxPictureText = 44'739'245;
constexpr std::string_view kDefaultDatePattern = "yyyy-mm-dd";

bool blank(std::string_view text) { return trim_white_space_fast(text).empty(); }
std::string trimmed(std::string_view text) { return std::string(trim_white_space_fast(text)); }

bool is_ascii_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }


Rgb rgb(const XfaColor& color) { return {color.red, color.green, color.blue}; }

std::string field_som_path(const LayoutContext& context, const FieldNode& field, std::uint64_t index) {
    return child_som_path(context.som_path, field.common.name ? std::string_view(*field.common.name) : "field", index);
}

// Cuts the caption's box off the field box and draws the caption when it is visible.
XfaResult<void> lay_out_caption(LayoutState& state, const FieldNode& field, LayoutRect& box,
                                const LayoutContext& field_context, const LayoutContext& context) {
    const std::optional<CaptionReserve> reserve = caption_reserve(field, box.w, field_context);
    if (!reserve) return {};
    const double t = std::fmax(reserve->room, 0.0);
    LayoutRect caption_box;
    switch (reserve->placement) {
    case CaptionPlacement::Right:
        caption_box = {box.x + box.w - std::fmin(t, box.w), box.y, std::fmin(t, box.w), box.h};
        box.w -= t;
        break;
    case CaptionPlacement::Top:
        caption_box = {box.x, box.y, box.w, std::fmax(std::fmin(t, box.h), 0.0)};
        box.y += t;
        box.h = std::fmax(box.h - t, 0.0);
        break;
    case CaptionPlacement::Bottom:
        caption_box = {box.x, box.y + box.h - std::fmin(t, box.h), box.w, std::fmax(std::fmin(t, box.h), 0.0)};
        box.h = std::fmax(box.h - t, 0.0);
        break;
    case CaptionPlacement::Left:
    case CaptionPlacement::Inline:
        caption_box = {box.x, box.y, std::fmin(t, box.w), box.h};
        box.x += t;
        box.w -= t;
        break;
    }
    const XfaCaption& caption = *field.caption;
    if (caption.presence != Presence::Visible) return {};
    return place_text(state, caption.value, caption_box, XfaFont::apply(context.font, caption.font),
                      XfaPara::apply(context.para, caption.para));
}

// The picture the data holds for an image field, or none with a warning when it is unusable.
std::optional<base::SharedBytes> data_picture(LayoutState& state, const FieldNode& field, const DataNode* data) {
    if (!data) return std::nullopt;
    const std::string_view value = data->value;
    std::string text;
    text.reserve(std::min(value.size(), kMaxPictureText));
    for (char c : value) {
        if (is_ascii_blank(c)) continue;
        text.push_back(c);
        if (text.size() >= kMaxPictureText) break;
    }
    if (text.empty()) return std::nullopt;
    const std::string name = field.common.name.value_or("an image field");
    if (text.size() >= kMaxPictureText) {
        add_warning(state, name + ": the picture in the data is larger than 32 MB and is left out");
        return std::nullopt;
    }
    auto decoded = base::decode_base64(text);
    if (!decoded) {
        add_warning(state, name + ": the data holds no readable picture (not base64) and is left out");
        return std::nullopt;
    }
    if (!picture_kind(*decoded)) {
        add_warning(state, name + ": the picture in the data is not a JPEG, PNG or GIF and is left out");
        return std::nullopt;
    }
    return base::SharedBytes(std::move(*decoded));
}

XfaResult<void> lay_out_image_content(LayoutState& state, const FieldNode& field, LayoutRect widget_box,
                                      const DataNode* data) {
    const LayoutRect picture_box = inset_by(widget_box, field.widget_margin);
    if (const std::optional<base::SharedBytes> picture = data_picture(state, field, data))
        return place_picture(state, *picture, "", picture_box);
    if (const XfaImage* image = field.value.as_image())
        return place_picture(state, image->data, image->content_type, picture_box);
    return {};
}

XfaResult<void> lay_out_barcode(LayoutState& state, const FieldNode& field, LayoutRect widget_box,
                                const LayoutContext& ctx, const DataNode* data) {
    add_warning(state, "barcode fields show their value as text, not as bars");
    std::optional<std::string> text;
    if (data) text = data->value;
    if (!text) text = field.value.text();
    if (!text || blank(*text)) return {};
    XfaPara para = ctx.para;
    para.h_align = HAlign::Center;
    return place_text(state, XfaValue{*text}, inset_by(widget_box, field.widget_margin), ctx.font, para);
}

// A multi-line text field without a height, taller than its content area: fixed text over
// as many pages as it needs. False when the field has no text and stays a widget.
XfaResult<bool> lay_out_long_text(LayoutState& state, const FieldNode& field, LayoutRect rect,
                                  LayoutRect widget_box, const LayoutContext& ctx,
                                  const DataNode* data) {
    if (field.widget != WidgetKind::TextEdit || !field.multi_line || field.common.h) return false;
    if (!(rect.h > state.current_area().h + 0.01)) return false;
    std::optional<std::string> text;
    if (data)
        if (std::string bound = field_text(*data); !blank(bound)) text = std::move(bound);
    if (!text)
        if (auto own = field.value.text(); own && !blank(*own)) text = std::move(own);
    if (!text) return false;
    add_warning(state, field.common.name.value_or("a text field") +
                           ": its text is longer than a page; it is shown across pages and can't be edited here");
    LayoutRect box = inset_by(widget_box, field.widget_margin);
    box = {box.x + 2, box.y + 2, std::fmax(box.w - 4, 0.0), std::fmax(box.h - 4, 0.0)};
    std::string_view kept = *text;
    while (!kept.empty() && (is_ascii_blank(kept.back()) || kept.back() == '\v')) kept.remove_suffix(1);
    XfaPara para = ctx.para;
    para.v_align = VAlign::Top;
    const LaidOutText laid = lay_out_text_lines(plain_text_paragraphs(kept), box, para,
                                                TextStyle::from_font(ctx.font), text_resolver(state));
    if (auto emitted = emit_text_runs(state, laid.runs); !emitted) return std::unexpected(emitted.error());
    return true;
}

std::string check_on_value(const FieldNode& field) {
    if (!field.display_items.empty() && !blank(field.display_items[0])) return trimmed(field.display_items[0]);
    return "1";
}

WidgetFont widget_font(const XfaFont& font) {
    const TextStyle style = TextStyle::from_font(font);
    return {style.size, rgb(font.color), style.family, font.bold, font.italic, font.underline};
}

}  // namespace

WidgetLook border_widget_look(const XfaBorder* border, bool check_box) {
    WidgetLook look;
    if (!border) {
        if (check_box) look = {Rgb{0, 0, 0}, Rgb{1, 1, 1}, 0.5, BorderKind::Box};
        return look;
    }
    const bool visible = border->presence == Presence::Visible;
    const XfaEdge* edges[] = {&border->top, &border->right, &border->bottom, &border->left};
    bool shown[4] = {};
    const XfaEdge* first = nullptr;
    for (int i = 0; i < 4; ++i) {
        shown[i] = visible && edges[i]->thickness > 0 && edges[i]->presence == Presence::Visible;
        if (shown[i] && !first) first = edges[i];
    }
    look.border_width = 0.5;
    if (first) {
        look.border_color = rgb(first->color);
        look.border_width = std::clamp(first->thickness, 0.1, 12.0);
    }
    const int count = shown[0] + shown[1] + shown[2] + shown[3];
    look.border_kind = count == 0 ? BorderKind::None : (count == 1 && shown[2] ? BorderKind::Underline : BorderKind::Box);
    if (visible && border->fill) look.fill = rgb(*border->fill);
    return look;
}

std::string widget_date_pattern(const std::optional<std::string>& picture) {
    if (!picture) return std::string(kDefaultDatePattern);
    std::string_view text = *picture;
    if (const std::size_t open = text.find('{'); open != std::string_view::npos) {
        if (const std::size_t close = text.find('}', open + 1); close != std::string_view::npos)
            text = text.substr(open + 1, close - open - 1);
    }
    text = trim_white_space_fast(text);
    constexpr std::string_view kAllowed = "YMDEJ-/.,: ";
    if (text.empty() || text.find_first_not_of(kAllowed) != std::string_view::npos)
        return std::string(kDefaultDatePattern);
    std::string pattern;
    for (char c : text) pattern.push_back(c == 'E' ? 'd' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return pattern;
}

std::optional<WidgetAction> click_action(const FieldNode& field) {
    const XfaScript* click = nullptr;
    for (const XfaScript& script : field.events)
        if (script.trigger == "click") {
            click = &script;
            break;
        }
    if (!click) return std::nullopt;
    const std::string& source = click->source;
    std::string_view t = trim_white_space_fast(source);
    while (t.ends_with(';')) t.remove_suffix(1);
    auto run_script = [&]() -> std::optional<WidgetAction> {
        if (blank(source)) return std::nullopt;
        return WidgetAction{WidgetAction::RunScript{source}};
    };
    if (t.find(';') != std::string_view::npos || t.find('\n') != std::string_view::npos) return run_script();
    auto has = [&](std::string_view part) { return source.find(part) != std::string::npos; };
    if (has("resetData")) return WidgetAction{WidgetAction::ResetForm{}};
    if (has("host.print") || has("execMenuItem(\"Print\")")) return WidgetAction{WidgetAction::Print{}};
    if (has("SaveAs") || has("execMenuItem(\"Save\")")) return WidgetAction{WidgetAction::SaveAs{}};
    if (const std::size_t call = source.find("launchURL("); call != std::string::npos) {
        const std::size_t quote = source.find_first_of("\"'", call + 10);
        if (quote == std::string::npos) return std::nullopt;
        const std::size_t close = source.find(source[quote], quote + 1);
        if (close == std::string::npos) return std::nullopt;
        return WidgetAction{WidgetAction::OpenUrl{source.substr(quote + 1, close - quote - 1)}};
    }
    return run_script();
}

XfaResult<void> lay_out_field(LayoutState& state, const FieldNode& field, LayoutRect rect,
                              const LayoutContext& context, std::uint64_t occurrence_index,
                              const GroupMemberFacts* member) {
    const LayoutContext ctx = settings_over(context, NodeRef::of(field));
    const bool button = field.widget == WidgetKind::Button;
    if (field.common.border && !button)
        if (auto drawn = draw_border(state, *field.common.border, rect); !drawn) return drawn;

    LayoutRect box = inset_by(rect, field.common.margin);
    std::string som_path = field_som_path(context, field, occurrence_index);
    const DataNode* data = bound_data(state, som_path);
    if (auto captioned = lay_out_caption(state, field, box, ctx, context); !captioned) return captioned;
    const LayoutRect widget_box = box;

    if (field.widget == WidgetKind::ImageEdit)
        if (auto placed = lay_out_image_content(state, field, widget_box, data); !placed) return placed;
    if (field.widget == WidgetKind::Barcode) return lay_out_barcode(state, field, widget_box, ctx, data);
    if (field.widget == WidgetKind::Other) {
        add_warning(state, "a field of an unknown kind is left blank");
        return {};
    }
    if (field.access == Access::NonInteractive && !button)
        return place_text(state, field.value, inset_by(widget_box, field.widget_margin), ctx.font, ctx.para);
    const XfaResult<bool> long_text = lay_out_long_text(state, field, rect, widget_box, ctx, data);
    if (!long_text) return std::unexpected(long_text.error());
    if (*long_text) return {};

    // Every member of a widget record has its own initialiser: no zeroing first. The record
    // is allocated apart from its count: together they would pass 512 bytes, and the
    // allocator would give each a 640-byte block.
    std::shared_ptr<XfaWidget> widget(new XfaWidget);
    const bool caption_font = button && field.caption;
    const XfaFont font = caption_font ? XfaFont::apply(context.font, field.caption->font) : ctx.font;
    const XfaPara para = caption_font ? XfaPara::apply(context.para, field.caption->para) : ctx.para;
    widget->font = widget_font(font);
    widget->h_align = para.h_align;
    widget->partial_name =
        unique_field_name(state, field.common.name ? std::string_view(*field.common.name) : std::string_view("field"));
    widget->som_path = std::move(som_path);
    widget->read_only = field.access == Access::ReadOnly || field.access == Access::Protected;
    widget->multi_line = field.multi_line;
    widget->tool_tip = member && member->tool_tip ? member->tool_tip : field.tool_tip;
    widget->max_length = field.max_chars;

    std::optional<std::string> data_value;
    if (data) {
        // A node without children holds its field text as its value: read in place.
        std::string joined;
        if (!data->children.empty()) joined = field_text(*data);
        const std::string_view text = data->children.empty() ? std::string_view(data->value) : std::string_view(joined);
        if (const std::string_view kept = trim_white_space_fast(text); !kept.empty()) data_value = std::string(kept);
    }
    std::optional<std::string> default_value;
    if (auto own = field.value.text()) {
        std::string saved = field_saved_value(field, trimmed(*own));
        if (!saved.empty()) default_value = std::move(saved);
    }
    const std::optional<std::string>& current = data_value ? data_value : default_value;
    widget->default_value = default_value;

    switch (field.widget) {
    case WidgetKind::TextEdit:
    case WidgetKind::NumericEdit:
        widget->kind.kind = XfaWidgetKind::Text{};
        widget->value = current;
        break;
    case WidgetKind::PasswordEdit:
        widget->kind.kind = XfaWidgetKind::Password{};
        widget->value = current;
        break;
    case WidgetKind::DateTimeEdit: {
        const std::string pattern = widget_date_pattern(field.picture);
        widget->value = data_value ? std::optional(format_data_date(*data_value, pattern)) : default_value;
        widget->kind.kind = XfaWidgetKind::Date{pattern};
        break;
    }
    case WidgetKind::CheckButton: {
        const std::string on = check_on_value(field);
        if (member) {
            widget->kind.kind = XfaWidgetKind::Radio{member->group_name, member->on_value};
            widget->item_texts = {member->on_value};
            if (member->selected) widget->value = on;
        } else {
            widget->kind.kind = XfaWidgetKind::Check{on};
            if (current && is_checked_value(*current, on)) widget->value = on;
            widget->item_texts = {on, field.display_items.size() > 1 ? field.display_items[1] : std::string()};
        }
        break;
    }
    case WidgetKind::ChoiceList: {
        XfaWidgetKind::Choice choice;
        for (std::size_t i = 0; i < field.display_items.size(); ++i)
            choice.items.emplace_back(i < field.save_items.size() ? field.save_items[i] : field.display_items[i],
                                      field.display_items[i]);
        choice.list_box = field.list_box;
        choice.multi_select = field.multi_select;
        choice.text_entry = field.text_entry;
        widget->kind.kind = std::move(choice);
        if (current) widget->value = field_saved_value(field, *current);
        break;
    }
    case WidgetKind::Button: {
        std::string caption;
        if (field.caption)
            if (auto text = field.caption->value.text()) caption = trimmed(*text);
        widget->kind.kind = XfaWidgetKind::Button{std::move(caption)};
        widget->action = click_action(field);
        break;
    }
    case WidgetKind::Signature: widget->kind.kind = XfaWidgetKind::Signature{}; break;
    case WidgetKind::ImageEdit:
    case WidgetKind::Barcode:
    case WidgetKind::Other: widget->kind.kind = XfaWidgetKind::Image{}; break;
    }

    const bool check_like = field.widget == WidgetKind::CheckButton;
    if (button)
        widget->look = border_widget_look(field.common.border ? &*field.common.border : nullptr, false);
    else if (field.widget == WidgetKind::ImageEdit)
        widget->look = {};
    else
        widget->look = border_widget_look(field.widget_border ? &*field.widget_border : nullptr, check_like);

    LayoutRect widget_rect = widget_box;
    if (check_like) {
        const double side = std::fmin(std::fmin(field.button_size.value_or(10), std::fmax(widget_box.w, 1.0)),
                                      std::fmax(widget_box.h, 1.0));
        widget_rect.x = widget_box.x + field.widget_margin.left;
        switch (ctx.para.v_align) {
        case VAlign::Top: widget_rect.y = widget_box.y + field.widget_margin.top; break;
        case VAlign::Middle: widget_rect.y = widget_box.y + (widget_box.h - side) / 2; break;
        case VAlign::Bottom: widget_rect.y = widget_box.y + widget_box.h - side - field.widget_margin.bottom; break;
        }
        widget_rect.w = widget_rect.h = side;
    }
    if (!(widget_rect.w >= 1) || !(widget_rect.h >= 1)) return {};
    widget->x = widget_rect.x;
    widget->y = widget_rect.y;
    widget->w = widget_rect.w;
    widget->h = widget_rect.h;
    ++state.field_count;
    return push_page_item(state, {PageItem::Field{std::move(widget)}});
}

}  // namespace zantorel::xfa
