// The page layout as the renderer's page-layout reader gives it, in the engine's form.
#include "services.hpp"
#include "zantorel/render/layout_load.hpp"

namespace zantorel::engine::services {

namespace {

void flatten_outline(const std::vector<render::OutlineItem>& items, std::vector<OutlineRecord>& out) {
    for (const render::OutlineItem& item : items) {
        out.push_back(OutlineRecord{item.title, item.page});
        flatten_outline(item.children, out);
    }
}

cos::ObjectId object_id(const render::ObjectId& id) { return cos::ObjectId{id.number, id.generation}; }

PageLayout from_summary(render::DocumentSummary&& s) {
    PageLayout layout;
    layout.pages.reserve(s.pages.size());
    for (const render::PageGeometry& g : s.pages)
        layout.pages.push_back(PageRecord{Rect{g.page_box[0], g.page_box[1], g.page_box[2], g.page_box[3]}, g.size[0],
                                          g.size[1], static_cast<std::int32_t>(g.rotation)});
    layout.notices = std::move(s.warnings);
    if (s.xfa_dynamic) layout.xfa_kind = *s.xfa_dynamic ? XfaKind::Dynamic : XfaKind::WithFields;
    flatten_outline(s.outline, layout.outline);
    for (render::AnnotationInfo& a : s.annotations)
        layout.comments.push_back(CommentEntry{std::move(a.subtype), a.author.value_or(""), a.contents.value_or(""),
                                               a.modified.value_or(""), a.page});
    for (render::LayerInfo& l : s.layers) layout.layers.push_back(LayerRecord{object_id(l.id), std::move(l.name), l.visible});
    for (const auto& group : s.layer_radio_groups) {
        std::vector<cos::ObjectId> ids;
        for (const render::ObjectId& id : group) ids.push_back(object_id(id));
        layout.radio_groups.push_back(std::move(ids));
    }
    for (render::FieldInfo& f : s.fields) layout.field_values.push_back(FieldValueEntry{std::move(f.name), std::move(f.value)});
    layout.info = InfoEntries{std::move(s.title),    std::move(s.author),  std::move(s.subject),
                              std::move(s.keywords), std::move(s.creator), std::move(s.producer)};
    layout.file_size = s.file_size;
    layout.encrypted = s.encrypted;
    return layout;
}

}  // namespace

std::expected<PageLayout, render::RenderError> load_page_layout(const base::SharedBytes& bytes,
                                                                const std::optional<std::string>& password) {
    auto summary = render::load_page_layout(bytes, password);
    if (!summary) return std::unexpected(summary.error());
    return from_summary(std::move(*summary));
}

std::expected<void, render::RenderError> check_page_count(const base::SharedBytes& bytes,
                                                          const std::optional<std::string>& password,
                                                          std::uint64_t expected) {
    return render::check_page_count(bytes, password, expected);
}

}  // namespace zantorel::engine::services
