// links: zt_xfa
// Parses arbitrary bytes as an XFA template and reads their data: every run must end
// with a template or an error; the template's SOM paths lead to data paths no longer
// than themselves, and the data tree stays within 65 levels.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zantorel/xfa/packets.hpp"
#include "zantorel/xfa/paths.hpp"
#include "zantorel/xfa/template.hpp"

using namespace zantorel::xfa;

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void walk(const XfaTemplate& form, const std::vector<TemplateNode>& nodes, const std::string& parent, std::size_t depth) {
    if (depth > kMaxTemplateDepth + 1) fail("a template deeper than its bound");
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const std::string path = child_som_path(parent, som_step_name(nodes[i]), sibling_occurrence_index(nodes, i));
        if (XfaForm::node_at_path(form, path).size() > som_path_steps(path).size()) fail("a data path longer than its path");
        if (const SubformNode* s = nodes[i].as_subform()) {
            walk(form, s->children, path, depth + 1);
            if (s->occur_max && *s->occur_max < s->occur_min) fail("occur max below min");
            if (s->page_areas)
                for (const PageArea& area : *s->page_areas)
                    if (area.content_areas.empty() || area.width < 1 || area.height > 14'400) fail("a page area out of range");
        } else if (const AreaNode* a = nodes[i].as_area()) {
            walk(form, a->children, path, depth + 1);
        }
    }
}

std::size_t data_depth(const DataNode& node) {
    std::size_t deepest = 0;
    for (const DataNode& child : node.children) deepest = std::max(deepest, data_depth(child) + 1);
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto form = parse_template(text)) {
        walk(*form, form->root.children, child_som_path("", form->root.common.name, 0), 1);
    } else if (form.error().kind() != XfaError::Kind::Template) {
        fail("a template error of another kind");
    }
    if (auto tree = read_xfa_data(text); tree && data_depth(*tree) > kMaxDataDepth) fail("a data tree past 65 levels");
    return 0;
}
