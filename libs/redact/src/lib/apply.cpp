#include "zantorel/redact/apply.hpp"

#include <algorithm>
#include <unordered_set>

#include "zantorel/content/page.hpp"
#include "zantorel/edit/marked.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/forms/author.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/redact/interp.hpp"
#include "zantorel/redact/objects.hpp"
#include "zantorel/redact/overlay.hpp"
#include "zantorel/redact/rewrite.hpp"
#include "zantorel/redact/tags.hpp"

namespace zantorel::redact {

namespace {

using cos::Dictionary;
using cos::Object;
using cos::ObjectId;

std::vector<std::uint64_t> marked_page_indices(std::span<const RedactionMark> marks) {
    std::vector<std::uint64_t> out;
    for (const RedactionMark& mark : marks) out.push_back(mark.page_index);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The areas of a page's marks. An area that covers the whole visible page marks the
// page itself: it takes everything the page's content draws, also what it draws
// outside its boxes, where no mark of the page's size would reach.
std::vector<geom::Rect> areas_of_page(const cos::Document& document, std::span<const RedactionMark> marks,
                                      std::uint64_t index) {
    const auto page = content::page_at(document, index);
    const geom::Rect visible = page ? content::page_crop_box(page->dict, document) : geom::Rect{};
    std::vector<geom::Rect> out;
    for (const RedactionMark& mark : marks) {
        if (mark.page_index != index) continue;
        for (const geom::Rect& area : mark.areas) {
            const geom::Rect normal = geom::Rect::from_corners(area.x0, area.y0, area.x1, area.y1);
            out.push_back(page && normal.contains(visible, 0.01) ? kEverywhere : area);
        }
    }
    return out;
}

std::vector<RedactionMark> marks_of_page(std::span<const RedactionMark> marks, std::uint64_t index) {
    std::vector<RedactionMark> out;
    for (const RedactionMark& mark : marks)
        if (mark.page_index == index) out.push_back(mark);
    return out;
}

std::vector<ObjectId> ids_of(std::span<const RedactionMark> marks) {
    std::vector<ObjectId> out;
    for (const RedactionMark& mark : marks) out.push_back(mark.annotation);
    return out;
}

bool contains(std::span<const ObjectId> ids, ObjectId id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// The references of a page's Contents, for telling which stream a decoration added.
std::vector<ObjectId> content_references(const cos::Document& document, ObjectId page) {
    std::vector<ObjectId> out;
    const cos::ObjectRef object = document.get_object(page.number);
    const Dictionary* dict = object->as_dictionary();
    const Object* contents = dict ? dict->get("Contents") : nullptr;
    if (!contents) return out;
    if (const auto id = contents->as_reference()) {
        const cos::ObjectRef followed = document.resolve(*contents);
        if (!followed->as_array()) return {*id};
        contents = nullptr;
        for (const Object& item : *followed->as_array())
            if (const auto ref = item.as_reference()) out.push_back(*ref);
        return out;
    }
    if (const cos::Array* items = contents->as_array())
        for (const Object& item : *items)
            if (const auto ref = item.as_reference()) out.push_back(*ref);
    return out;
}

// Whether a Resources value stands in the node's own dictionary, equal to the value.
bool owner_holds(const cos::Document& document, ObjectId owner, const Object& value) {
    const cos::ObjectRef object = document.get_object(owner.number);
    const Dictionary* dict = object->as_dictionary();
    const Object* own = dict ? dict->get("Resources") : nullptr;
    return own && *own == value;
}

struct CachedOwner {
    Object resources;  // a reference
    bool made = false;
};

// The removal decision of one Annots element; widgets of fields note the field.
struct AnnotationVerdict {
    bool removed = false;
    bool counted = false;
    std::optional<ObjectId> widget;
};

AnnotationVerdict judge_annotation(const cos::Document& document, const Dictionary& annotation,
                                   std::optional<ObjectId> id, std::span<const geom::Rect> areas,
                                   std::span<const ObjectId> marks) {
    const auto subtype = annotation.get_name("Subtype");
    if (subtype == "Redact") return {id && contains(marks, *id), false, std::nullopt};
    if (subtype == "Popup") return {};
    const auto rect = annotation_rect(document, annotation);
    if (!rect) return {};
    const bool over = std::any_of(areas.begin(), areas.end(), [&](const geom::Rect& a) { return rect->overlaps(a, 0); });
    if (!over) return {};
    if (subtype == "Widget") return {true, false, id};
    return {true, true, std::nullopt};
}

// Whether an annotation replies to (IRT) or belongs to (Parent) a removed one.
bool hangs_on_removed(const cos::Document& document, std::span<const ObjectId> removed, const Object& item) {
    const auto id = item.as_reference();
    const cos::ObjectRef object = id ? document.get_object(id->number) : cos::ObjectRef();
    const Dictionary* dict = id ? object->as_dictionary() : item.as_dictionary();
    if (!dict) return false;
    for (std::string_view key : {"Parent", "IRT"})
        if (const auto target = dict->get_reference(key); target && contains(removed, *target)) return true;
    return false;
}

// Replies of replies go too: the removed set grows until it stops.
std::vector<ObjectId> with_replies(const cos::Document& document, const cos::Array& items,
                                   std::vector<ObjectId> removed) {
    for (bool grew = true; grew;) {
        grew = false;
        for (const Object& item : items) {
            const auto id = item.as_reference();
            if (!id || contains(removed, *id) || !hangs_on_removed(document, removed, item)) continue;
            const cos::ObjectRef object = document.get_object(id->number);
            if (object->as_dictionary() && object->as_dictionary()->get_name("Subtype") != "Popup") {
                removed.push_back(*id);
                grew = true;
            }
        }
    }
    return removed;
}

RedactResult<void> rewrite_pages(cos::Document& document, std::span<const RedactionMark> marks,
                                 std::span<const std::uint64_t> marked, const WidgetMap& widgets,
                                 std::vector<std::string>& fields, std::vector<ObjectId>& released,
                                 std::vector<ObjectId>& removed, std::vector<Type3Removal>& type3,
                                 RedactionSummary& summary) {
    StructureIndex structure;
    for (const std::uint64_t index : marked) {
        const std::vector<geom::Rect> areas = areas_of_page(document, marks, index);
        auto page = rewrite_marked_page(document, index, areas, summary, &structure);
        if (!page) return std::unexpected(page.error());
        released.insert(released.end(), page->released_objects.begin(), page->released_objects.end());
        type3.insert(type3.end(), page->type3_removals.begin(), page->type3_removals.end());
        const auto ref = content::page_at(document, index);
        if (!ref) return std::unexpected(RedactError(edit::EditError::page_missing(index)));
        if (auto stored = update_dictionary(document, ref->id, change::RemovePageRemnants{}); !stored)
            return std::unexpected(RedactError(stored.error()));
        const std::vector<ObjectId> page_marks = ids_of(marks_of_page(marks, index));
        if (auto cleaned =
                clean_page_annotations(document, ref->id, areas, page_marks, widgets, fields, summary, &removed);
            !cleaned)
            return std::unexpected(RedactError(cleaned.error()));
    }
    return {};
}

// Paints each page's overlay; the ids of the streams painted, by page.
RedactResult<std::unordered_map<std::uint64_t, std::vector<ObjectId>>> paint_overlays(
    cos::Document& document, std::span<const RedactionMark> marks, std::span<const std::uint64_t> marked) {
    std::unordered_map<std::uint64_t, std::vector<ObjectId>> painted;
    for (const std::uint64_t index : marked) {
        const std::string overlay = overlay_content(marks_of_page(marks, index));
        if (overlay.empty()) continue;
        const auto ref = content::page_at(document, index);
        if (!ref) return std::unexpected(RedactError(edit::EditError::page_missing(index)));
        const std::vector<ObjectId> before = content_references(document, ref->id);
        if (auto added = edit::add_page_decoration(document, index, kOverlayDecoration, base::as_bytes(overlay));
            !added)
            return std::unexpected(RedactError(added.error()));
        for (const ObjectId id : content_references(document, ref->id))
            if (!contains(before, id)) painted[index].push_back(id);
    }
    return painted;
}

}  // namespace

RedactResult<void> verify_marks_cleared(const cos::Document& document, std::span<const RedactionMark> marks,
                                        const std::unordered_map<std::uint64_t, std::vector<ObjectId>>& overlays) {
    std::uint64_t hits = 0;
    std::string where;
    const auto note = [&](std::uint64_t index, const PageHits& found) {
        if (found.count > 0 && where.empty())
            where = "page " + std::to_string(index + 1) +
                    (found.object ? ", object " + std::to_string(found.object->number) : std::string(", its content"));
        hits += found.count;
    };
    for (const std::uint64_t index : marked_page_indices(marks)) {
        const std::vector<geom::Rect> areas = areas_of_page(document, marks, index);
        const auto found = overlays.find(index);
        const std::span<const ObjectId> own =
            found == overlays.end() ? std::span<const ObjectId>() : std::span<const ObjectId>(found->second);
        auto shown = find_page_hits_without(document, index, areas, own);
        if (!shown) return std::unexpected(shown.error());
        note(index, *shown);
        auto appearances = find_appearance_hits(document, index, areas);
        if (!appearances) return std::unexpected(appearances.error());
        note(index, *appearances);
    }
    if (hits > 0) return std::unexpected(RedactError::unverified(hits, where));
    return {};
}

std::optional<std::string> overlay_text_refusal(std::span<const RedactionMark> marks) {
    for (const RedactionMark& mark : marks) {
        const auto c = fonts::first_non_win_ansi_char(mark.overlay_text);
        if (!c) continue;
        const std::string context =
            "the overlay text of a redaction mark on page " + std::to_string(mark.page_index + 1);
        return fonts::standard_font_char_error(context, *c) +
               "; change or clear that mark's overlay text, then apply again (nothing was redacted)";
    }
    return std::nullopt;
}

ResourcesOwner inherited_resources_owner(const cos::Document& document, std::uint32_t page_number) {
    const cos::ObjectRef page = document.get_object(page_number);
    const Dictionary* dict = page->as_dictionary();
    if (!dict) return {};
    std::unordered_set<ObjectId> seen;
    std::optional<ObjectId> parent = dict->get_reference("Parent");
    if (!parent) return {};
    for (std::size_t visited = 0; visited < kMaxResourceOwnerChain; ++visited) {
        if (!seen.insert(*parent).second) return {ResourcesOwner::Kind::Broken, {}};
        const cos::ObjectRef node = document.get_object(parent->number);
        const Dictionary* node_dict = node->as_dictionary();
        if (!node_dict) return {ResourcesOwner::Kind::Broken, {}};
        if (node_dict->contains_key("Resources")) return {ResourcesOwner::Kind::Found, *parent};
        parent = node_dict->get_reference("Parent");
        if (!parent) return {};
    }
    return {ResourcesOwner::Kind::Broken, {}};
}

cos::CosResult<void> give_marked_pages_own_resources(cos::Document& document,
                                                     std::span<const content::PageRef> pages,
                                                     std::span<const std::uint64_t> marked) {
    std::unordered_map<ObjectId, CachedOwner> cache;
    for (const std::uint64_t index : marked) {
        if (index >= pages.size()) continue;
        const content::PageRef& page = pages[index];
        const Object* inherited = page.dict.get("Resources");
        if (!inherited) continue;
        const cos::ObjectRef object = document.get_object(page.id.number);
        const Dictionary* own = object->as_dictionary();
        if (!own || own->contains_key("Resources")) continue;
        const ResourcesOwner owner = inherited_resources_owner(document, page.id.number);
        const bool known =
            owner.kind == ResourcesOwner::Kind::Found && owner_holds(document, owner.id, *inherited);
        Object value;
        if (known && cache.contains(owner.id)) {
            value = cache.at(owner.id).resources;
        } else {
            bool made = false;
            if (inherited->is_reference()) {
                value = *inherited;
            } else {
                const auto id = document.add_object(*inherited);
                if (!id) return std::unexpected(cos::CosError::decode("the document has no free object number left"));
                value = Object::reference(*id);
                made = true;
            }
            if (known) cache.emplace(owner.id, CachedOwner{value, made});
        }
        if (auto stored = update_dictionary(document, page.id, change::SetResources{value}); !stored) return stored;
    }
    if (cache.empty()) return {};
    std::unordered_set<ObjectId> still_used;
    for (const content::PageRef& page : content::list_pages(document)) {
        if (!page_inherits_resources(document, page)) continue;
        const ResourcesOwner owner = inherited_resources_owner(document, page.id.number);
        if (owner.kind == ResourcesOwner::Kind::Found) {
            if (cache.contains(owner.id)) still_used.insert(owner.id);
        } else {
            for (const auto& [id, cached] : cache) still_used.insert(id);
        }
    }
    for (const auto& [id, cached] : cache) {
        cos::CosResult<void> stored;
        if (!still_used.contains(id))
            stored = update_dictionary(document, id, change::RemoveResources{});
        else if (cached.made)
            stored = update_dictionary(document, id, change::SetResources{cached.resources});
        if (!stored) return stored;
    }
    return {};
}

WidgetMap build_widget_map(const cos::Document& document) {
    WidgetMap out;
    for (const forms::FormField& field : forms::read_form_fields(document))
        for (const forms::FieldWidget& widget : field.widgets) out.emplace(widget.id, field.name);
    return out;
}

cos::CosResult<void> clean_page_annotations(cos::Document& document, ObjectId page, std::span<const geom::Rect> areas,
                                            std::span<const ObjectId> marks, const WidgetMap& widgets,
                                            std::vector<std::string>& fields, RedactionSummary& summary,
                                            std::vector<ObjectId>* removed_out) {
    const cos::ObjectRef object = document.get_object(page.number);
    const Dictionary* dict = object->as_dictionary();
    if (!dict) return std::unexpected(cos::CosError::not_dictionary(page));
    const cos::Array items = page_annotation_items(document, *dict);
    std::vector<ObjectId> removed;
    std::vector<bool> direct_removed(items.size(), false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto id = items[i].as_reference();
        const cos::ObjectRef target = id ? document.get_object(id->number) : cos::ObjectRef();
        // An annotation written into Annots directly is judged like one by reference.
        const Dictionary* annotation = id ? target->as_dictionary() : items[i].as_dictionary();
        if (!annotation) continue;
        const AnnotationVerdict verdict = judge_annotation(document, *annotation, id, areas, marks);
        if (!verdict.removed) continue;
        if (id)
            removed.push_back(*id);
        else
            direct_removed[i] = true;
        if (verdict.counted) ++summary.annotations_removed;
        if (!verdict.widget) continue;
        const auto field = widgets.find(*verdict.widget);
        if (field != widgets.end() && std::find(fields.begin(), fields.end(), field->second) == fields.end())
            fields.push_back(field->second);
    }
    const std::vector<ObjectId> gone = with_replies(document, items, removed);
    summary.annotations_removed += gone.size() - removed.size();
    cos::Array kept;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!direct_removed[i] && keep_annotation_reference(document, gone, items[i]) &&
            !(items[i].as_dictionary() && hangs_on_removed(document, gone, items[i])))
            kept.push_back(items[i]);
        else if (const auto id = items[i].as_reference(); id && removed_out)
            removed_out->push_back(*id);
    }
    return update_dictionary(document, page, change::SetOrRemoveAnnots{std::move(kept)});
}

forms::FormResult<void> delete_collected_fields(cos::Document& document, std::span<const std::string> fields,
                                                RedactionSummary& summary) {
    for (const std::string& name : fields) {
        const std::vector<forms::FormField> current = forms::read_form_fields(document);
        const bool exists = std::any_of(current.begin(), current.end(),
                                        [&](const forms::FormField& field) { return field.name == name; });
        if (!exists) continue;
        if (auto deleted = forms::delete_field(document, name); !deleted) return deleted;
        ++summary.fields_removed;
    }
    return {};
}

cos::CosResult<void> remove_xfa_form(cos::Document& document, RedactionSummary& summary) {
    const auto catalog = document.catalog_id();
    if (!catalog) return {};
    const cos::ObjectRef object = document.get_object(catalog->number);
    const Dictionary* dict = object->as_dictionary();
    if (!dict) return {};
    const Object* acroform = dict->get("AcroForm");
    if (!acroform) return {};
    if (const Dictionary* direct = acroform->as_dictionary(); direct && acroform->kind() == cos::ObjectKind::Dictionary) {
        if (!direct->contains_key("XFA")) return {};
        Dictionary copy = *direct;
        copy.remove("XFA");
        copy.remove("ZTXfaLayout");
        if (auto stored = update_dictionary(document, *catalog, change::SetAcroForm{std::move(copy)}); !stored)
            return stored;
        summary.xfa_removed = true;
        return {};
    }
    const auto id = acroform->as_reference();
    if (!id) return {};
    const cos::ObjectRef form = document.get_object(id->number);
    if (!form->as_dictionary() || !form->as_dictionary()->contains_key("XFA")) return {};
    if (auto stored = update_dictionary(document, *id, change::RemoveXfaEntries{}); !stored) return stored;
    if (auto stored = update_dictionary(document, *catalog, change::RemoveNeedsRendering{}); !stored) return stored;
    summary.xfa_removed = true;
    return {};
}

RedactResult<RedactionSummary> apply_redactions(cos::Document& document,
                                                std::optional<std::span<const std::uint64_t>> pages) {
    const std::vector<RedactionMark> marks = chosen_marks(document, pages);
    if (marks.empty()) return std::unexpected(RedactError::no_marks());
    if (auto refusal = overlay_text_refusal(marks)) return std::unexpected(RedactError::message_text(*refusal));
    const std::vector<std::uint64_t> marked = marked_page_indices(marks);
    RedactionSummary summary;
    summary.marks_applied = marks.size();
    summary.pages = marked.size();

    if (auto own = give_marked_pages_own_resources(document, content::list_pages(document), marked); !own)
        return std::unexpected(RedactError(own.error()));
    const WidgetMap widgets = build_widget_map(document);
    std::vector<std::string> fields;
    std::vector<ObjectId> released;
    std::vector<ObjectId> removed;
    std::vector<Type3Removal> type3;
    if (auto rewritten = rewrite_pages(document, marks, marked, widgets, fields, released, removed, type3, summary);
        !rewritten)
        return std::unexpected(rewritten.error());
    if (auto deleted = delete_collected_fields(document, fields, summary); !deleted)
        return std::unexpected(RedactError(deleted.error()));
    // The widgets of deleted fields left their pages too.
    for (const auto& [widget, name] : widgets)
        if (std::find(fields.begin(), fields.end(), name) != fields.end()) removed.push_back(widget);
    if (auto dropped = drop_annotation_references(document, removed); !dropped)
        return std::unexpected(RedactError(dropped.error()));
    if (auto xfa = remove_xfa_form(document, summary); !xfa) return std::unexpected(RedactError(xfa.error()));
    auto overlays = paint_overlays(document, marks, marked);
    if (!overlays) return std::unexpected(overlays.error());
    if (auto pruned = prune_inherited_xobject_names(document, released); !pruned)
        return std::unexpected(pruned.error());
    if (auto stripped = strip_undrawn_type3_procedures(document, type3); !stripped)
        return std::unexpected(stripped.error());
    if (auto verified = verify_marks_cleared(document, marks, *overlays); !verified)
        return std::unexpected(verified.error());
    document.require_full_rewrite();
    return summary;
}

}  // namespace zantorel::redact
