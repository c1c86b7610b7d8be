#include "repaired_reading.hpp"

#include <unordered_set>

#include "services.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/crypt/handler.hpp"
#include "zantorel/organize/page_tree.hpp"

namespace zantorel::engine {

namespace {

// The page reader is given a flat page tree (every page a kid of the root, with the
// attributes it inherited written on it): it cannot read trees as deep as some
// files have, though nothing is wrong with them. The copy is written unencrypted
// (the tree is already open with its password), so an encryption dictionary the
// reader finds faulty does not refuse it again.
std::expected<base::SharedBytes, EngineError> write_for_reader(const cos::Document& tree) {
    cos::Document flat = tree;
    if (flat.security_handler()) flat.remove_encryption();
    if (auto pages = organize::walk_page_tree(flat); pages && !pages->empty())
        if (auto rebuilt = organize::rebuild_page_tree(flat, *pages); !rebuilt) flat = tree;
    auto written = services::write_full_document(flat, cos::SaveOptions{});
    if (!written) return std::unexpected(EngineError::write_failed(written.error().message()));
    return base::SharedBytes(std::move(*written));
}

bool is_intermediate_node(const cos::Dictionary& node) {
    const auto type = node.get_name("Type");
    return type == "Pages" || (node.contains_key("Kids") && type != "Page");
}

// Whether a node of the page tree is among its own ancestors. Depth and kids
// shared by two parents are no cycle.
bool page_tree_has_cycle(const cos::Document& tree) {
    auto root = organize::page_tree_root(tree);
    if (!root) return false;
    struct Step {
        cos::ObjectId id;
        bool leaving = false;
    };
    std::vector<Step> stack{{*root}};
    std::unordered_set<cos::ObjectId> on_path;
    std::unordered_set<cos::ObjectId> finished;
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        if (step.leaving) {
            on_path.erase(step.id);
            finished.insert(step.id);
            continue;
        }
        if (on_path.contains(step.id)) return true;
        if (finished.contains(step.id) || finished.size() > organize::kMaxPageTreeNodes) continue;
        const cos::ObjectRef node = tree.get_object(step.id.number);
        const cos::Dictionary* dict = node ? node->as_dictionary() : nullptr;
        if (!dict || !is_intermediate_node(*dict)) {
            finished.insert(step.id);
            continue;
        }
        on_path.insert(step.id);
        stack.push_back({step.id, true});
        const cos::Object* kids_value = dict->get("Kids");
        const cos::ObjectRef kids = kids_value ? tree.resolve(*kids_value) : nullptr;
        if (const cos::Array* array = kids ? kids->as_array() : nullptr)
            for (const cos::Object& kid : *array)
                if (auto id = kid.as_reference()) stack.push_back({*id});
    }
    return false;
}

}  // namespace

bool attachments_locked(const cos::Document& tree) {
    return tree.security_handler() && tree.security_handler()->attachments_locked();
}

bool repair_looping_page_tree(cos::Document& tree) {
    if (!page_tree_has_cycle(tree)) return false;
    auto pages = organize::find_pages_of_damaged_tree(tree);
    if (!pages || pages->empty()) return false;
    cos::Document repaired = tree;
    if (!organize::rebuild_page_tree(repaired, *pages)) return false;
    tree = std::move(repaired);
    return true;
}

std::optional<RewriteReading> read_through_rewrite(const cos::Document& tree, const render::RenderError& failure,
                                                   const std::optional<std::string>& password) {
    // Password and encryption failures are the reader's answer to the file as it is,
    // but for a file whose password guards only its embedded files: its pages need none.
    if (failure.kind != render::RenderError::Kind::Unreadable &&
        !(failure.kind == render::RenderError::Kind::PasswordRequired && attachments_locked(tree)))
        return std::nullopt;
    if (content::list_pages(tree).empty()) return std::nullopt;
    // A page tree that truly loops is refused as the page reader refuses it.
    if (page_tree_has_cycle(tree)) return std::nullopt;
    auto bytes = write_for_reader(tree);
    if (!bytes) return std::nullopt;
    auto layout = services::load_page_layout(*bytes, password);
    if (!layout) return std::nullopt;
    return RewriteReading{std::move(*bytes), std::move(*layout)};
}

void show_tree_info(PageLayout& layout, const cos::Document& tree) {
    const bool rebuilt = tree.xref_sections().empty() && !tree.file_bytes().empty();
    if (rebuilt) layout.info = read_info_entries(tree);
}

std::expected<base::SharedBytes, EngineError> reader_bytes(const cos::Document& tree, bool reads_rewrite,
                                                          const base::SharedBytes& fresh) {
    if (!reads_rewrite) return fresh;
    return write_for_reader(tree);
}

std::expected<base::SharedBytes, EngineError> reader_bytes(const DocumentState& document,
                                                          const base::SharedBytes& fresh) {
    if (!document.editor) return fresh;
    return reader_bytes(document.editor->document, document.reads_rewrite, fresh);
}

}  // namespace zantorel::engine
