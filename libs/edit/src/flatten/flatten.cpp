// Flattening comments and form fields into page content: the read-only check, then
// page by page the regenerated appearances, the drawing lines, the removal from
// /Annots with replies and pop-ups, and last the pruning of the field tree.
#include "zantorel/edit/flatten.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <unordered_map>

#include "../lib/objects.hpp"
#include "zantorel/annot/appearance.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/annot/redraw.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/edit/marked.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/forms/appearance.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::edit {

namespace {

using cos::Dictionary;
using cos::Object;
using cos::ObjectId;

constexpr std::int64_t kHiddenFlag = 2;
constexpr std::int64_t kNoViewFlag = 32;

std::string_view subtype_of(const Dictionary& annotation) { return annotation.get_name("Subtype").value_or(""); }
bool is_widget(const Dictionary& annotation) { return subtype_of(annotation) == "Widget"; }

// Hidden or NoView by an integral /F; anything else counts as visible.
bool is_visible(const cos::Document& document, const Dictionary& annotation) {
    const Object* flags = annotation.get("F");
    if (!flags) return true;
    const cos::ObjectRef value = document.resolve(*flags);
    if (!value) return true;
    std::optional<std::int64_t> bits = value->as_integer();
    if (!bits && value->kind() == cos::ObjectKind::Real) {
        const double x = *value->as_f64();
        if (std::isfinite(x) && std::trunc(x) == x && std::fabs(x) < 9e18) bits = static_cast<std::int64_t>(x);
    }
    return !bits || (*bits & (kHiddenFlag | kNoViewFlag)) == 0;
}

std::optional<Dictionary> resolved_dictionary(const cos::Document& document, const Object& value) {
    const cos::ObjectRef resolved = document.resolve(value);
    const Dictionary* dict = resolved ? resolved->as_dictionary() : nullptr;
    if (!dict || resolved->as_stream()) return std::nullopt;
    return *dict;
}

// The page's /Annots, resolved, copied; empty when it is not an array.
cos::Array annots_of(const cos::Document& document, const Dictionary& page) {
    const Object* value = page.get("Annots");
    const cos::ObjectRef resolved = value ? document.resolve(*value) : cos::ObjectRef();
    const cos::Array* array = resolved ? resolved->as_array() : nullptr;
    return array ? *array : cos::Array{};
}

// The page as stored now, with the inherited entries of its first listing.
content::PageRef fresh_page(const cos::Document& document, const content::PageRef& listed) {
    content::PageRef page{listed.id, {}};
    const cos::ObjectRef stored = document.get_object(listed.id.number);
    if (const Dictionary* dict = stored ? stored->as_dictionary() : nullptr) page.dict = *dict;
    for (std::string_view key : {"Resources", "MediaBox", "CropBox", "Rotate"})
        if (!page.dict.contains_key(key))
            if (const Object* value = listed.dict.get(key)) page.dict.set(std::string(key), *value);
    return page;
}

std::string hex_code(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c));
    return buf;
}

EditError undrawable_refusal(bool widget, std::uint64_t page, char32_t c) {
    return EditError::message_text(std::string("can't flatten ") + (widget ? "a form field" : "a comment") +
                                   " on page " + std::to_string(page + 1) + ": it shows ? in place of \"" +
                                   escaped_char(c) + "\" (U+" + hex_code(c) +
                                   "), which its font can't draw, and flattening would make that permanent (nothing "
                                   "was flattened); change or remove that text first");
}

// The check before anything changes: a character an appearance shows as "?".
EditResult<void> check_drawable(const cos::Document& document, std::span<const content::PageRef> pages,
                                std::span<const std::uint64_t> requested, FlattenComments comments, bool fields) {
    for (std::uint64_t index : requested) {
        for (const Object& element : annots_of(document, pages[index].dict)) {
            const std::optional<Dictionary> annotation = resolved_dictionary(document, element);
            if (!annotation || !is_visible(document, *annotation) ||
                !annotation_selected(document, *annotation, comments, fields))
                continue;
            const bool widget = is_widget(*annotation);
            if (const std::optional<char32_t> c = fonts::recorded_undrawn_char(*annotation))
                return std::unexpected(undrawable_refusal(widget, index, *c));
            if (widget || normal_appearance_id(document, *annotation)) continue;
            if (const auto c = annot::first_undrawable_char(*annotation))
                return std::unexpected(undrawable_refusal(false, index, c->character));
        }
    }
    return {};
}

// Where one appearance lands: the scale and offset that put its transformed box onto
// the annotation's rectangle; none for an unreadable or degenerate one.
struct Landing {
    double sx = 1, sy = 1, tx = 0, ty = 0;
};
std::optional<Landing> landing_of(const cos::Document& document, const Dictionary& annotation,
                                  const cos::Stream& appearance) {
    const auto rect = read_number_array(document, annotation.get("Rect"));
    if (!rect || rect->size() != 4) return std::nullopt;
    auto low = [](double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); };
    auto high = [](double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); };
    const double left = low((*rect)[0], (*rect)[2]), right = high((*rect)[0], (*rect)[2]);
    const double bottom = low((*rect)[1], (*rect)[3]), top = high((*rect)[1], (*rect)[3]);
    const auto box = read_number_array(document, appearance.dict.get("BBox"));
    if (!box || box->size() != 4) return std::nullopt;
    std::vector<double> m{1, 0, 0, 1, 0, 0};
    if (auto matrix = read_number_array(document, appearance.dict.get("Matrix")); matrix && matrix->size() == 6)
        m = std::move(*matrix);
    double min_x = INFINITY, max_x = -INFINITY, min_y = INFINITY, max_y = -INFINITY;
    for (double x : {(*box)[0], (*box)[2]})
        for (double y : {(*box)[1], (*box)[3]}) {
            const double px = m[0] * x + m[2] * y + m[4], py = m[1] * x + m[3] * y + m[5];
            min_x = std::min(min_x, px);
            max_x = std::max(max_x, px);
            min_y = std::min(min_y, py);
            max_y = std::max(max_y, py);
        }
    const double width = max_x - min_x, height = max_y - min_y;
    if (!(width >= 1e-9) || !(height >= 1e-9)) return std::nullopt;
    Landing l;
    l.sx = (right - left) / width;
    l.sy = (top - bottom) / height;
    l.tx = left - min_x * l.sx;
    l.ty = bottom - min_y * l.sy;
    return l;
}

// Readers draw nothing for a Form XObject without /Subtype; an appearance that lacks
// one is given it before it is drawn as a page resource.
EditResult<void> ensure_form_subtype(cos::Document& document, ObjectId appearance) {
    const cos::ObjectRef stored = document.get_object(appearance.number);
    const cos::Stream* stream = stored ? stored->as_stream() : nullptr;
    if (!stream || stream->dict.contains_key("Subtype")) return {};
    return update_dictionary_object(document, appearance, [](Dictionary& dict) {
        dict.set("Subtype", Object::name("Form"));
        if (!dict.contains_key("Type")) dict.set("Type", Object::name("XObject"));
    });
}

// What one page's drawing pass leaves to write.
struct PageFlattening {
    std::unordered_set<ObjectId> removed_refs;
    std::unordered_set<std::size_t> removed_positions;
    std::string content;
    Dictionary new_xobjects;
};

std::string next_name(const Dictionary& existing, const Dictionary& added, std::uint32_t& counter) {
    for (;;) {
        std::string name = "ZTFl" + std::to_string(counter);
        if (counter < UINT32_MAX) ++counter;
        if (!existing.contains_key(name) && !added.contains_key(name)) return name;
        if (counter == UINT32_MAX) return name;
    }
}

EditResult<void> draw_page(cos::Document& document, const cos::Array& annots, const Dictionary& page_dict,
                           FlattenComments comments, bool fields, PageFlattening& out,
                           std::unordered_set<ObjectId>& removed_widgets, std::uint64_t& count) {
    const Dictionary resources = detail::page_resources_copy(document, page_dict);
    const Dictionary existing = detail::dictionary_copy(document, resources.get("XObject"));
    std::uint32_t counter = 0;
    for (std::size_t i = 0; i < annots.size(); ++i) {
        const std::optional<Dictionary> annotation = resolved_dictionary(document, annots[i]);
        if (!annotation || !annotation_selected(document, *annotation, comments, fields) ||
            !is_visible(document, *annotation))
            continue;
        const bool widget = is_widget(*annotation);
        bool drawn = false;
        if (const std::optional<ObjectId> appearance = normal_appearance_id(document, *annotation)) {
            const cos::ObjectRef stored = document.get_object(appearance->number);
            const cos::Stream* stream = stored ? stored->as_stream() : nullptr;
            if (const auto l = stream ? landing_of(document, *annotation, *stream) : std::nullopt) {
                if (auto fixed = ensure_form_subtype(document, *appearance); !fixed) return fixed;
                const std::string name = next_name(existing, out.new_xobjects, counter);
                out.content += "q " + format_number(l->sx) + " 0 0 " + format_number(l->sy) + " " +
                               format_number(l->tx) + " " + format_number(l->ty) + " cm /" + name + " Do Q\n";
                out.new_xobjects.set(name, Object::reference(*appearance));
                ++count;
                drawn = true;
            }
        }
        if (!drawn && !widget) continue;
        if (const std::optional<ObjectId> id = annots[i].as_reference()) {
            out.removed_refs.insert(*id);
            if (widget) removed_widgets.insert(*id);
        } else {
            out.removed_positions.insert(i);
        }
    }
    return {};
}

// Replies to a removed annotation and pop-ups of one leave with it, in array order.
void remove_followers(const cos::Document& document, const cos::Array& annots, PageFlattening& out) {
    for (const Object& element : annots) {
        const std::optional<ObjectId> id = element.as_reference();
        if (!id) continue;
        const std::optional<Dictionary> annotation = resolved_dictionary(document, element);
        if (!annotation) continue;
        auto names_removed = [&](std::string_view key) {
            const Object* value = annotation->get(key);
            const std::optional<ObjectId> target = value ? value->as_reference() : std::nullopt;
            return target && out.removed_refs.contains(*target);
        };
        if (subtype_of(*annotation) == "Popup" ? names_removed("Parent") : names_removed("IRT"))
            out.removed_refs.insert(*id);
    }
}

// Whether a page other than `self` holds the reference as its /Annots.
bool annots_shared(const cos::Document& document, std::span<const content::PageRef> pages, ObjectId self,
                   ObjectId annots) {
    return std::ranges::any_of(pages, [&](const content::PageRef& p) {
        if (p.id == self) return false;
        const cos::ObjectRef stored = document.get_object(p.id.number);
        const Dictionary* dict = stored ? stored->as_dictionary() : nullptr;
        const Object* value = dict ? dict->get("Annots") : nullptr;
        return value && value->as_reference() == annots;
    });
}

EditResult<void> write_page(cos::Document& document, std::span<const content::PageRef> pages,
                            const content::PageRef& listed, const cos::Array& annots, PageFlattening& flattening) {
    cos::Array kept;
    for (std::size_t i = 0; i < annots.size(); ++i) {
        const std::optional<ObjectId> id = annots[i].as_reference();
        if (id ? flattening.removed_refs.contains(*id) : flattening.removed_positions.contains(i)) continue;
        kept.push_back(annots[i]);
    }
    if (!flattening.content.empty()) {
        const content::PageRef page = fresh_page(document, listed);
        Dictionary resources = detail::page_resources_copy(document, page.dict);
        Dictionary xobjects = detail::dictionary_copy(document, resources.get("XObject"));
        for (const auto& [name, value] : flattening.new_xobjects) xobjects.set(name, value);
        resources.set("XObject", Object::from_dictionary(std::move(xobjects)));
        if (auto set = update_dictionary_object(document, page.id,
                                                [&](Dictionary& d) { d.set("Resources", Object::from_dictionary(resources)); });
            !set)
            return set;
        if (auto appended = append_marked_stream(document, fresh_page(document, listed), kFlattenedMark,
                                                 base::as_bytes(flattening.content), false);
            !appended)
            return appended;
    }
    const content::PageRef page = fresh_page(document, listed);
    const Object* own = page.dict.get("Annots");
    const std::optional<ObjectId> annots_id = own ? own->as_reference() : std::nullopt;
    if (annots_id) {
        const cos::ObjectRef stored = document.get_object(annots_id->number);
        if (stored && stored->as_array() && !annots_shared(document, pages, page.id, *annots_id)) {
            document.set_object(annots_id->number, annots_id->generation, Object::array(std::move(kept)));
            return {};
        }
    }
    return update_dictionary_object(document, page.id, [&](Dictionary& d) {
        if (kept.empty()) (void)d.remove("Annots");
        else d.set("Annots", Object::array(std::move(kept)));
    });
}

EditResult<void> prune_field_tree(cos::Document& document, const std::unordered_set<ObjectId>& removed_widgets,
                                  bool all_pages) {
    std::optional<std::unordered_set<ObjectId>> present;
    if (all_pages) present = present_annotation_ids(document, content::list_pages(document));
    const std::optional<ObjectId> catalog_id = document.catalog_id();
    if (!catalog_id) return {};
    const cos::ObjectRef catalog = document.get_object(catalog_id->number);
    const Dictionary* catalog_dict = catalog ? catalog->as_dictionary() : nullptr;
    const Object* acroform = catalog_dict ? catalog_dict->get("AcroForm") : nullptr;
    if (!acroform) return {};
    const std::optional<ObjectId> acroform_id = acroform->as_reference();
    Dictionary form = resolved_dictionary(document, *acroform).value_or(Dictionary());
    cos::Array old_fields;
    if (const Object* value = form.get("Fields")) {
        const cos::ObjectRef resolved = document.resolve(*value);
        if (const cos::Array* array = resolved ? resolved->as_array() : nullptr) old_fields = *array;
    }
    cos::Array fields;
    for (const Object& element : old_fields) {
        const std::optional<ObjectId> id = element.as_reference();
        if (!id || keep_field(document, *id, removed_widgets, present ? &*present : nullptr, 0)) fields.push_back(element);
    }
    if (fields.size() == old_fields.size() && removed_widgets.empty()) return {};
    form.set("Fields", Object::array(std::move(fields)));
    if (acroform_id) {
        document.set_object(acroform_id->number, acroform_id->generation, Object::from_dictionary(std::move(form)));
        return {};
    }
    return update_dictionary_object(document, *catalog_id,
                                    [&](Dictionary& d) { d.set("AcroForm", Object::from_dictionary(std::move(form))); });
}

}  // namespace

std::string escaped_char(char32_t c) {
    switch (c) {
        case U'\\': return "\\\\";
        case U'"': return "\\\"";
        case U'\'': return "\\'";
        case U'\0': return "\\0";
        case U'\t': return "\\t";
        case U'\n': return "\\n";
        case U'\r': return "\\r";
        default: break;
    }
    const UChar32 u = static_cast<UChar32>(c);
    const std::int8_t type = u_charType(u);
    const bool unprintable = type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_SURROGATE ||
                             type == U_PRIVATE_USE_CHAR || type == U_UNASSIGNED || type == U_LINE_SEPARATOR ||
                             type == U_PARAGRAPH_SEPARATOR || (type == U_SPACE_SEPARATOR && c != U' ');
    if (unprintable || u_hasBinaryProperty(u, UCHAR_GRAPHEME_EXTEND) || c > 0x10FFFF) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
        return buf;
    }
    std::string out;
    base::append_utf8(out, c);
    return out;
}

std::vector<std::uint64_t> all_page_indices(const cos::Document& document) {
    std::vector<std::uint64_t> pages(content::list_pages(document).size());
    std::iota(pages.begin(), pages.end(), std::uint64_t{0});
    return pages;
}

bool annotation_selected(const cos::Document& document, const Dictionary& annotation, FlattenComments comments,
                         bool fields) {
    const std::string_view subtype = subtype_of(annotation);
    if (subtype == "Widget") return comments != FlattenComments::FillSignOnly && fields;
    if (subtype == "Link" || subtype == "Popup") return false;
    switch (comments) {
        case FlattenComments::None: return false;
        case FlattenComments::All: return true;
        case FlattenComments::FillSignOnly: return annot::is_fill_sign_item(document, annotation);
    }
    return false;
}

std::optional<ObjectId> normal_appearance_id(const cos::Document& document, const Dictionary& annotation) {
    const Object* ap_value = annotation.get("AP");
    const std::optional<Dictionary> ap = ap_value ? resolved_dictionary(document, *ap_value) : std::nullopt;
    const Object* normal = ap ? ap->get("N") : nullptr;
    if (!normal) return std::nullopt;
    auto stream_reference = [&](const Object& value) -> std::optional<ObjectId> {
        const std::optional<ObjectId> id = value.as_reference();
        if (!id) return std::nullopt;
        const cos::ObjectRef stored = document.get_object(id->number);
        return stored && stored->as_stream() ? id : std::nullopt;
    };
    if (auto direct = stream_reference(*normal)) return direct;
    const std::optional<Dictionary> states = resolved_dictionary(document, *normal);
    const std::optional<std::string_view> state = annotation.get_name("AS");
    if (!states || !state) return std::nullopt;
    const Object* entry = states->get(*state);
    return entry ? stream_reference(*entry) : std::nullopt;
}

std::optional<std::vector<double>> read_number_array(const cos::Document& document, const Object* value) {
    if (!value) return std::nullopt;
    const cos::ObjectRef resolved = document.resolve(*value);
    const cos::Array* array = resolved ? resolved->as_array() : nullptr;
    if (!array) return std::nullopt;
    std::vector<double> out;
    out.reserve(array->size());
    for (const Object& element : *array) {
        const cos::ObjectRef number = document.resolve(element);
        if (!number || (number->kind() != cos::ObjectKind::Integer && number->kind() != cos::ObjectKind::Real))
            return std::nullopt;
        out.push_back(*number->as_f64());
    }
    return out;
}

std::unordered_set<ObjectId> present_annotation_ids(const cos::Document& document,
                                                    std::span<const content::PageRef> pages) {
    std::unordered_set<ObjectId> ids;
    for (const content::PageRef& page : pages)
        for (const Object& element : annots_of(document, fresh_page(document, page).dict))
            if (const std::optional<ObjectId> id = element.as_reference()) ids.insert(*id);
    return ids;
}

bool keep_field(cos::Document& document, ObjectId field, const std::unordered_set<ObjectId>& removed_widgets,
                const std::unordered_set<ObjectId>* present, std::size_t depth) {
    if (depth > kMaxFieldTreeDepth) return true;
    if (removed_widgets.contains(field)) return false;
    const cos::ObjectRef stored = document.get_object(field.number);
    const Dictionary* dict = stored ? stored->as_dictionary() : nullptr;
    if (!dict) return true;
    const Object* kids_value = dict->get("Kids");
    const cos::ObjectRef kids_object = kids_value ? document.resolve(*kids_value) : cos::ObjectRef();
    const cos::Array* kids = kids_object ? kids_object->as_array() : nullptr;
    if (!kids) return present ? present->contains(field) : true;
    const cos::Array old_kids = *kids;
    cos::Array kept;
    for (const Object& kid : old_kids) {
        const std::optional<ObjectId> id = kid.as_reference();
        if (!id || keep_field(document, *id, removed_widgets, present, depth + 1)) kept.push_back(kid);
    }
    const bool stays = !kept.empty();
    if (kept.size() < old_kids.size())
        (void)update_dictionary_object(document, field, [&](Dictionary& d) { d.set("Kids", Object::array(std::move(kept))); });
    return stays;
}

EditResult<std::uint64_t> flatten_annotations(cos::Document& document, std::span<const std::uint64_t> pages,
                                              FlattenComments comments, bool fields) {
    const std::vector<content::PageRef> listed = content::list_pages(document);
    for (std::uint64_t index : pages)
        if (index >= listed.size()) return std::unexpected(EditError::page_missing(index));
    if (auto checked = check_drawable(document, listed, pages, comments, fields); !checked)
        return std::unexpected(checked.error());

    std::unordered_set<ObjectId> removed_widgets;
    std::uint64_t count = 0;
    for (std::uint64_t index : pages) {
        const content::PageRef& page = listed[index];
        const cos::Array annots = annots_of(document, fresh_page(document, page).dict);
        if (annots.empty()) continue;
        for (const Object& element : annots) {
            const std::optional<ObjectId> id = element.as_reference();
            const std::optional<Dictionary> annotation = id ? resolved_dictionary(document, element) : std::nullopt;
            if (annotation && !is_widget(*annotation) && annotation_selected(document, *annotation, comments, fields) &&
                is_visible(document, *annotation) && !normal_appearance_id(document, *annotation))
                (void)annot::regenerate_appearance(document, *id);
        }
        PageFlattening flattening;
        if (auto drawn = draw_page(document, annots, fresh_page(document, page).dict, comments, fields, flattening,
                                   removed_widgets, count);
            !drawn)
            return std::unexpected(drawn.error());
        if (flattening.removed_refs.empty() && flattening.removed_positions.empty()) continue;
        remove_followers(document, annots, flattening);
        if (auto written = write_page(document, listed, page, annots, flattening); !written)
            return std::unexpected(written.error());
    }

    std::unordered_set<std::uint64_t> requested(pages.begin(), pages.end());
    bool all_pages = comments != FlattenComments::FillSignOnly && fields;
    for (std::uint64_t i = 0; all_pages && i < listed.size(); ++i) all_pages = requested.contains(i);
    if (all_pages || !removed_widgets.empty())
        if (auto pruned = prune_field_tree(document, removed_widgets, all_pages); !pruned)
            return std::unexpected(pruned.error());
    return count;
}

void build_missing_field_appearances(cos::Document& document) {
    const bool rebuild_all = forms::need_appearances(document);
    if (rebuild_all && forms::rebuild_all_field_appearances(document)) return;
    auto lacks_appearance = [&](const forms::FieldWidget& widget) {
        const cos::ObjectRef stored = document.get_object(widget.id.number);
        const Dictionary* dict = stored ? stored->as_dictionary() : nullptr;
        return !widget.hidden && dict && !normal_appearance_id(document, *dict);
    };
    for (const forms::FormField& field : forms::read_form_fields(document))
        if (rebuild_all || std::ranges::any_of(field.widgets, lacks_appearance))
            (void)forms::rebuild_field_appearances(document, field.name);
}

EditResult<std::uint64_t> flatten_document(cos::Document& document, std::span<const std::uint64_t> pages,
                                           bool comments, bool fields) {
    return flatten_annotations(document, pages, comments ? FlattenComments::All : FlattenComments::None, fields);
}

EditResult<std::uint64_t> flatten_fill_sign(cos::Document& document, std::span<const std::uint64_t> pages) {
    return flatten_annotations(document, pages, FlattenComments::FillSignOnly, false);
}

}  // namespace zantorel::edit
