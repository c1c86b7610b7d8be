#include "repaired_reading.hpp"

#include "services.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/save.hpp"

namespace zantorel::engine {

namespace {

std::expected<base::SharedBytes, EngineError> write_for_reader(const cos::Document& tree) {
    auto written = services::write_full_document(tree, cos::SaveOptions{});
    if (!written) return std::unexpected(EngineError::write_failed(written.error().message()));
    return base::SharedBytes(std::move(*written));
}

}  // namespace

std::optional<RewriteReading> read_through_rewrite(const cos::Document& tree, const render::RenderError& failure,
                                                   const std::optional<std::string>& password) {
    // Password and encryption failures are the reader's answer to the file as it is.
    if (failure.kind != render::RenderError::Kind::Unreadable) return std::nullopt;
    if (content::list_pages(tree).empty()) return std::nullopt;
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

std::expected<base::SharedBytes, EngineError> reader_bytes(const DocumentState& document,
                                                          const base::SharedBytes& fresh) {
    if (!document.reads_rewrite || !document.editor) return fresh;
    const cos::Document& tree = document.editor->document;
    // Changes saved as a whole new file already are what the reader is given.
    const bool is_file_itself = fresh.data() == tree.file_bytes().data() && fresh.size() == tree.file_bytes().size();
    if (!is_file_itself && tree.saves_in_full()) return fresh;
    return write_for_reader(tree);
}

}  // namespace zantorel::engine
