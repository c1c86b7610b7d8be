#include "zantorel/gui/forms/filling.hpp"

#include <algorithm>
#include <charconv>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::forms_ui {

namespace {

using ::zantorel::forms::FieldFlag;
using engine::FieldKind;

std::optional<std::string> first_value(const FormField& field) {
    if (field.value.empty()) return std::nullopt;
    return field.value.front();
}

const FormField* find_field(std::span<const FormField> fields, std::string_view name) {
    const auto found = std::ranges::find(fields, name, &FormField::name);
    return found == fields.end() ? nullptr : &*found;
}

engine::Edit fill_in(const std::string& name, engine::FieldValue value) {
    return engine::edits::FillField{name, std::move(value)};
}

bool fillable_kind(FieldKind kind) {
    return kind == FieldKind::Text || kind == FieldKind::Combo || kind == FieldKind::List;
}

// The number before the first "Tf" of a DA string, when it reads.
std::optional<double> da_font_size(std::string_view da) {
    std::optional<std::string_view> previous;
    std::size_t i = 0;
    while (i < da.size()) {
        while (i < da.size() && base::is_white_space(static_cast<unsigned char>(da[i]))) ++i;
        const std::size_t start = i;
        while (i < da.size() && !base::is_white_space(static_cast<unsigned char>(da[i]))) ++i;
        if (start == i) break;
        const std::string_view token = da.substr(start, i - start);
        if (token == "Tf") {
            if (!previous) return std::nullopt;
            double size = 0;
            const auto [end, ec] = std::from_chars(previous->data(), previous->data() + previous->size(), size);
            if (ec != std::errc() || end != previous->data() + previous->size()) return std::nullopt;
            return size;
        }
        previous = token;
    }
    return std::nullopt;
}

}  // namespace

std::string notice_text(const FormNotice& notice) {
    switch (notice.kind) {
        case FormNotice::Kind::FillingNotAllowed:
            return i18n::tr_string("The document's security settings don't allow filling in form fields");
        case FormNotice::Kind::FieldReadOnly:
            return i18n::fill_placeholders(i18n::tr("{name} is read-only"), {{"name", notice.field}});
        case FormNotice::Kind::ButtonWithoutAction:
            return i18n::fill_placeholders(i18n::tr("{name} has no action"), {{"name", notice.field}});
    }
    return {};
}

std::optional<Rect> widget_on_page(const FormField& field, std::size_t widget, std::size_t page,
                                   std::span<const PageGeometry> pages, const DrawnPage& drawn) {
    if (widget >= field.widgets.size() || page >= pages.size()) return std::nullopt;
    const ::zantorel::forms::FieldWidget& w = field.widgets[widget];
    if (w.page != page || w.hidden) return std::nullopt;
    const std::array<float, 4> rect{static_cast<float>(w.rect.x0), static_cast<float>(w.rect.y0),
                                    static_cast<float>(w.rect.x1), static_cast<float>(w.rect.y1)};
    return canvas::page_rect_to_screen(drawn.rect, drawn.rotation, pages, page, rect);
}

std::optional<WidgetHit> widget_at(std::span<const FormField> fields, std::size_t page,
                                   std::span<const PageGeometry> pages, const DrawnPage& drawn, Vec2 at) {
    if (!drawn.rect.contains(at)) return std::nullopt;
    for (std::size_t f = 0; f < fields.size(); ++f)
        for (std::size_t w = 0; w < fields[f].widgets.size(); ++w)
            if (const std::optional<Rect> r = widget_on_page(fields[f], w, page, pages, drawn); r && r->contains(at))
                return WidgetHit{f, w};
    return std::nullopt;
}

PointerShape field_pointer(const FormField& field, bool filling_allowed) {
    if (!filling_allowed) return PointerShape::NotAllowed;
    if (field.kind == FieldKind::Signature) return PointerShape::PointingHand;
    if (field.is_read_only()) return PointerShape::NotAllowed;
    if (field.kind == FieldKind::PushButton)
        return field.button_action ? PointerShape::PointingHand : PointerShape::NotAllowed;
    return field.kind == FieldKind::Text ? PointerShape::Text : PointerShape::PointingHand;
}

float view_scale(const DrawnPage& drawn) {
    const bool turned = drawn.rotation == 90 || drawn.rotation == 270;
    return drawn.rect.width() / std::max(turned ? drawn.height : drawn.width, 1.0f);
}

float field_font_size(std::string_view default_appearance, double widget_height, float scale) {
    const std::optional<double> stated = da_font_size(default_appearance);
    const double points = stated && *stated > 0 ? *stated : std::clamp(0.6 * widget_height, 6.0, 12.0);
    return std::clamp(static_cast<float>(points) * scale, 6.0f, 64.0f);
}

std::optional<engine::Edit> pending_change(const edits::FieldEditor& editor, std::span<const FormField> fields) {
    const FormField* field = find_field(fields, editor.name);
    if (!field) return std::nullopt;
    if (field->kind == FieldKind::List && !multi_select_list(*field)) return std::nullopt;
    return edits::pending_field_change(editor, fields);
}

void commit_field_editor(edits::TypedInput& input, std::span<const FormField> fields) {
    if (!input.field_editor) return;
    edits::FieldEditor editor = std::move(*input.field_editor);
    input.field_editor.reset();
    if (std::optional<engine::Edit> change = pending_change(editor, fields)) {
        // The editor stays with the edit: a refused value brings it back with its text.
        input.queued_edit = edits::QueuedEdit{std::move(*change), {}, std::move(editor), {}};
        return;
    }
    wipe_text(editor.text);
}

void drop_field_editor(edits::TypedInput& input, std::span<const FormField>) {
    if (!input.field_editor) return;
    wipe_text(input.field_editor->text);
    input.field_editor.reset();
}

FieldClick click_field(const FormField& field, std::size_t widget, bool filling_allowed,
                       std::span<const FormField> fields, edits::TypedInput& input) {
    FieldClick out;
    if (!filling_allowed) {
        out.notice = FormNotice{FormNotice::Kind::FillingNotAllowed, {}};
        return out;
    }
    if (field.is_read_only()) {
        out.notice = FormNotice{FormNotice::Kind::FieldReadOnly, field.name};
        return out;
    }
    switch (field.kind) {
        case FieldKind::CheckBox:
            drop_field_editor(input, fields);
            out.edit = fill_in(field.name, engine::FieldValue::Check{field.value.empty()});
            break;
        case FieldKind::Radio: {
            drop_field_editor(input, fields);
            const std::optional<std::string> current = first_value(field);
            const std::optional<std::string>& mine =
                widget < field.widgets.size() ? field.widgets[widget].on_state : std::nullopt;
            const bool toggles_off = mine == current && !field.has_flag(FieldFlag::NoToggleToOff);
            const std::optional<std::string> chosen = toggles_off ? std::nullopt : mine;
            if (chosen != current) out.edit = fill_in(field.name, engine::FieldValue::Radio{chosen});
            break;
        }
        case FieldKind::PushButton:
            if (field.button_action)
                out.button_action = std::pair{field.name, *field.button_action};
            else
                out.notice = FormNotice{FormNotice::Kind::ButtonWithoutAction, field.name};
            break;
        case FieldKind::Signature: out.signature_field = field.name; break;
        case FieldKind::Text:
        case FieldKind::Combo:
        case FieldKind::List:
            if (input.field_editor && input.field_editor->name == field.name && input.field_editor->widget == widget)
                break;
            commit_field_editor(input, fields);
            input.field_editor = edits::field_editor_for(field, widget);
            break;
    }
    return out;
}

std::vector<TabStop> tab_stops(std::span<const FormField> fields) {
    struct Candidate {
        TabStop stop;
        std::size_t order = 0;
    };
    std::vector<Candidate> candidates;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const FormField& field = fields[f];
        if (field.is_read_only() || !fillable_kind(field.kind)) continue;
        for (std::size_t w = 0; w < field.widgets.size(); ++w) {
            const ::zantorel::forms::FieldWidget& widget = field.widgets[w];
            if (!widget.page || widget.hidden) continue;
            candidates.push_back({{f, w, *widget.page}, widget.tab_order.value_or(0)});
        }
    }
    std::ranges::stable_sort(candidates, {}, &Candidate::order);
    std::vector<TabStop> out;
    out.reserve(candidates.size());
    for (const Candidate& c : candidates) out.push_back(c.stop);
    return out;
}

std::optional<TabStop> next_tab_stop(std::span<const FormField> fields, const edits::FieldEditor& editor,
                                     bool forward) {
    const std::vector<TabStop> stops = tab_stops(fields);
    auto is_field = [&](const TabStop& s) { return fields[s.field].name == editor.name; };
    auto current = std::ranges::find_if(stops, [&](const TabStop& s) { return is_field(s) && s.widget == editor.widget; });
    if (current == stops.end()) current = std::ranges::find_if(stops, is_field);
    if (current == stops.end()) return std::nullopt;
    const auto at = static_cast<std::size_t>(current - stops.begin());
    const std::size_t n = stops.size();
    return stops[forward ? (at + 1) % n : (at + n - 1) % n];
}

std::optional<std::string> date_picture(const FormField& field) {
    if (const auto* date = field.scripts.format.get_if<::zantorel::forms::AfFormat::Date>()) return date->picture;
    return std::nullopt;
}

bool multi_select_list(const FormField& field) {
    return field.kind == FieldKind::List && field.has_flag(FieldFlag::MultiSelect);
}

std::size_t character_count(std::string_view text) {
    std::size_t n = 0;
    base::for_each_utf8(text, [&](char32_t) { ++n; });
    return n;
}

std::string_view first_characters(std::string_view text, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < count && i < text.size(); ++n) i += base::decode_utf8(text, i).length;
    return text.substr(0, std::min(i, text.size()));
}

std::string masked_text(std::string_view text) {
    std::string out;
    base::for_each_utf8(text, [&](char32_t) { out += "\u2022"; });
    return out;
}

void wipe_text(std::string& text) {
    volatile char* bytes = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = 0;
    text.clear();
}

}  // namespace zantorel::gui::forms_ui
