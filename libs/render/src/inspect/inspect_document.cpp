// The document inspector: the order of the steps and the small steps.
#include <functional>
#include <iterator>
#include <vector>

#include "inspect/inspect.hpp"
#include "zantorel/base/kept_threads.hpp"

namespace zantorel::render {

namespace {

constexpr std::size_t kMaxOrphanChain = 64;

void list_form_fields(const InspectContext& ctx, const SDict& catalog, DocumentSummary& summary, IdSet& visited) {
    const SDict* form = ctx.resolved_dictionary(catalog.get("AcroForm"));
    if (!form) return;
    SObjectPtr fields = form->get("Fields");
    if (!fields) return;
    auto r = ctx.source().resolve(fields);
    if (!r || !r->object->as_array()) return;
    for (const SObjectPtr& field : *r->object->as_array())
        list_fields(ctx, field, nullptr, summary.fields, visited, 0);
}

// The fields of the widgets the annotation walk found (in its order) that the
// form's field tree does not reach.
void list_orphan_widgets(const InspectContext& ctx, const std::vector<ObjectId>& field_widgets, DocumentSummary& summary,
                         IdSet& visited) {
    for (ObjectId widget_id : field_widgets) {
        IdSet met{widget_id};
        ObjectId current = widget_id;
        std::optional<ObjectId> top;
        for (;;) {
            auto node = ctx.source().resolve(make_sobject(current));
            if (!node || !node->object->as_dict()) break;
            SObjectPtr parent = node->object->as_dict()->get("Parent");
            auto parent_id = parent ? parent->as_reference() : std::nullopt;
            if (!parent_id) {
                top = current;
                break;
            }
            if (!met.insert(*parent_id).second || met.size() > kMaxOrphanChain || visited.contains(*parent_id))
                break;
            current = *parent_id;
        }
        if (top && !visited.contains(*top)) list_fields(ctx, make_sobject(*top), nullptr, summary.fields, visited, 0);
    }
}

// Runs the sections, which write disjoint parts of the summary and read nothing
// another writes. A source that allows concurrent reads has them run beside one
// another (the first here, the others on kept threads), and once all have ended
// the first section's failure in their order, if any, is thrown on; any other
// source has them run one after another in their order, as a single walk would.
void run_sections(const StructureSource& source, const std::vector<std::function<void()>>& sections) {
    if (!source.concurrent_reads()) {
        for (const auto& section : sections) section();
        return;
    }
    base::run_beside(sections.size(), [&](std::size_t i) { sections[i](); });
}

}  // namespace

void inspect_document(const InspectContext& ctx, DocumentSummary& summary) {
    StructureSource& source = ctx.source();
    summary.encrypted = source.is_encrypted();

    if (const SDict* info = [&]() -> const SDict* {
            SObjectPtr entry = source.trailer().get("Info");
            if (!entry) return nullptr;
            auto r = source.resolve(entry);
            return r ? r->object->as_dict() : nullptr;
        }()) {
        summary.title = entry_text(ctx, *info, "Title");
        summary.author = entry_text(ctx, *info, "Author");
        summary.subject = entry_text(ctx, *info, "Subject");
        summary.keywords = entry_text(ctx, *info, "Keywords");
        summary.creator = entry_text(ctx, *info, "Creator");
        summary.producer = entry_text(ctx, *info, "Producer");
    }

    auto catalog_obj = source.catalog();
    if (!catalog_obj) return;
    const SObjectPtr catalog_keep = *catalog_obj;
    const SDict& catalog = *catalog_keep->as_dict();

    if (SObjectPtr mark = catalog.get("MarkInfo")) {
        auto r = source.resolve(mark);
        if (r && r->object->as_dict()) {
            SObjectPtr marked = r->object->as_dict()->get("Marked");
            summary.tagged = marked && marked->as_bool().value_or(false);
        }
    }

    apply_page_labels(ctx, catalog, summary);

    // The annotation walk writes the links, comments and attachments; the other
    // sections their own parts, joined in afterwards. The fields of widgets outside
    // the field tree follow the tree's, once both the walk and the tree are read.
    DocumentSummary outline, form, layers, fonts;
    std::vector<ObjectId> field_widgets;
    IdSet visited_fields;
    run_sections(source, {
                             [&] { apply_outline(ctx, catalog, outline); },
                             [&] { ctx.list_annotations(summary, field_widgets); },
                             [&] { list_form_fields(ctx, catalog, form, visited_fields); },
                             [&] { apply_layers(ctx, catalog, layers); },
                             [&] { apply_fonts(ctx, fonts); },
                         });
    list_orphan_widgets(ctx, field_widgets, form, visited_fields);
    summary.outline = std::move(outline.outline);
    summary.outline_truncated = outline.outline_truncated;
    if (summary.fields.empty())
        summary.fields = std::move(form.fields);  // thousands on a large form: taken whole
    else
        summary.fields.insert(summary.fields.end(), std::make_move_iterator(form.fields.begin()),
                              std::make_move_iterator(form.fields.end()));
    std::move(layers.layers.begin(), layers.layers.end(), std::back_inserter(summary.layers));
    std::move(layers.layer_radio_groups.begin(), layers.layer_radio_groups.end(),
              std::back_inserter(summary.layer_radio_groups));
    std::move(fonts.fonts.begin(), fonts.fonts.end(), std::back_inserter(summary.fonts));

    for (const FieldInfo& f : summary.fields)
        if (f.has_actions) summary.has_javascript = true;

    bool needs_rendering = false;
    if (SObjectPtr nr = catalog.get("NeedsRendering")) {
        auto r = source.resolve(nr);
        needs_rendering = r && r->object->as_bool() == true;
    }
    if (SObjectPtr acro = catalog.get("AcroForm")) {
        auto r = source.resolve(acro);
        if (r && r->object->as_dict() && r->object->as_dict()->has("XFA"))
            summary.xfa_dynamic = needs_rendering || summary.fields.empty();
    }


    const SDict* names = ctx.resolved_dictionary(catalog.get("Names"));
    if (names) {
        if (SObjectPtr ef = names->get("EmbeddedFiles")) {
            auto r = source.resolve(ef);
            if (r && r->object->as_dict()) {
                NodeSet visited;
                for (auto& [key, filespec] : collect_text_name_tree(ctx, r->object, visited, 0))
                    summary.attachments.push_back(
                        read_file_spec(ctx, key, filespec, AttachmentSource{AttachmentSource::EmbeddedFile{key}}));
            }
        }
        if (names->has("JavaScript")) summary.has_javascript = true;
    }
}

}  // namespace zantorel::render
