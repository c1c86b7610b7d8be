#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/named_fields.hpp"

#include <string>

#include "zantorel/gui/input/text_fit.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui {

void report_widget(Context& ctx, const Response& response, WidgetRole role, std::string_view label,
                   std::optional<bool> selected, std::optional<double> value) {
    describe_widget(ctx, response.id, [&] {
        WidgetDescription d;
        d.role = role;
        d.enabled = response.enabled;
        d.selected = selected;
        d.value = value;
        d.label = std::string(label);
        return d;
    });
    note_widget_rect(ctx, response.id, response.rect);
}

void report_named_text_field(Context& ctx, WidgetId id, bool enabled, std::string_view text, std::string_view hint,
                             bool masked, std::string_view label) {
    describe_widget(ctx, id, [&] {
        WidgetDescription d;
        d.role = WidgetRole::TextField;
        d.enabled = enabled;
        if (masked) {
            for (std::size_t i = 0, n = char_count(text); i < n; ++i) d.text += "\xE2\x80\xA2";  // "•"
        } else {
            d.text = std::string(text);
        }
        d.hint = std::string(hint);
        if (!label.empty()) d.label = std::string(label);
        return d;
    });
}

void report_text_field(Context& ctx, WidgetId id, bool enabled, std::string_view text, std::string_view hint,
                       bool masked) {
    report_named_text_field(ctx, id, enabled, text, hint, masked, {});
}

}  // namespace zantorel::gui
