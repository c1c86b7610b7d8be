// The `color` and `display` constants, and colours as fields store and answer them.
#include <cmath>
#include <limits>

#include "document/natives.hpp"
#include "formcalc/numbers.hpp"
#include "zantorel/base/text.hpp"

namespace zantorel::js {

namespace {

struct NamedColor {
    std::string_view name;
    std::string_view space;
    std::vector<double> components;
};

// A colour component as stored: a decimal number with an optional sign, or "inf",
// "infinity" or "nan" in any case; no white space around it. Anything else reads as 0.
double component_value(std::string_view text) {
    bool negative = false;
    std::string_view body = text;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    const std::string word = body.size() <= 8 ? base::ascii_lower(body) : std::string();
    double value;
    if (word == "inf" || word == "infinity") {
        value = std::numeric_limits<double>::infinity();
    } else if (word == "nan") {
        value = std::numeric_limits<double>::quiet_NaN();
    } else if (body.empty() || body.front() == '-') {
        return 0;
    } else if (const std::optional<double> read = read_decimal(body)) {
        value = *read;
    } else {
        return 0;
    }
    return negative ? -value : value;
}

void push_color_array(duk_context* ctx, std::string_view space, const std::vector<double>& components) {
    duk_push_array(ctx);
    duk::push_text(ctx, space);
    duk_put_prop_index(ctx, -2, 0);
    for (std::size_t i = 0; i < components.size(); ++i) {
        duk_push_number(ctx, components[i]);
        duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i + 1));
    }
}

}  // namespace

void push_color_object(duk_context* ctx) {
    static const NamedColor kColors[] = {
        {"transparent", "T", {}},
        {"black", "G", {0}},
        {"white", "G", {1}},
        {"red", "RGB", {1, 0, 0}},
        {"green", "RGB", {0, 1, 0}},
        {"blue", "RGB", {0, 0, 1}},
        {"cyan", "CMYK", {1, 0, 0, 0}},
        {"magenta", "CMYK", {0, 1, 0, 0}},
        {"yellow", "CMYK", {0, 0, 1, 0}},
        {"dkGray", "G", {0.25}},
        {"gray", "G", {0.5}},
        {"ltGray", "G", {0.75}},
    };
    duk_push_object(ctx);
    const duk_idx_t color = duk_get_top_index(ctx);
    for (const NamedColor& named : kColors) {
        push_color_array(ctx, named.space, named.components);
        duk::define_value(ctx, color, named.name, duk::kAll);
    }
}

void push_display_object(duk_context* ctx) {
    duk_push_object(ctx);
    const duk_idx_t display = duk_get_top_index(ctx);
    duk::define_constant(ctx, display, "visible", 0);
    duk::define_constant(ctx, display, "hidden", 1);
    duk::define_constant(ctx, display, "noPrint", 2);
    duk::define_constant(ctx, display, "noView", 3);
}

void push_color_list_array(duk_context* ctx, const std::optional<ColorList>& colour) {
    if (!colour) {
        push_color_array(ctx, "T", {});
        return;
    }
    duk_push_array(ctx);
    for (std::size_t i = 0; i < colour->size(); ++i) {
        if (i == 0) {
            duk::push_text(ctx, (*colour)[0]);
        } else {
            duk_push_number(ctx, component_value((*colour)[i]));
        }
        duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i));
    }
}

}  // namespace zantorel::js
