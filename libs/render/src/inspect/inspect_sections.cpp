// Bookmarks, layers and fonts of the document summary.
#include <algorithm>
#include <set>
#include <unordered_set>
#include <tuple>

#include "zantorel/fonts/substitution.hpp"
#include "inspect/inspect.hpp"

namespace zantorel::render {

namespace {

constexpr std::size_t kMaxBookmarks = 10000;
constexpr std::size_t kMaxOutlineDepth = 32;
constexpr std::size_t kRadioGroupBudget = 4096;

std::vector<ObjectId> reference_ids(const InspectContext& ctx, const SDict* dict, std::string_view key) {
    std::vector<ObjectId> out;
    if (!dict) return out;
    SObjectPtr entry = dict->get(key);
    if (!entry) return out;
    auto r = ctx.source().resolve(entry);
    if (!r || !r->object->as_array()) return out;
    for (const SObjectPtr& e : *r->object->as_array())
        if (auto id = e->as_reference()) out.push_back(*id);
    return out;
}

const SDict* resolved_dict_strict(const InspectContext& ctx, const SObjectPtr& o) {
    if (!o) return nullptr;
    auto r = ctx.source().resolve(o);
    return r ? r->object->as_dict() : nullptr;
}

}  // namespace

void apply_outline(const InspectContext& ctx, const SDict& catalog, DocumentSummary& summary) {
    const SDict* outlines = resolved_dict_strict(ctx, catalog.get("Outlines"));
    if (!outlines || !outlines->has("First")) return;
    std::vector<SObjectPtr> slots{outlines->get("First")};
    IdSet visited;
    std::vector<std::pair<std::size_t, OutlineItem>> flat;
    bool truncated = false;
    while (!slots.empty()) {
        const std::size_t depth = slots.size() - 1;
        SObjectPtr object = std::move(slots.back());
        slots.back() = nullptr;
        if (!object) {
            slots.pop_back();
            continue;
        }
        if (auto id = object->as_reference()) {
            if (!visited.insert(*id).second) continue;
        }
        const SDict* bookmark = resolved_dict_strict(ctx, object);
        if (!bookmark) continue;
        if (flat.size() >= kMaxBookmarks) {
            truncated = true;
            break;
        }
        slots.back() = bookmark->get("Next");
        OutlineItem item;
        std::optional<Destination> dest;
        if (SObjectPtr d = bookmark->get("Dest")) dest = ctx.resolve_destination(d, 0);
        if (!dest) {
            if (const SDict* action = resolved_dict_strict(ctx, bookmark->get("A"))) {
                if (SObjectPtr d = action->get("D")) dest = ctx.resolve_destination(d, 0);
            }
        }
        if (dest) {
            item.page = dest->page;
            item.view = dest->view;
        }
        if (SObjectPtr first = bookmark->get("First")) {
            if (depth < kMaxOutlineDepth)
                slots.push_back(first);
            else
                truncated = true;
        }
        if (SObjectPtr count = bookmark->get("Count")) item.open = count->as_integer().value_or(0) > 0;
        item.title = entry_text(ctx, *bookmark, "Title").value_or(std::string());
        flat.emplace_back(depth, std::move(item));
    }

    std::vector<OutlineItem> roots;
    std::vector<std::pair<std::size_t, OutlineItem>> stack;
    auto pop = [&] {
        OutlineItem top = std::move(stack.back().second);
        stack.pop_back();
        if (stack.empty())
            roots.push_back(std::move(top));
        else
            stack.back().second.children.push_back(std::move(top));
    };
    for (auto& [depth, item] : flat) {
        while (!stack.empty() && stack.back().first >= depth) pop();
        stack.emplace_back(depth, std::move(item));
    }
    while (!stack.empty()) pop();
    summary.outline = std::move(roots);
    summary.outline_truncated = truncated;
}

void apply_layers(const InspectContext& ctx, const SDict& catalog, DocumentSummary& summary) {
    const SDict* props = resolved_dict_strict(ctx, catalog.get("OCProperties"));
    if (!props) return;
    const SDict* config = resolved_dict_strict(ctx, props->get("D"));
    IdSet off, on;
    for (ObjectId id : reference_ids(ctx, config, "OFF")) off.insert(id);
    for (ObjectId id : reference_ids(ctx, config, "ON")) on.insert(id);
    const bool base_state = !(config && entry_name(ctx, *config, "BaseState") == "OFF");
    if (SObjectPtr ocgs = props->get("OCGs")) {
        auto r = ctx.source().resolve(ocgs);
        if (r && r->object->as_array()) {
            for (const SObjectPtr& e : *r->object->as_array()) {
                const SDict* group = ctx.resolved_dictionary(e);
                if (!group) continue;
                auto id = e->as_reference();
                if (!id) continue;
                LayerInfo layer;
                layer.id = *id;
                layer.visible = off.contains(*id) ? false : on.contains(*id) ? true : base_state;
                layer.name = entry_text(ctx, *group, "Name").value_or("Layer");
                summary.layers.push_back(std::move(layer));
            }
        }
    }
    if (!config) return;
    SObjectPtr rb = config->get("RBGroups");
    if (!rb) return;
    auto r = ctx.source().resolve(rb);
    if (!r || !r->object->as_array()) return;
    std::size_t budget = kRadioGroupBudget;
    for (const SObjectPtr& e : *r->object->as_array()) {
        if (budget == 0) break;
        SObjectPtr group = ctx.resolve_or_self(e);
        const SArray* arr = group->as_array();
        if (!arr) continue;
        std::vector<ObjectId> ids;
        for (const SObjectPtr& m : *arr) {
            if (ids.size() >= budget) break;
            if (auto id = m->as_reference()) ids.push_back(*id);
        }
        const std::size_t count = ids.size();
        if (count >= 2) summary.layer_radio_groups.push_back(std::move(ids));
        if (count >= budget) break;
        budget -= count;
    }
}

void apply_fonts(const InspectContext& ctx, DocumentSummary& summary) {
    std::set<std::tuple<std::string, std::string, bool>> seen;
    std::vector<FontInfo> fonts;
    // Pages share their fonts: a font object already looked at gives the same
    // record again, so it is looked at once (held, so no other object takes its address).
    std::unordered_set<SObjectPtr> examined;
    for (ObjectId page : ctx.page_ids()) {
        auto map = ctx.source().page_fonts(page);
        if (!map) continue;
        for (const auto& [resource, font_obj] : *map) {
            if (!examined.insert(font_obj).second) continue;
            const SDict& font = *font_obj->as_dict();
            std::string base = "(unnamed)";
            if (SObjectPtr bf = font.get("BaseFont"); bf && bf->as_name()) base = lossy_utf8(*bf->as_name());
            FontInfo info;
            info.subtype = entry_name(ctx, font, "Subtype").value_or(std::string());
            if (SObjectPtr enc = font.get("Encoding")) {
                auto r = ctx.source().resolve(enc);
                if (r) {
                    if (r->object->as_stream())
                        info.encoding = "Embedded CMap";
                    else if (r->object->as_dict())
                        info.encoding = "Custom";
                    else if (const std::string* n = r->object->as_name())
                        info.encoding = lossy_utf8(*n);
                }
            }
            const SDict* descendant = nullptr;
            if (SObjectPtr df = font.get("DescendantFonts")) {
                auto r = ctx.source().resolve(df);
                if (r && r->object->as_array() && !r->object->as_array()->empty())
                    descendant = resolved_dict_strict(ctx, r->object->as_array()->front());
            }
            const SDict* descriptor = resolved_dict_strict(ctx, font.get("FontDescriptor"));
            if (!descriptor && descendant) descriptor = resolved_dict_strict(ctx, descendant->get("FontDescriptor"));
            if (info.subtype == "Type3")
                info.embedded = true;
            else
                info.embedded = descriptor && (descriptor->has("FontFile") || descriptor->has("FontFile2") ||
                                               descriptor->has("FontFile3"));
            std::uint32_t flags = 0;
            if (descriptor) {
                if (SObjectPtr f = descriptor->get("Flags")) {
                    auto r = ctx.source().resolve(f);
                    if (r) {
                        if (auto v = r->object->as_integer(); v && *v >= 0 && *v <= 4294967295LL)
                            flags = static_cast<std::uint32_t>(*v);
                    }
                }
            }
            std::optional<std::string> ordering;
            if (descendant) {
                if (const SDict* info_dict = resolved_dict_strict(ctx, descendant->get("CIDSystemInfo")))
                    ordering = entry_text(ctx, *info_dict, "Ordering");
            }
            auto is_upper = [](char c) { return c >= 'A' && c <= 'Z'; };
            if (base.size() >= 8 && std::all_of(base.begin(), base.begin() + 6, is_upper) && base[6] == '+') {
                info.subset = true;
                info.name = base.substr(7);
            } else {
                info.name = base;
            }
            auto choice = fonts::choose_font_substitute(
                info.name, ordering ? std::optional<std::string_view>(*ordering) : std::nullopt, flags, info.embedded);
            info.substitute = fonts::substitute_display_name(choice);
            if (choice.code != 0) info.reason = std::string(fonts::substitution_reason_text(choice.code));
            if (!seen.emplace(info.name, info.subtype, info.embedded).second) continue;
            fonts.push_back(std::move(info));
        }
    }
    std::stable_sort(fonts.begin(), fonts.end(), [](const FontInfo& a, const FontInfo& b) { return a.name < b.name; });
    for (auto& f : fonts) summary.fonts.push_back(std::move(f));
}

}  // namespace zantorel::render
