// Entering Form XObjects during a content walk, the text-state operations, and the
// number format of generated content.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string_view>

#include "zantorel/edit/text_runs.hpp"
#include "zantorel/edit/text_walk.hpp"

namespace zantorel::edit {

namespace {

// The form's entry `key`: exactly N finite numbers, else none.
template <std::size_t N>
std::optional<std::array<double, N>> finite_numbers(const cos::Document& document, const cos::Dictionary& form,
                                                    std::string_view key) {
    const cos::Object* value = form.get(key);
    const cos::ObjectRef resolved = value ? document.resolve(*value) : nullptr;
    const cos::Array* array = resolved ? resolved->as_array() : nullptr;
    if (!array || array->size() != N) return std::nullopt;
    std::array<double, N> v{};
    for (std::size_t i = 0; i < N; ++i) {
        const cos::ObjectKind kind = (*array)[i].kind();
        if (kind != cos::ObjectKind::Integer && kind != cos::ObjectKind::Real) return std::nullopt;
        v[i] = *(*array)[i].as_f64();
        if (!std::isfinite(v[i])) return std::nullopt;
    }
    return v;
}

// The form's Matrix: exactly six finite numbers, else none.
std::optional<geom::Matrix> form_matrix(const cos::Document& document, const cos::Dictionary& form) {
    const auto v = finite_numbers<6>(document, form, "Matrix");
    if (!v) return std::nullopt;
    return geom::Matrix{(*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]};
}

// The form's BBox: exactly four finite numbers making a box of some width and height,
// else none.
std::optional<geom::Rect> form_box(const cos::Document& document, const cos::Dictionary& form) {
    const auto numbers = finite_numbers<4>(document, form, "BBox");
    if (!numbers) return std::nullopt;
    const std::array<double, 4>& v = *numbers;
    const geom::Rect box{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
    if (!(box.x0 < box.x1) || !(box.y0 < box.y1)) return std::nullopt;
    return box;
}

// A number of the page's own text state, written as it was read: rounded, it would draw
// the page's text after an edit at another size or spacing than before (a font set at
// 9.96264 pt, restored at 9.9626, moves every later glyph of a row by a little).
cos::Object state_number_object(double x) {
    if (std::fabs(x) < 1e15 && x == std::trunc(x)) return cos::Object::from_i64(static_cast<std::int64_t>(x));
    return cos::Object::real(x);
}

}  // namespace

FormExtents form_extents(const cos::Document& document, const cos::Dictionary& resources) {
    FormExtents out;
    const cos::Object* xobjects_value = resources.get("XObject");
    const cos::ObjectRef xobjects = xobjects_value ? document.resolve(*xobjects_value) : nullptr;
    const cos::Dictionary* xobject_dict = xobjects ? xobjects->as_dictionary() : nullptr;
    if (!xobject_dict || xobjects->as_stream()) return out;
    for (const auto& [name, entry] : *xobject_dict) {
        const cos::ObjectRef resolved = document.resolve(entry);
        const cos::Stream* stream = resolved ? resolved->as_stream() : nullptr;
        if (!stream || stream->dict.get_name("Subtype") != "Form") continue;
        const std::optional<geom::Rect> box = form_box(document, stream->dict);
        if (!box) continue;
        const cos::Object* matrix = stream->dict.get("Matrix");
        const std::optional<geom::Matrix> own = form_matrix(document, stream->dict);
        if (matrix && !own) continue;
        out.emplace(std::string(name), FormExtent{*box, own.value_or(geom::Matrix{})});
    }
    return out;
}

std::optional<FormXObjectTarget> find_form_xobject(const cos::Document& document, const cos::Dictionary& resources,
                                                   std::string_view name, const geom::Matrix& ctm,
                                                   std::span<const cos::ObjectId> open_forms, std::size_t& entered) {
    if (open_forms.size() > kMaxOpenForms || entered > kMaxEnteredForms) return std::nullopt;
    const cos::Object* xobjects_value = resources.get("XObject");
    const cos::ObjectRef xobjects = xobjects_value ? document.resolve(*xobjects_value) : nullptr;
    const cos::Dictionary* xobject_dict = xobjects ? xobjects->as_dictionary() : nullptr;
    if (!xobject_dict || xobjects->as_stream()) return std::nullopt;
    const cos::Object* entry = xobject_dict->get(name);
    if (!entry) return std::nullopt;
    const std::optional<cos::ObjectId> id = entry->as_reference();
    if (id && std::ranges::find(open_forms, *id) != open_forms.end()) return std::nullopt;
    cos::ObjectRef resolved = document.resolve(*entry);
    const cos::Stream* stream = resolved ? resolved->as_stream() : nullptr;
    if (!stream || stream->dict.get_name("Subtype") != "Form") return std::nullopt;

    FormXObjectTarget out;
    const std::optional<geom::Matrix> matrix = form_matrix(document, stream->dict);
    const cos::Object* own = stream->dict.get("Resources");
    std::optional<cos::Dictionary> own_resources = own ? document.resolved_dictionary(*own) : std::nullopt;
    const cos::ObjectRef own_object = own ? document.resolve(*own) : nullptr;
    if (own_resources && own_object && !own_object->as_stream())
        out.resources = std::move(*own_resources);
    else
        out.resources = resources;
    if (entered < std::numeric_limits<std::size_t>::max()) ++entered;
    out.ctm = matrix ? geom::Matrix::multiply(*matrix, ctm) : ctm;
    out.form = id;
    out.stream = std::move(resolved);
    return out;
}

std::optional<FormXObjectEntry> enter_form_xobject(const cos::Document& document, const cos::Dictionary& resources,
                                                   std::string_view name, const geom::Matrix& ctm,
                                                   std::span<const cos::ObjectId> open_forms, std::size_t& entered) {
    std::optional<FormXObjectTarget> target = find_form_xobject(document, resources, name, ctm, open_forms, entered);
    if (!target) return std::nullopt;
    FormXObjectEntry out;
    if (auto data = target->stream->as_stream()->decoded_data_strict_limited(document.decode_limit()))
        out.content = std::move(*data);
    out.resources = std::move(target->resources);
    out.ctm = target->ctm;
    out.form = target->form;
    return out;
}

std::string format_edit_number(double x) {
    char buf[400];
    if (x - std::trunc(x) == 0) {
        std::snprintf(buf, sizeof buf, "%.0f", x);
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%.4f", x);
    std::string out(buf);
    while (!out.empty() && out.back() == '0') out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
    return out;
}

std::vector<content::Operation> text_state_operations(const TextState& state) {
    using content::Operation;
    std::vector<Operation> out;
    if (state.font)
        out.emplace_back("Tf",
                         std::vector<cos::Object>{cos::Object::name(*state.font), state_number_object(state.font_size)});
    out.emplace_back("Tc", std::vector<cos::Object>{state_number_object(state.char_spacing)});
    out.emplace_back("Tw", std::vector<cos::Object>{state_number_object(state.word_spacing)});
    out.emplace_back("Tz", std::vector<cos::Object>{state_number_object(state.horizontal_scaling * 100)});
    out.emplace_back("TL", std::vector<cos::Object>{state_number_object(state.leading)});
    out.emplace_back("Ts", std::vector<cos::Object>{state_number_object(state.rise)});
    for (const Operation& colour : state.colour_operations()) {
        Operation copy = colour;
        copy.range = {};
        out.push_back(std::move(copy));
    }
    return out;
}

}  // namespace zantorel::edit
