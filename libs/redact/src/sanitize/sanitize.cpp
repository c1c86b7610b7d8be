#include "zantorel/redact/sanitize.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "zantorel/content/page.hpp"
#include "zantorel/cos/references.hpp"
#include "zantorel/edit/flatten.hpp"
#include "zantorel/forms/appearance.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/redact/interp.hpp"
#include "zantorel/redact/marks.hpp"
#include "zantorel/redact/objects.hpp"
#include "zantorel/redact/pages.hpp"
#include "zantorel/redact/rewrite.hpp"
#include "zantorel/redact/tags.hpp"

namespace zantorel::redact {

namespace {

using cos::Dictionary;
using cos::Object;
using cos::ObjectId;
using cos::reference_list;
using Category = HiddenInfoCategory;

// Most objects one walk over fields or resources visits, and the deepest form nesting.
constexpr std::size_t kMaxWalkedObjects = 100'000;
constexpr std::uint64_t kMaxFieldDepth = 64;
constexpr std::uint64_t kMaxFormDepth = 12;

bool chosen(std::span<const Category> categories, Category c) {
    return std::find(categories.begin(), categories.end(), c) != categories.end();
}

std::optional<std::pair<ObjectId, Dictionary>> catalog_copy(const cos::Document& document) {
    const auto id = document.catalog_id();
    if (!id) return std::nullopt;
    const cos::ObjectRef object = document.get_object(id->number);
    const Dictionary* dict = object->as_dictionary();
    if (!dict) return std::nullopt;
    return std::pair{*id, *dict};
}

std::optional<Dictionary> dictionary_entry_copy(const cos::Document& document, const Dictionary& dict,
                                                std::string_view key) {
    const Object* value = dict.get(key);
    if (!value) return std::nullopt;
    const cos::ObjectRef followed = document.resolve(*value);
    const Dictionary* found = followed->as_dictionary();
    return found ? std::optional<Dictionary>(*found) : std::nullopt;
}

// One annotation of a page: its dictionary, and its id when Annots references it.
struct PageAnnotation {
    std::optional<ObjectId> id;
    Dictionary dict;
};

std::vector<PageAnnotation> annotations_of(const cos::Document& document, const Dictionary& page) {
    std::vector<PageAnnotation> out;
    for (const Object& item : page_annotation_items(document, page)) {
        const auto id = item.as_reference();
        const cos::ObjectRef followed = document.resolve(item);
        if (const Dictionary* dict = followed->as_dictionary()) out.push_back({id, *dict});
    }
    return out;
}

std::string_view subtype_of(const Dictionary& annotation) { return annotation.get_name("Subtype").value_or(""); }

bool has_actions(const Dictionary& annotation) {
    return annotation.contains_key("AA") || (subtype_of(annotation) == "Widget" && annotation.contains_key("A"));
}

// --- what else carries the categories: fields' actions, AF, metadata of resources ---

// Field dictionaries that are not widgets and hold AA, from a bounded walk of the form.
std::vector<ObjectId> field_actions(const cos::Document& document, const Dictionary& catalog) {
    std::vector<ObjectId> out;
    const auto acroform = dictionary_entry_copy(document, catalog, "AcroForm");
    if (!acroform) return out;
    std::unordered_set<ObjectId> seen;
    std::vector<std::pair<ObjectId, std::uint64_t>> stack;
    for (const ObjectId id : reference_list(document, *acroform, "Fields")) stack.emplace_back(id, 0);
    while (!stack.empty() && seen.size() < kMaxWalkedObjects) {
        const auto [id, depth] = stack.back();
        stack.pop_back();
        if (!seen.insert(id).second) continue;
        const cos::ObjectRef object = document.get_object(id.number);
        const Dictionary* field = object->as_dictionary();
        if (!field) continue;
        if (field->contains_key("AA") && subtype_of(*field) != "Widget") out.push_back(id);
        if (depth < kMaxFieldDepth)
            for (const ObjectId kid : reference_list(document, *field, "Kids")) stack.emplace_back(kid, depth + 1);
    }
    return out;
}

// Images, forms, fonts and font descriptors drawn by the pages that carry Metadata.
std::vector<ObjectId> resource_metadata(const cos::Document& document, std::span<const content::PageRef> pages) {
    std::vector<ObjectId> out;
    std::unordered_set<ObjectId> seen;
    const auto note = [&](const Object& value) -> const Dictionary* {
        const auto id = value.as_reference();
        if (!id || seen.size() >= kMaxWalkedObjects || !seen.insert(*id).second) return nullptr;
        const cos::ObjectRef object = document.get_object(id->number);
        const Dictionary* dict = object->as_dictionary();
        if (!dict) return nullptr;
        if (dict->contains_key("Metadata")) out.push_back(*id);
        return dict;
    };
    // Forms are entered up to kMaxFormDepth; fonts give their descriptors and descendants.
    std::vector<std::pair<Dictionary, std::uint64_t>> stack;
    for (const content::PageRef& page : pages)
        if (const Object* resources = page.dict.get("Resources"))
            if (auto dict = document.resolved_dictionary(*resources)) stack.emplace_back(std::move(*dict), 0);
    while (!stack.empty()) {
        auto [resources, depth] = std::move(stack.back());
        stack.pop_back();
        if (const auto xobjects = dictionary_entry_copy(document, resources, "XObject")) {
            for (const auto& entry : *xobjects) {
                const Dictionary* xobject = note(entry.second);
                if (!xobject || xobject->get_name("Subtype") != "Form" || depth >= kMaxFormDepth) continue;
                if (auto inner = dictionary_entry_copy(document, *xobject, "Resources"))
                    stack.emplace_back(std::move(*inner), depth + 1);
            }
        }
        if (const auto fonts = dictionary_entry_copy(document, resources, "Font")) {
            for (const auto& entry : *fonts) {
                const Dictionary* font = note(entry.second);
                if (!font) continue;
                const Dictionary copy = *font;
                if (const Object* descriptor = copy.get("FontDescriptor")) note(*descriptor);
                for (const ObjectId descendant : reference_list(document, copy, "DescendantFonts")) {
                    const Dictionary* inner = note(Object::reference(descendant));
                    if (inner && inner->get("FontDescriptor")) note(*Dictionary(*inner).get("FontDescriptor"));
                }
            }
        }
    }
    return out;
}

struct Holders {
    std::vector<ObjectId> field_actions;
    std::vector<ObjectId> resource_metadata;
    std::vector<ObjectId> attached_files;  // pages and annotations by reference with AF
    std::uint64_t direct_attached_files = 0;
};

Holders read_holders(const cos::Document& document, const Dictionary& catalog,
                     std::span<const content::PageRef> pages) {
    Holders out;
    out.field_actions = field_actions(document, catalog);
    out.resource_metadata = resource_metadata(document, pages);
    for (const content::PageRef& page : pages) {
        const cos::ObjectRef object = document.get_object(page.id.number);
        if (const Dictionary* own = object->as_dictionary(); own && own->contains_key("AF"))
            out.attached_files.push_back(page.id);
        for (const PageAnnotation& a : annotations_of(document, page.dict)) {
            if (!a.dict.contains_key("AF")) continue;
            if (a.id)
                out.attached_files.push_back(*a.id);
            else
                ++out.direct_attached_files;
        }
    }
    return out;
}

// --- the hidden-content pass ------------------------------------------------------

geom::Rect normalised(geom::Rect r) { return geom::Rect::from_corners(r.x0, r.y0, r.x1, r.y1); }

std::uint64_t count_hidden_on_page(const cos::Document& document, const content::PageRef& page, std::uint64_t index,
                                   bool hidden_text, const std::vector<ObjectId>& hidden) {
    auto pieces = read_page_contents(document, page.dict, index);
    if (!pieces) return 0;
    const Object* value = page.dict.get("Resources");
    const Dictionary resources = value ? document.resolved_dictionary(*value).value_or(Dictionary()) : Dictionary();
    RedactionSummary scratch;
    Interpreter interpreter({}, true, scratch);
    if (hidden_text) interpreter.page_area = normalised(content::page_crop_box(page.dict, document));
    interpreter.hidden_groups = hidden;
    cos::Document reading = document;
    const ContentRewrite counted =
        interpreter.rewrite(reading, piece_bytes(*pieces), resources, geom::Matrix::identity());
    return counted.hits + interpreter.hidden_sections + scratch.glyphs_removed;
}

// --- removal steps ----------------------------------------------------------------

// Flattening leaves widgets it does not draw (hidden ones) on their pages; without the
// form they are fields no more, and a reader would still find them there.
RedactResult<void> drop_leftover_widgets(cos::Document& document) {
    for (const content::PageRef& page : content::list_pages(document)) {
        const cos::ObjectRef object = document.get_object(page.id.number);
        const Dictionary* own = object->as_dictionary();
        if (!own) continue;
        const cos::Array items = page_annotation_items(document, *own);
        cos::Array kept;
        for (const Object& item : items) {
            const cos::ObjectRef annotation = document.resolve(item);
            const Dictionary* dict = annotation->as_dictionary();
            if (!dict || subtype_of(*dict) != "Widget") kept.push_back(item);
        }
        if (kept.size() == items.size()) continue;
        if (auto stored = update_dictionary(document, page.id, change::SetOrRemoveAnnots{std::move(kept)}); !stored)
            return std::unexpected(RedactError(stored.error()));
    }
    return {};
}

RedactResult<void> flatten_form_fields(cos::Document& document, ObjectId catalog) {
    for (const forms::FormField& field : forms::read_form_fields(document)) {
        const bool missing = std::any_of(field.widgets.begin(), field.widgets.end(), [&](const forms::FieldWidget& w) {
            const cos::ObjectRef widget = document.get_object(w.id.number);
            const Dictionary* dict = widget->as_dictionary();
            return !dict || !dict->contains_key("AP");
        });
        if (!missing) continue;
        if (auto built = forms::rebuild_field_appearances(document, field.name); !built)
            return std::unexpected(RedactError(built.error()));
    }
    if (auto flat = edit::flatten_document(document, edit::all_page_indices(document), false, true); !flat)
        return std::unexpected(RedactError(flat.error()));
    if (auto removed = update_dictionary(document, catalog, change::RemoveAcroForm{}); !removed)
        return std::unexpected(RedactError(removed.error()));
    return drop_leftover_widgets(document);
}

bool annotation_goes(std::span<const Category> categories, std::string_view subtype) {
    return (chosen(categories, Category::CommentsAndMarkups) && is_comment_subtype(subtype)) ||
           (chosen(categories, Category::FileAttachments) && subtype == "FileAttachment") ||
           (chosen(categories, Category::LinksActionsScripts) && subtype == "Link");
}

RedactResult<void> clean_page(cos::Document& document, const content::PageRef& page,
                              std::span<const Category> categories) {
    const cos::ObjectRef object = document.get_object(page.id.number);
    const Dictionary* own = object->as_dictionary();
    if (!own) return std::unexpected(RedactError(cos::CosError::not_dictionary(page.id)));
    const cos::Array items = page_annotation_items(document, *own);
    std::vector<ObjectId> removed;
    for (const Object& item : items) {
        const auto id = item.as_reference();
        if (!id) continue;
        const cos::ObjectRef annotation = document.get_object(id->number);
        const Dictionary* dict = annotation->as_dictionary();
        if (dict && annotation_goes(categories, subtype_of(*dict))) removed.push_back(*id);
    }
    const bool actions = chosen(categories, Category::LinksActionsScripts);
    cos::Array kept;
    for (const Object& item : items) {
        const auto id = item.as_reference();
        if (!id) {
            // A comment written into Annots directly goes like one by reference.
            const Dictionary* direct = item.as_dictionary();
            if (direct && annotation_goes(categories, subtype_of(*direct))) continue;
            kept.push_back(item);
            continue;
        }
        const cos::ObjectRef annotation = document.get_object(id->number);
        const Dictionary dict = annotation->as_dictionary() ? *annotation->as_dictionary() : Dictionary();
        if (std::find(removed.begin(), removed.end(), *id) != removed.end()) continue;
        if (subtype_of(dict) == "Popup")
            if (const auto parent = dict.get_reference("Parent");
                parent && std::find(removed.begin(), removed.end(), *parent) != removed.end())
                continue;
        if (actions && has_actions(dict))
            if (auto stripped = update_dictionary(document, *id, change::RemoveActions{}); !stripped)
                return std::unexpected(RedactError(stripped.error()));
        kept.push_back(item);
    }
    const change::StripPageEntries strip{std::move(kept), chosen(categories, Category::PrivateData),
                                         chosen(categories, Category::Metadata), actions};
    if (auto stored = update_dictionary(document, page.id, strip); !stored)
        return std::unexpected(RedactError(stored.error()));
    return {};
}

RedactResult<void> remove_holders(cos::Document& document, const Holders& holders,
                                  std::span<const Category> categories) {
    const auto remove_all = [&](const std::vector<ObjectId>& ids, std::string_view key) -> RedactResult<void> {
        for (const ObjectId id : ids) {
            const cos::ObjectRef object = document.get_object(id.number);
            if (!object->as_dictionary() || !object->as_dictionary()->contains_key(key)) continue;
            if (auto stored = update_dictionary(document, id, change::RemoveEntry{std::string(key)}); !stored)
                return std::unexpected(RedactError(stored.error()));
        }
        return {};
    };
    if (chosen(categories, Category::LinksActionsScripts))
        if (auto r = remove_all(holders.field_actions, "AA"); !r) return r;
    if (chosen(categories, Category::FileAttachments))
        if (auto r = remove_all(holders.attached_files, "AF"); !r) return r;
    if (chosen(categories, Category::Metadata))
        if (auto r = remove_all(holders.resource_metadata, "Metadata"); !r) return r;
    return {};
}

cos::Array without_groups(const cos::Document& document, const Object& value, std::span<const ObjectId> hidden) {
    const cos::ObjectRef followed = document.resolve(value);
    cos::Array out;
    for (const Object& item : *followed->as_array()) {
        const auto id = item.as_reference();
        if (!id || std::find(hidden.begin(), hidden.end(), *id) == hidden.end()) out.push_back(item);
    }
    return out;
}

bool resolves_to_array(const cos::Document& document, const Dictionary& dict, std::string_view key) {
    const Object* value = dict.get(key);
    return value && document.resolve(*value)->as_array();
}

void drop_hidden_layers(const cos::Document& document, Dictionary& catalog, std::span<const ObjectId> hidden) {
    if (hidden.empty()) return;
    auto properties = dictionary_entry_copy(document, catalog, "OCProperties");
    if (!properties) return;
    if (resolves_to_array(document, *properties, "OCGs"))
        properties->set("OCGs", Object::array(without_groups(document, *properties->get("OCGs"), hidden)));
    if (auto d = dictionary_entry_copy(document, *properties, "D")) {
        for (std::string_view key : {"ON", "OFF", "Order", "Locked"})
            if (resolves_to_array(document, *d, key))
                d->set(std::string(key), Object::array(without_groups(document, *d->get(key), hidden)));
        properties->set("D", Object::from_dictionary(std::move(*d)));
    }
    catalog.set("OCProperties", Object::from_dictionary(std::move(*properties)));
}

void clean_catalog(const cos::Document& document, std::span<const Category> categories, Dictionary& catalog,
                   std::optional<Dictionary>& names, std::span<const ObjectId> hidden, cos::Document& target) {
    for (const Category c : categories) {
        switch (c) {
            case Category::Metadata:
                catalog.remove("Metadata");
                target.trailer_mut().remove("Info");
                break;
            case Category::FileAttachments:
                if (names) names->remove("EmbeddedFiles");
                catalog.remove("AF");
                break;
            case Category::HiddenLayers: drop_hidden_layers(document, catalog, hidden); break;
            case Category::Bookmarks:
                catalog.remove("Outlines");
                if (catalog.get_name("PageMode") == "UseOutlines") catalog.remove("PageMode");
                break;
            case Category::LinksActionsScripts: {
                if (const Object* open = catalog.get("OpenAction"); open && document.resolve(*open)->as_dictionary() &&
                                                                    !document.resolve(*open)->as_array())
                    catalog.remove("OpenAction");
                catalog.remove("AA");
                if (names) names->remove("JavaScript");
                break;
            }
            case Category::PrivateData: catalog.remove("PieceInfo"); break;
            case Category::CommentsAndMarkups:
            case Category::FormFields:
            case Category::HiddenText: break;
        }
    }
}

std::uint64_t names_in(const cos::Document& document, const std::optional<Dictionary>& names, std::string_view key) {
    if (!names) return 0;
    const auto tree = dictionary_entry_copy(document, *names, key);
    return tree ? count_name_tree(document, *tree, 0) : 0;
}

}  // namespace

std::string_view label(HiddenInfoCategory category) {
    switch (category) {
        case Category::Metadata: return "Metadata";
        case Category::FileAttachments: return "File attachments";
        case Category::CommentsAndMarkups: return "Comments and markups";
        case Category::FormFields: return "Form fields";
        case Category::HiddenText: return "Hidden text";
        case Category::HiddenLayers: return "Hidden layers";
        case Category::Bookmarks: return "Bookmarks";
        case Category::LinksActionsScripts: return "Links, actions and JavaScripts";
        case Category::PrivateData: return "Private data of other applications";
    }
    return "Metadata";
}

bool is_comment_subtype(std::string_view subtype) {
    static constexpr std::array<std::string_view, 12> kNotComments{
        "Redact", "FileAttachment", "Link",  "Widget",  "Popup",       "Screen",
        "Movie",  "RichMedia",      "3D",    "TrapNet", "PrinterMark", "Watermark"};
    return std::find(kNotComments.begin(), kNotComments.end(), subtype) == kNotComments.end();
}

std::uint64_t count_outline_items(const cos::Document& document, const Object* first, std::uint64_t depth) {
    std::uint64_t visited = 0, total = 0;
    std::optional<Object> current = first ? std::optional<Object>(*first) : std::nullopt;
    while (current) {
        ++visited;
        if (depth > kMaxOutlineDepth || visited > kMaxOutlineSiblings) break;
        const cos::ObjectRef item = document.resolve(*current);
        const Dictionary* dict = item->as_dictionary();
        if (!dict) break;
        total += 1 + count_outline_items(document, dict->get("First"), depth + 1);
        const Object* next = dict->get("Next");
        current = next ? std::optional<Object>(*next) : std::nullopt;
    }
    return total;
}

RedactResult<std::uint64_t> remove_hidden_content(cos::Document& document, bool hidden_text, bool hidden_layers,
                                                  bool apply) {
    const std::vector<ObjectId> hidden = hidden_layers ? hidden_layer_groups(document) : std::vector<ObjectId>();
    if (!hidden_text && hidden.empty()) return 0;
    std::vector<ObjectId> released;
    std::uint64_t total = 0;
    const std::uint64_t count = content::list_pages(document).size();
    StructureIndex structure;
    for (std::uint64_t index = 0; index < count; ++index) {
        const auto page = content::page_at(document, index);
        if (!page) break;
        if (!apply) {
            total += count_hidden_on_page(document, *page, index, hidden_text, hidden);
            continue;
        }
        PageRewriteOptions options;
        if (hidden_text) options.page_area = normalised(content::page_crop_box(page->dict, document));
        options.hidden_groups = hidden;
        RedactionSummary summary;
        // The structure tree is cleaned of what went, as after redaction.
        auto rewritten = rewrite_marked_page(document, index, {}, summary, &structure, options);
        if (!rewritten) {
            if (rewritten.error().kind() == RedactError::Kind::VerticalText)
                return std::unexpected(RedactError::unreadable_content(index + 1));
            return std::unexpected(rewritten.error());
        }
        total += summary.glyphs_removed + rewritten->hidden_sections;
        released.insert(released.end(), rewritten->released_objects.begin(), rewritten->released_objects.end());
    }
    if (auto pruned = prune_inherited_xobject_names(document, released); !pruned) return std::unexpected(pruned.error());
    return total;
}

std::vector<HiddenInfoCount> scan_hidden_information(const cos::Document& document) {
    const Dictionary catalog = catalog_copy(document).value_or(std::pair{ObjectId{}, Dictionary()}).second;
    const std::vector<content::PageRef> pages = content::list_pages(document);
    const std::optional<Dictionary> names = dictionary_entry_copy(document, catalog, "Names");
    std::vector<PageAnnotation> annotations;
    std::uint64_t page_metadata = 0, page_actions = 0, page_private = 0;
    for (const content::PageRef& page : pages) {
        for (PageAnnotation& a : annotations_of(document, page.dict)) annotations.push_back(std::move(a));
        page_metadata += page.dict.contains_key("Metadata");
        page_actions += page.dict.contains_key("AA");
        page_private += page.dict.contains_key("PieceInfo");
    }
    const Holders holders = read_holders(document, catalog, pages);
    const auto annotations_where = [&](auto test) {
        return static_cast<std::uint64_t>(std::count_if(annotations.begin(), annotations.end(), test));
    };
    cos::Document copy = document;

    std::vector<HiddenInfoCount> out;
    const auto add = [&](Category c, std::uint64_t n) { out.push_back({c, n}); };
    std::uint64_t info = 0;
    if (const Object* value = document.trailer().get("Info"))
        if (const auto dict = document.resolved_dictionary(*value)) info = dict->size();
    add(Category::Metadata,
        info + catalog.contains_key("Metadata") + page_metadata + holders.resource_metadata.size());
    add(Category::FileAttachments,
        annotations_where([](const PageAnnotation& a) { return subtype_of(a.dict) == "FileAttachment"; }) +
            names_in(document, names, "EmbeddedFiles") + catalog.contains_key("AF") + holders.attached_files.size() +
            holders.direct_attached_files);
    add(Category::CommentsAndMarkups,
        annotations_where([](const PageAnnotation& a) { return is_comment_subtype(subtype_of(a.dict)); }));
    add(Category::FormFields, forms::read_form_fields(document).size());
    add(Category::HiddenText, remove_hidden_content(copy, true, false, false).value_or(0));
    const std::uint64_t groups = hidden_layer_groups(document).size();
    add(Category::HiddenLayers, groups == 0 ? 0 : groups + remove_hidden_content(copy, false, true, false).value_or(0));
    std::uint64_t bookmarks = 0;
    if (const auto outlines = dictionary_entry_copy(document, catalog, "Outlines"))
        bookmarks = count_outline_items(document, outlines->get("First"), 0);
    add(Category::Bookmarks, bookmarks);
    std::uint64_t open_action = 0;
    if (const Object* value = catalog.get("OpenAction")) open_action = document.resolve(*value)->as_dictionary() ? 1 : 0;
    add(Category::LinksActionsScripts,
        annotations_where([](const PageAnnotation& a) { return subtype_of(a.dict) == "Link"; }) + open_action +
            catalog.contains_key("AA") + page_actions +
            annotations_where([](const PageAnnotation& a) { return has_actions(a.dict); }) +
            names_in(document, names, "JavaScript") + holders.field_actions.size());
    add(Category::PrivateData, catalog.contains_key("PieceInfo") + page_private);
    return out;
}

RedactResult<std::vector<HiddenInfoCount>> remove_hidden_information(cos::Document& document,
                                                                     std::span<const HiddenInfoCategory> categories) {
    const std::vector<HiddenInfoCount> counts = scan_hidden_information(document);
    const auto count_of = [&](Category c) { return counts[static_cast<std::size_t>(c)].count; };
    const auto catalog = catalog_copy(document);
    if (!catalog) return std::unexpected(RedactError::no_marks());
    const ObjectId catalog_id = catalog->first;
    const Holders holders = read_holders(document, catalog->second, content::list_pages(document));

    const bool text = chosen(categories, Category::HiddenText);
    const bool layers = chosen(categories, Category::HiddenLayers);
    if ((text && count_of(Category::HiddenText)) || (layers && count_of(Category::HiddenLayers)))
        if (auto removed = remove_hidden_content(document, text, layers, true); !removed)
            return std::unexpected(removed.error());
    if (chosen(categories, Category::FormFields) && count_of(Category::FormFields))
        if (auto flat = flatten_form_fields(document, catalog_id); !flat) return std::unexpected(flat.error());
    for (const content::PageRef& page : content::list_pages(document))
        if (auto cleaned = clean_page(document, page, categories); !cleaned) return std::unexpected(cleaned.error());
    if (auto removed = remove_holders(document, holders, categories); !removed) return std::unexpected(removed.error());

    const std::vector<ObjectId> hidden = hidden_layer_groups(document);
    const cos::ObjectRef object = document.get_object(catalog_id.number);
    Dictionary fresh = object->as_dictionary() ? *object->as_dictionary() : Dictionary();
    std::optional<Dictionary> names = dictionary_entry_copy(document, fresh, "Names");
    std::vector<HiddenInfoCount> report;
    for (const Category c : categories) {
        clean_catalog(document, std::span(&c, 1), fresh, names, hidden, document);
        if (count_of(c)) report.push_back({c, count_of(c)});
    }
    if (names) fresh.set("Names", Object::from_dictionary(std::move(*names)));
    document.set_object(catalog_id.number, catalog_id.generation, Object::from_dictionary(std::move(fresh)));
    if (report.empty()) return std::unexpected(RedactError::no_marks());
    document.require_full_rewrite();
    return report;
}

RedactResult<std::vector<HiddenInfoCount>> sanitize_document(cos::Document& document) {
    std::array<Category, kHiddenInfoCategories> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<Category>(i);
    auto removed = remove_hidden_information(document, all);
    if (!removed && removed.error().kind() == RedactError::Kind::NoMarks) {
        document.require_full_rewrite();
        return std::vector<HiddenInfoCount>{};
    }
    return removed;
}

}  // namespace zantorel::redact
