// Per-document state the interface changes without an undo step: reading colours,
// hidden comments, layer visibility, the page layout and recovery bookkeeping.
#include <algorithm>
#include <unordered_map>

#include "document_state.hpp"
#include "services.hpp"
#include "text_util.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/reading_jobs.hpp"

namespace zantorel::engine {

bool Engine::set_reading_params(DocId id, std::optional<render::ReadingParams> params) {
    DocumentState* doc = document_state_of(id);
    if (!doc || doc->render_params.reading == params) return false;
    doc->render_params.reading = params;
    doc->update_drawing_options();
    doc->revision = checked_increment(doc->revision);
    return true;
}

bool Engine::set_comments_hidden(DocId id, bool hidden) {
    DocumentState* doc = document_state_of(id);
    if (!doc || doc->comments_hidden == hidden) return false;
    doc->comments_hidden = hidden;
    doc->render_params.comments_hidden = hidden;
    doc->update_drawing_options();
    doc->revision = checked_increment(doc->revision);
    return true;
}

bool Engine::set_layer_visible(DocId id, std::size_t layer, bool visible) {
    DocumentState* doc = document_state_of(id);
    if (!doc || layer >= doc->summary.layers.size() || doc->summary.layers[layer].visible == visible) return false;
    doc->summary.layers[layer].visible = visible;
    doc->render_params.layers = layer_states(doc->summary.layers);
    doc->update_drawing_options();
    doc->show_layers_to_editor();
    return true;
}

bool Engine::apply_layer_states(DocId id, const std::vector<LayerStateChange>& changes, bool preserve_radio_groups) {
    DocumentState* doc = document_state_of(id);
    if (!doc) return false;
    auto& layers = doc->summary.layers;
    std::vector<bool> before;
    for (const LayerRecord& l : layers) before.push_back(l.visible);
    auto find = [&](const cos::ObjectId& oid) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < layers.size(); ++i)
            if (layers[i].id == oid) return i;
        return std::nullopt;
    };
    auto hide_partners = [&](const cos::ObjectId& oid) {
        for (const auto& group : doc->summary.radio_groups) {
            if (std::find(group.begin(), group.end(), oid) == group.end()) continue;
            for (const cos::ObjectId& other : group)
                if (!(other == oid))
                    if (auto i = find(other)) layers[*i].visible = false;
        }
    };
    for (const LayerStateChange& change : changes) {
        auto i = find(change.layer);
        if (!i) continue;
        switch (change.action) {
            case LayerStateChange::Action::Off: layers[*i].visible = false; break;
            case LayerStateChange::Action::On:
                layers[*i].visible = true;
                if (preserve_radio_groups) hide_partners(change.layer);
                break;
            case LayerStateChange::Action::Toggle:
                layers[*i].visible = !layers[*i].visible;
                if (layers[*i].visible && preserve_radio_groups) hide_partners(change.layer);
                break;
        }
    }
    bool changed = false;
    for (std::size_t i = 0; i < layers.size(); ++i) changed = changed || layers[i].visible != before[i];
    if (!changed) return false;
    doc->render_params.layers = layer_states(layers);
    doc->update_drawing_options();
    doc->show_layers_to_editor();
    return true;
}

void Engine::reload_page_layout(DocId id) {
    DocumentState* doc = document_state_of(id);
    if (!doc || !doc->layout_stale) return;
    if (auto layout = services::load_page_layout(doc->bytes, doc->password)) doc->summary.pages = std::move(layout->pages);
    doc->layout_stale = false;
}

void Engine::restore_document_path(DocId id, std::optional<std::string> path) {
    DocumentState* doc = document_state_of(id);
    if (!doc) return;
    doc->path = std::move(path);
    doc->modified = true;
    doc->revision = checked_increment(doc->revision);
    doc->snapshot_revision = doc->revision;
}

namespace {

// The first bookmark on each page, by page.
std::vector<std::pair<std::string, std::uint64_t>> first_bookmark_of_each_page(std::vector<OutlineRecord> outline) {
    std::vector<std::pair<std::string, std::uint64_t>> pages;
    for (OutlineRecord& o : outline)
        if (o.page) pages.emplace_back(std::move(o.title), *o.page);
    std::stable_sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<std::pair<std::string, std::uint64_t>> first;
    for (auto& p : pages)
        if (first.empty() || first.back().second != p.second) first.push_back(std::move(p));
    return first;
}

}  // namespace

std::vector<std::pair<std::string, std::uint64_t>> Engine::bookmark_pages(DocId id) const {
    return bookmark_pages_reading(*this, id)();
}

std::function<std::vector<std::pair<std::string, std::uint64_t>>()> bookmark_pages_reading(const Engine& engine,
                                                                                          DocId id) {
    const OpenDocument* found = engine.document(id);
    if (!found) return [] { return std::vector<std::pair<std::string, std::uint64_t>>{}; };
    const DocumentState& doc = document_state(*found);
    std::optional<cos::Document> tree;
    if (doc.editor) tree = doc.editor->document;
    return [tree = std::move(tree), opened = doc.summary.outline] {
        std::optional<std::vector<OutlineRecord>> read;
        if (tree) read = services::read_outline_pages(*tree);
        return first_bookmark_of_each_page(read ? std::move(*read) : opened);
    };
}

}  // namespace zantorel::engine
