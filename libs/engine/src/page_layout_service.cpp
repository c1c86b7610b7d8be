// The page layout as the renderer's page-layout reader gives it, in the engine's form.
#include <memory>
#include <utility>

#include "services.hpp"
#include "zantorel/base/text.hpp"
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

LayerLinkTarget layer_switch(const render::LinkTarget::SetOcgState& set) {
    LayerLinkTarget out;
    out.preserve_radio_groups = set.preserve_rb;
    for (const auto& [state, layer] : set.changes) {
        using Action = LayerStateChange::Action;
        const Action action = state == render::OcgState::Off      ? Action::Off
                              : state == render::OcgState::Toggle ? Action::Toggle
                                                                  : Action::On;
        out.changes.push_back(LayerStateChange{action, object_id(layer)});
    }
    return out;
}

// A link's target in the engine's record: pages of this document only when they
// exist; actions the interface does not follow leave the target empty.
LinkTarget link_target(render::LinkTarget&& target, const render::DocumentSummary& s) {
    LinkTarget out;
    if (auto* go = std::get_if<render::LinkTarget::GoTo>(&target.value)) {
        if (s.checked_page(go->destination.page)) {
            out.page = static_cast<std::uint32_t>(go->destination.page);
            out.view = go->destination.view;
        }
    } else if (auto* uri = std::get_if<render::LinkTarget::Uri>(&target.value)) {
        out.uri = std::move(uri->uri);
    } else if (auto* remote = std::get_if<render::LinkTarget::GoToR>(&target.value)) {
        out.file = FileLinkTarget{std::move(remote->file), std::move(remote->destination), remote->new_window};
    } else if (auto* layers = std::get_if<render::LinkTarget::SetOcgState>(&target.value)) {
        out.layers = layer_switch(*layers);
    } else if (auto* other = std::get_if<render::LinkTarget::Other>(&target.value)) {
        // A launch of another PDF file is followed like a link to it; other launches
        // (programs, documents of other kinds) are not followed.
        if (other->action == "Launch" && other->file && base::ascii_lower(*other->file).ends_with(".pdf"))
            out.file = FileLinkTarget{std::move(*other->file), {}, other->new_window};
    }
    return out;
}

PageRecord page_record(const render::PageGeometry& g) {
    return PageRecord{Rect{g.page_box[0], g.page_box[1], g.page_box[2], g.page_box[3]}, g.size[0], g.size[1],
                      static_cast<std::int32_t>(g.rotation)};
}

PageLayout from_summary(render::DocumentSummary&& s) {
    PageLayout layout;
    layout.pages.reserve(s.pages.size());
    for (const render::PageGeometry& g : s.pages) layout.pages.push_back(page_record(g));
    layout.notices = std::move(s.warnings);
    if (s.xfa_dynamic) layout.xfa_kind = *s.xfa_dynamic ? XfaKind::Dynamic : XfaKind::WithFields;
    flatten_outline(s.outline, layout.outline);
    for (render::AnnotationInfo& a : s.annotations) {
        CommentEntry c;
        c.page = a.page;
        c.index = a.index;
        if (a.id) c.id = object_id(*a.id);
        c.subtype = std::move(a.subtype);
        c.rect = a.rect;
        c.colour = a.color;
        c.quad_points = std::move(a.quad_points);
        c.contents = std::move(a.contents);
        c.author = std::move(a.author);
        c.modified = std::move(a.modified_raw);
        c.date = std::move(a.modified);
        c.name = std::move(a.name);
        c.in_reply_to = std::move(a.in_reply_to);
        c.state = std::move(a.state);
        c.intent = std::move(a.intent);
        c.locked = a.locked;
        c.fill_sign = a.fill_sign_item;
        layout.comments.push_back(std::move(c));
    }
    layout.redaction_marks = count_redaction_marks(layout.comments);
    for (render::LayerInfo& l : s.layers) layout.layers.push_back(LayerRecord{object_id(l.id), std::move(l.name), l.visible});
    for (const auto& group : s.layer_radio_groups) {
        std::vector<cos::ObjectId> ids;
        for (const render::ObjectId& id : group) ids.push_back(object_id(id));
        layout.radio_groups.push_back(std::move(ids));
    }
    layout.links.reserve(s.links.size());
    for (render::LinkInfo& l : s.links) {
        LinkRecord record;
        record.rect = Rect{l.rect[0], l.rect[1], l.rect[2], l.rect[3]};
        record.page = static_cast<std::uint32_t>(l.page);
        record.target = link_target(std::move(l.target), s);
        record.index = static_cast<std::uint32_t>(l.index);
        if (l.id) record.id = object_id(*l.id);
        layout.links.push_back(std::move(record));
    }
    for (render::FieldInfo& f : s.fields) layout.field_values.push_back(FieldValueEntry{std::move(f.name), std::move(f.value)});
    layout.info = InfoEntries{std::move(s.title),    std::move(s.author),  std::move(s.subject),
                              std::move(s.keywords), std::move(s.creator), std::move(s.producer)};
    layout.file_size = s.file_size;
    layout.encrypted = s.encrypted;
    layout.version = std::move(s.version);
    layout.fonts = std::move(s.fonts);
    layout.attachment_count = s.attachments.size();
    layout.tagged = s.tagged;
    layout.has_javascript = s.has_javascript;
    return layout;
}

// A copy of the summary but for its links and comments.
std::shared_ptr<const render::DocumentSummary> structure_part(render::DocumentSummary& s) {
    auto links = std::exchange(s.links, {});
    auto annotations = std::exchange(s.annotations, {});
    auto kept = std::make_shared<const render::DocumentSummary>(s);
    s.links = std::move(links);
    s.annotations = std::move(annotations);
    return kept;
}

}  // namespace

std::expected<PageLayout, render::RenderError> load_page_layout(const base::SharedBytes& bytes,
                                                                const std::optional<std::string>& password,
                                                                std::shared_ptr<const render::DocumentSummary>* structure,
                                                                const render::ParsedTree& parsed) {
    auto summary = render::load_page_layout(bytes, password, parsed);
    if (!summary) return std::unexpected(summary.error());
    if (structure) *structure = structure_part(*summary);
    return from_summary(std::move(*summary));
}

std::expected<void, render::RenderError> check_page_count(const base::SharedBytes& bytes,
                                                          const std::optional<std::string>& password,
                                                          std::uint64_t expected) {
    return render::check_page_count(bytes, password, expected);
}

std::expected<std::vector<PageRecord>, render::RenderError> read_page_records(
    const cos::Document& tree, const base::SharedBytes& bytes, const std::optional<std::string>& password,
    std::uint64_t expected, const std::vector<std::uint64_t>& pages) {
    auto plain = render::read_plain_page_geometry(tree, expected, pages);
    auto geometry = plain ? std::expected<std::vector<render::PageGeometry>, render::RenderError>(std::move(*plain))
                          : render::read_page_geometry(bytes, password, expected, pages);
    if (!geometry) return std::unexpected(geometry.error());
    std::vector<PageRecord> records;
    records.reserve(geometry->size());
    for (const render::PageGeometry& g : *geometry) records.push_back(page_record(g));
    return records;
}

}  // namespace zantorel::engine::services
