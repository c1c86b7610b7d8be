// The layout driver: page set, first page, the root's flow, the step budget and the
// page count.
#include "layout/engine.hpp"

namespace zantorel::xfa {

namespace {

std::vector<PageArea> default_page_set() {
    PageArea letter;
    letter.occur_max = std::nullopt;
    letter.content_areas = {{36, 36, 540, 720}};
    return {std::move(letter)};
}

void collect_field_values(std::span<const TemplateNode> nodes, std::size_t depth,
                          std::map<std::string, std::string, std::less<>>& values) {
    if (depth > kMaxTemplateDepth) return;
    for (const TemplateNode& node : nodes) {
        if (const SubformNode* subform = node.as_subform()) {
            collect_field_values(subform->children, depth + 1, values);
            if (subform->page_areas)
                for (const PageArea& area : *subform->page_areas) collect_field_values(area.nodes, depth + 1, values);
        } else if (const AreaNode* area = node.as_area()) {
            collect_field_values(area->children, depth + 1, values);
        } else if (const FieldNode* field = node.as_field(); field && field->common.id) {
            values[*field->common.id] = field->value.text().value_or("");
        }
    }
}

void fill_in_page_count(std::vector<LaidOutPage>& pages) {
    const std::string count = std::to_string(pages.size());
    for (LaidOutPage& page : pages)
        for (PageItem& item : page.items) {
            PageItem::Text* text = item.as_text();
            if (!text) continue;
            for (std::size_t at = text->text.find(kPageCountPlaceholder); at != std::string::npos;
                 at = text->text.find(kPageCountPlaceholder, at + count.size()))
                text->text.replace(at, kPageCountPlaceholder.size(), count);
        }
}

}  // namespace

XfaResult<LaidOutForm> lay_out_form(const XfaTemplate& form, const DataNode* data) {
    LayoutCounters counters;
    return lay_out_form(form, data, counters);
}

XfaResult<LaidOutForm> lay_out_form(const XfaTemplate& form, const DataNode* data, LayoutCounters& counters) {
    return lay_out_form_with(form, data, counters, MeasureReuse::Remembered);
}

XfaResult<LaidOutForm> lay_out_form_with(const XfaTemplate& form, const DataNode* data, LayoutCounters& counters,
                                         MeasureReuse reuse) {
    const std::vector<PageArea> fallback = default_page_set();
    const SubformNode& root = form.root;
    LayoutState state;
    state.reuse_measures = reuse == MeasureReuse::Remembered;
    state.form = &form;
    state.data_root = data;
    state.page_set = root.page_areas && !root.page_areas->empty() ? &*root.page_areas : &fallback;
    state.page_area_uses.assign(state.page_set->size(), 0);
    // The root itself counts as the first level of the walk.
    const SubformNode* root_node = &root;
    collect_field_values(root_node->children, 1, state.field_values);
    if (root.page_areas)
        for (const PageArea& area : *root.page_areas) collect_field_values(area.nodes, 1, state.field_values);

    const auto count = [&] {
        counters = {state.measure_steps, state.measure_cache_hits, state.items_added, state.text_cache_hits};
    };
    if (auto started = start_page(state); !started) return count(), std::unexpected(started.error());
    if (root.common.presence == Presence::Visible || root.common.presence == Presence::Invisible)
        if (auto flowed = flow_subform(state, {TemplateNodeKind::Subform, &root}, std::nullopt, LayoutContext::root(), 0, 0);
            !flowed)
            return count(), std::unexpected(flowed.error());
    count();
    if (auto checked = check_layout_steps(state); !checked) return std::unexpected(checked.error());
    if (state.page_count_shown) fill_in_page_count(state.pages);
    LaidOutForm laid;
    laid.pages = std::move(state.pages);
    laid.warnings = std::move(state.warnings);
    laid.field_count = state.field_count;
    return laid;
}

}  // namespace zantorel::xfa
