// The tag tree as read: elements, types, role mapping, marked-content ids, figures.
#include "zantorel/a11y/structure.hpp"

#include <array>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "common.hpp"
#include "zantorel/a11y/tags.hpp"

namespace zantorel::a11y {

namespace {

constexpr std::array<std::string_view, 57> kStandardTypes{
    "Document", "DocumentFragment", "Part",    "Art",   "Sect",    "Div",   "BlockQuote", "Caption", "TOC",
    "TOCI",     "Index",            "NonStruct", "Private", "Aside", "Title", "FENote",     "P",       "H",
    "H1",       "H2",               "H3",      "H4",    "H5",      "H6",    "L",          "LI",      "Lbl",
    "LBody",    "Table",            "TR",      "TH",    "TD",      "THead", "TBody",      "TFoot",   "Span",
    "Quote",    "Note",             "Reference", "BibEntry", "Code", "Link", "Annot",     "Ruby",    "RB",
    "RT",       "RP",               "Warichu", "WT",    "WP",      "Figure", "Formula",   "Form",    "Sub",
    "Em",       "Strong",           "Artifact"};

// A value inside a shared object, with what the walk passes down to it.
struct WorkItem {
    cos::ObjectRef owner;
    const cos::Object* node = nullptr;
    std::optional<cos::ObjectId> page;
    std::optional<cos::ObjectId> parent;
    std::uint64_t depth = 0;
};

std::optional<cos::ObjectId> own_page(const cos::Dictionary& element, const std::optional<cos::ObjectId>& inherited) {
    if (const auto pg = element.get_reference("Pg")) return pg;
    return inherited;
}

}  // namespace

PageMap build_page_map(const std::vector<content::PageRef>& pages) {
    PageMap map;
    map.reserve(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) map.insert_or_assign(pages[i].id, i);
    return map;
}

bool is_standard_type(std::string_view name) noexcept {
    for (std::string_view t : kStandardTypes)
        if (t.size() == name.size() && t == name) return true;
    return false;
}

TypeClass classify_type(std::string_view n) noexcept {
    using K = ElementKind;
    if (n.empty() || n.size() > 8) return {};
    if (n.size() == 2 && n[0] == 'H' && n[1] >= '1' && n[1] <= '6')
        return {K::Heading, static_cast<std::uint8_t>(n[1] - '0')};
    struct Entry {
        std::string_view name;
        K kind;
    };
    static constexpr Entry kTable[] = {
        {"Figure", K::Figure},   {"Formula", K::Formula}, {"Table", K::Table},       {"THead", K::RowGroup},
        {"TBody", K::RowGroup},  {"TFoot", K::RowGroup},  {"TR", K::Row},            {"TH", K::HeaderCell},
        {"TD", K::DataCell},     {"L", K::List},          {"LI", K::ListItem},       {"Lbl", K::Label},
        {"LBody", K::ListBody},  {"Note", K::NoteLike},   {"FENote", K::NoteLike},   {"TOCI", K::NoteLike},
        {"BibEntry", K::NoteLike},
    };
    for (const Entry& e : kTable)
        if (e.name == n) return {e.kind, 0};
    return {};
}

cos::ObjectRef struct_tree_root(const cos::Document& document) {
    const std::optional<cos::Dictionary> catalog = detail::catalog_dictionary(document);
    const cos::Object* entry = catalog ? catalog->get("StructTreeRoot") : nullptr;
    if (!entry) return nullptr;
    cos::ObjectRef root = document.resolve(*entry);
    return root && root->as_dictionary() ? root : nullptr;
}

std::optional<cos::Dictionary> struct_tree_root_dict(const cos::Document& document) {
    const cos::ObjectRef root = struct_tree_root(document);
    if (!root) return std::nullopt;
    return *root->as_dictionary();
}

cos::Dictionary role_map_of(const cos::Document& document, const cos::Dictionary& root) {
    return detail::resolved_subdictionary(document, root, "RoleMap");
}

std::string resolve_role(const cos::Document& document, const cos::Dictionary& role_map, std::string_view type_name) {
    std::string name(type_name);
    for (std::size_t step = 0; step < kMaxRoleSteps; ++step) {
        if (is_standard_type(name)) return name;
        const cos::Object* mapped = role_map.get(name);
        if (!mapped) break;
        const cos::ObjectRef value = document.resolve(*mapped);
        const std::optional<std::string_view> next = value->as_name();
        if (!next || *next == name) break;
        name = std::string(*next);
    }
    return name;
}

std::vector<StructElement> collect_struct_elements(const cos::Document& document) {
    std::vector<StructElement> out;
    const cos::ObjectRef root = struct_tree_root(document);
    const cos::Object* kids = root ? root->as_dictionary()->get("K") : nullptr;
    if (!kids) return out;
    std::vector<WorkItem> stack{{root, kids, std::nullopt, std::nullopt, 0}};
    std::unordered_set<cos::ObjectId> visited;
    while (!stack.empty()) {
        if (out.size() > kMaxStructElements) break;
        WorkItem item = std::move(stack.back());
        stack.pop_back();
        const cos::Object& node = *item.node;
        if (const cos::Array* array = node.as_array()) {
            for (auto it = array->rbegin(); it != array->rend(); ++it)
                stack.push_back({item.owner, &*it, item.page, item.parent, item.depth});
            continue;
        }
        if (node.kind() == cos::ObjectKind::Dictionary) {
            const cos::Dictionary& dict = *node.as_dictionary();
            if (!dict.contains_key("S")) continue;
            if (const cos::Object* k = dict.get("K"))
                stack.push_back({item.owner, k, own_page(dict, item.page), item.parent, item.depth});
            continue;
        }
        const std::optional<cos::ObjectId> id = node.as_reference();
        if (!id || !visited.insert(*id).second) continue;
        cos::ObjectRef object = document.get_object(id->number);
        const cos::Dictionary* dict = object->as_dictionary();
        if (!dict || !dict->contains_key("S")) continue;
        const std::optional<cos::ObjectId> page = own_page(*dict, item.page);
        out.push_back({*dict, *id, item.depth, page, item.parent});
        if (const cos::Object* k = dict->get("K"))
            stack.push_back({std::move(object), k, page, *id, item.depth == UINT64_MAX ? item.depth : item.depth + 1});
    }
    return out;
}

std::vector<std::int64_t> element_mcids(const cos::Dictionary& element) {
    std::vector<std::int64_t> out;
    const cos::Object* k = element.get("K");
    if (!k) return out;
    if (const cos::Array* array = k->as_array()) {
        for (const cos::Object& kid : *array) kid_mcids(kid, out);
    } else {
        kid_mcids(*k, out);
    }
    return out;
}

std::vector<FigureInfo> list_figures(const cos::Document& document) {
    std::vector<FigureInfo> out;
    const std::optional<cos::Dictionary> root = struct_tree_root_dict(document);
    if (!root) return out;
    const cos::Dictionary role_map = role_map_of(document, *root);
    const std::vector<content::PageRef> pages = content::list_pages(document);
    const PageMap page_map = build_page_map(pages);
    // Each page's content is read once, for all of its figures.
    std::unordered_map<std::size_t, std::unordered_map<std::int64_t, geom::Rect>> page_bounds;
    for (const StructElement& element : collect_struct_elements(document)) {
        const std::optional<std::string_view> type = element.dict.get_name("S");
        if (!type || resolve_role(document, role_map, *type) != "Figure") continue;
        FigureInfo figure;
        figure.id = element.id;
        figure.alt = cos::dictionary_text(document, element.dict, "Alt");
        if (element.page)
            if (const auto found = page_map.find(*element.page); found != page_map.end()) figure.page_index = found->second;
        if (figure.page_index) {
            const std::vector<std::int64_t> ids = element_mcids(element.dict);
            const McidSet mcids(ids.begin(), ids.end());
            auto [bounds, fresh] = page_bounds.try_emplace(*figure.page_index);
            if (fresh) bounds->second = marked_content_bounds_by_mcid(document, pages[*figure.page_index]);
            figure.bounds = bounds_of_mcids(bounds->second, mcids);
        }
        out.push_back(std::move(figure));
    }
    return out;
}

std::unordered_map<cos::ObjectId, FigurePlace> figure_bounds_map(const std::vector<FigureInfo>& figures) {
    std::unordered_map<cos::ObjectId, FigurePlace> out;
    for (const FigureInfo& f : figures) {
        if (!f.page_index || !f.bounds) continue;
        const geom::Rect& b = *f.bounds;
        if (!std::isfinite(b.x0) || !std::isfinite(b.y0) || !std::isfinite(b.x1) || !std::isfinite(b.y1)) continue;
        if (!(b.x1 > b.x0) || !(b.y1 > b.y0)) continue;
        out.insert_or_assign(f.id, FigurePlace{*f.page_index, b});
    }
    return out;
}

}  // namespace zantorel::a11y
