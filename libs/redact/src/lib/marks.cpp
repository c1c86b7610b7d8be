#include "zantorel/redact/marks.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "zantorel/base/utf8.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/redact/objects.hpp"

namespace zantorel::redact {

namespace {

using cos::Dictionary;
using cos::Object;

// The direct numbers of an array, other elements dropped.
std::vector<double> direct_numbers(const cos::Array& array) {
    std::vector<double> out;
    for (const Object& element : array)
        if (element.kind() == cos::ObjectKind::Integer || element.kind() == cos::ObjectKind::Real)
            if (auto v = element.as_f64()) out.push_back(*v);
    return out;
}

const cos::Array* followed_array(const cos::Document& document, const Dictionary& dict, std::string_view key,
                                 cos::ObjectRef& holder) {
    const Object* value = dict.get(key);
    if (!value) return nullptr;
    holder = document.resolve(*value);
    return holder->as_array();
}

std::vector<geom::Rect> quad_areas(const cos::Document& document, const Dictionary& annotation) {
    cos::ObjectRef holder;
    const cos::Array* quads = followed_array(document, annotation, "QuadPoints", holder);
    if (!quads) return {};
    const std::vector<double> numbers = direct_numbers(*quads);
    std::vector<geom::Rect> out;
    for (std::size_t i = 0; i + 8 <= numbers.size(); i += 8) {
        double x0 = numbers[i], x1 = numbers[i], y0 = numbers[i + 1], y1 = numbers[i + 1];
        for (std::size_t k = 2; k < 8; k += 2) {
            x0 = std::min(x0, numbers[i + k]);
            x1 = std::max(x1, numbers[i + k]);
            y0 = std::min(y0, numbers[i + k + 1]);
            y1 = std::max(y1, numbers[i + k + 1]);
        }
        if (std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))
            out.push_back({x0, y0, x1, y1});
    }
    return out;
}

std::optional<std::array<double, 3>> fill_colour(const cos::Document& document, const Dictionary& annotation) {
    cos::ObjectRef holder;
    const cos::Array* ic = followed_array(document, annotation, "IC", holder);
    if (!ic) return std::nullopt;
    const std::vector<double> n = direct_numbers(*ic);
    switch (n.size()) {
        case 1: return std::array{n[0], n[0], n[0]};
        case 3: return std::array{n[0], n[1], n[2]};
        case 4: return std::array{(1 - n[0]) * (1 - n[3]), (1 - n[1]) * (1 - n[3]), (1 - n[2]) * (1 - n[3])};
        default: return std::nullopt;
    }
}

std::optional<double> parse_number(std::string_view token) {
    double value = 0;
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

std::vector<std::string_view> tokens_of(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0'; };
    while (i < text.size()) {
        while (i < text.size() && space(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !space(text[i])) ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

// The text style of the default appearance string: colour by rg or g, font and size by Tf.
void read_default_appearance(std::string_view da, RedactionMark& mark) {
    const std::vector<std::string_view> tokens = tokens_of(da);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == "rg" && i >= 3) {
            const auto r = parse_number(tokens[i - 3]), g = parse_number(tokens[i - 2]), b = parse_number(tokens[i - 1]);
            if (r && g && b) mark.text_color = {*r, *g, *b};
        } else if (tokens[i] == "g" && i >= 1) {
            if (const auto g = parse_number(tokens[i - 1])) mark.text_color = {*g, *g, *g};
        } else if (tokens[i] == "Tf" && i >= 2) {
            std::string_view name = tokens[i - 2];
            while (name.starts_with('/')) name.remove_prefix(1);
            mark.font = annot::comment_font_from_resource_name(name);
            mark.font_size = std::max(parse_number(tokens[i - 1]).value_or(0), 0.0);
        }
    }
}

std::optional<RedactionMark> read_mark(const cos::Document& document, std::uint64_t page_index, cos::ObjectId id,
                                       const Dictionary& annotation) {
    RedactionMark mark;
    mark.page_index = page_index;
    mark.annotation = id;
    mark.areas = quad_areas(document, annotation);
    if (mark.areas.empty())
        if (auto rect = annotation_rect(document, annotation)) mark.areas.push_back(*rect);
    if (mark.areas.empty()) return std::nullopt;
    if (const Object* value = annotation.get("OverlayText")) {
        const cos::ObjectRef text = document.resolve(*value);
        if (const cos::PdfString* string = text->as_string())
            mark.overlay_text = cos::decode_text_string(std::string_view(string->bytes));
    }
    mark.fill = fill_colour(document, annotation);
    if (const Object* value = annotation.get("DA")) {
        const cos::ObjectRef da = document.resolve(*value);
        if (const cos::PdfString* string = da->as_string()) read_default_appearance(base::utf8_lossy(string->bytes), mark);
    }
    if (const auto q = annotation.get_integer("Q")) mark.align = static_cast<std::uint8_t>(std::clamp<std::int64_t>(*q, 0, 2));
    if (const Object* value = annotation.get("Repeat")) mark.repeat = value->as_bool().value_or(false);
    return mark;
}

std::vector<cos::ObjectId> mark_ids(std::span<const RedactionMark> marks) {
    std::vector<cos::ObjectId> out;
    out.reserve(marks.size());
    for (const RedactionMark& mark : marks) out.push_back(mark.annotation);
    return out;
}

}  // namespace

std::optional<geom::Rect> annotation_rect(const cos::Document& document, const Dictionary& annotation) {
    cos::ObjectRef holder;
    const cos::Array* rect = followed_array(document, annotation, "Rect", holder);
    if (!rect) return std::nullopt;
    std::vector<double> n;
    for (const Object& element : *rect)
        if (const auto v = document.resolve(element)->as_f64()) n.push_back(*v);
    if (n.size() != 4 || !std::all_of(n.begin(), n.end(), [](double v) { return std::isfinite(v); }))
        return std::nullopt;
    return geom::Rect::from_corners(n[0], n[1], n[2], n[3]);
}

cos::Array page_annotation_items(const cos::Document& document, const Dictionary& page) {
    const Object* annots = page.get("Annots");
    if (!annots) return {};
    const cos::ObjectRef followed = document.resolve(*annots);
    const cos::Array* items = followed->as_array();
    return items ? *items : cos::Array();
}

std::vector<RedactionMark> collect_redaction_marks(const cos::Document& document) {
    std::vector<RedactionMark> out;
    const std::vector<content::PageRef> pages = content::list_pages(document);
    for (std::uint64_t index = 0; index < pages.size(); ++index) {
        for (const Object& item : page_annotation_items(document, pages[index].dict)) {
            const auto id = item.as_reference();
            if (!id) continue;
            const cos::ObjectRef object = document.get_object(id->number);
            const Dictionary* annotation = object->as_dictionary();
            if (!annotation || annotation->get_name("Subtype") != "Redact") continue;
            if (auto mark = read_mark(document, index, *id, *annotation)) out.push_back(std::move(*mark));
        }
    }
    return out;
}

bool page_is_chosen(std::optional<std::span<const std::uint64_t>> pages, std::uint64_t index) {
    return !pages || std::find(pages->begin(), pages->end(), index) != pages->end();
}

std::vector<RedactionMark> chosen_marks(const cos::Document& document,
                                        std::optional<std::span<const std::uint64_t>> pages) {
    std::vector<RedactionMark> marks = collect_redaction_marks(document);
    std::erase_if(marks, [&](const RedactionMark& mark) { return !page_is_chosen(pages, mark.page_index); });
    return marks;
}

RedactResult<std::uint64_t> remove_redaction_marks(cos::Document& document,
                                                   std::optional<std::span<const std::uint64_t>> pages) {
    const std::vector<cos::ObjectId> ids = mark_ids(chosen_marks(document, pages));
    if (ids.empty()) return std::unexpected(RedactError::no_marks());
    for (const content::PageRef& page : content::list_pages(document)) {
        const cos::Array items = page_annotation_items(document, page.dict);
        cos::Array kept;
        for (const Object& item : items)
            if (keep_annotation_reference(document, ids, item)) kept.push_back(item);
        if (kept.size() == items.size()) continue;
        if (auto stored = update_dictionary(document, page.id, change::SetAnnots{std::move(kept)}); !stored)
            return std::unexpected(RedactError(stored.error()));
    }
    return ids.size();
}

}  // namespace zantorel::redact
