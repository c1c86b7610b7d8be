// The print-ready file of an open document: its pages laid out on the planned sheets,
// made from a copy of the object tree, so that printing never changes the document.
#include "save_checks.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/print/document.hpp"
#include "zantorel/print/planning.hpp"

namespace zantorel::engine {

namespace {

using Kind = print::PageRangeError::Kind;

// The tree to print from: a copy of the object tree, or, for a document without one, the
// stored bytes opened with the stored password. Encrypted documents opened without owner
// access must allow printing, and a saved copy also copying.
std::expected<std::shared_ptr<const cos::Document>, EngineError> print_source(const OpenDocument* doc, bool copy) {
    if (!doc) return std::unexpected(EngineError::no_such_document());
    std::shared_ptr<const cos::Document> tree;
    if (const auto& editor = doc->editor()) {
        tree = std::make_shared<const cos::Document>(editor->document);
    } else {
        auto opened = cos::Document::open(doc->bytes(), doc->password());
        if (!opened) return std::unexpected(EngineError::write_failed(opened.error().message()));
        tree = std::make_shared<const cos::Document>(std::move(*opened));
    }
    if (const auto permissions = tree->permissions()) {
        if (!permissions->can_print()) return std::unexpected(EngineError::not_permitted("printing"));
        if (copy && !permissions->can_copy()) return std::unexpected(EngineError::not_permitted("saving a copy"));
    }
    return tree;
}

std::expected<base::SharedBytes, EngineError> build(const cos::Document& tree, const print::PrintOptions& options) {
    auto built = print::build_print_document(tree, options);
    if (built) return base::SharedBytes(std::move(*built));
    const print::PageRangeError& e = built.error();
    if (e.kind() == Kind::Pdf || e.kind() == Kind::Printing)
        return std::unexpected(EngineError::write_failed(e.message()));
    return std::unexpected(EngineError(EngineError::Kind::Image, e.message()));
}

}  // namespace

std::expected<base::SharedBytes, EngineError> Engine::print_document(DocId id, const print::PrintOptions& options) {
    auto tree = print_source(document(id), false);
    if (!tree) return std::unexpected(tree.error());
    return build(**tree, options);
}

std::expected<JobOrder, EngineError> Engine::print_job(DocId id, print::PrintOptions options, bool copy) const {
    const OpenDocument* doc = document(id);
    auto tree = print_source(doc, copy);
    if (!tree) return std::unexpected(tree.error());
    JobOrder order{id, doc->revision(), JobKind::Extract, "Preparing \u201c" + doc->name() + "\u201d for printing\u2026", true, {}};
    order.work = [tree = *tree, options = std::move(options)](JobControl& control)
        -> std::expected<JobOutput, EngineError> {
        auto bytes = build(*tree, options);
        if (!bytes) return std::unexpected(bytes.error());
        if (!control.enter_final_step()) return std::unexpected(EngineError(EngineError::Kind::Cancelled));
        const std::uint64_t pages = options.pages.size();
        return NewDocuments{{SplitPart{pages ? 1u : 0u, pages, std::move(*bytes)}}};
    };
    return order;
}

}  // namespace zantorel::engine
