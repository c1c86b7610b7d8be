#include "save_checks.hpp"

#include <string>

#include "zantorel/content/page.hpp"
#include "zantorel/organize/page_tree.hpp"

namespace zantorel::engine {

namespace {

EngineError page_tree_not_rebuilt(std::string_view what, std::uint64_t found, std::uint64_t expected) {
    return EngineError::write_failed("the document's page tree could not be rebuilt (" + std::string(what) + " " +
                                     std::to_string(found) + " of its " + std::to_string(expected) + " pages)");
}

// A check under the crash guard: a crash fails the save with its message.
template <class T, class F>
std::expected<T, EngineError> guarded_check(F&& check) {
    auto outcome = run_guarded(std::forward<F>(check));
    if (outcome.crashed()) return std::unexpected(EngineError::write_failed(outcome.crash_message()));
    return std::move(outcome.result());
}

}  // namespace

std::optional<std::string> reopen_password(const DocumentState& document) {
    if (document.editor) return document.editor->passwords.reopen_password;
    return document.password;
}

std::uint64_t tree_page_count(const cos::Document& tree) { return content::list_pages(tree).size(); }

namespace {

// The pages the tree holds before its bytes are made. An update adds the changed
// objects to the file as it is: when no node of the page tree changed, the root's
// /Count is the number, and when the counts on every changed path hold, too (readers
// go by them as well). A full rewrite is held to the walk's count by its reread, so
// it walks.
std::uint64_t pages_before_save(const cos::Document& tree) {
    if (!tree.saves_in_full()) {
        if (auto unchanged = organize::count_of_unchanged_tree(tree)) return *unchanged;
        if (auto counted = organize::counted_page_total_after_changes(tree)) return *counted;
    }
    return tree_page_count(tree);
}

}  // namespace

std::expected<std::uint64_t, EngineError> check_pages_before_save(const DocumentState& document,
                                                                  const cos::Document& tree) {
    return check_pages_before_save(document.summary.page_count(), tree);
}

std::expected<std::uint64_t, EngineError> check_pages_before_save(std::uint64_t shown, const cos::Document& tree) {
    return guarded_check<std::uint64_t>([&]() -> std::expected<std::uint64_t, EngineError> {
        const std::uint64_t found = pages_before_save(tree);
        if (found < shown) return std::unexpected(page_tree_not_rebuilt("the document structure holds", found, shown));
        return found;
    });
}

std::expected<void, EngineError> check_full_save(const DocumentState& document, std::uint64_t tree_pages,
                                                 const base::SharedBytes& saved) {
    return check_full_save(reopen_password(document), tree_pages, saved);
}

std::expected<void, EngineError> check_full_save(const std::optional<std::string>& password, std::uint64_t tree_pages,
                                                 const base::SharedBytes& saved) {
    return guarded_check<void>([&]() -> std::expected<void, EngineError> {
        auto reread = cos::Document::open(saved, password);
        if (!reread)
            return std::unexpected(
                EngineError::write_failed("the saved file could not be read back: " + reread.error().message()));
        const std::uint64_t found = tree_page_count(*reread);
        if (found != tree_pages) return std::unexpected(page_tree_not_rebuilt("the saved file holds", found, tree_pages));
        return {};
    });
}

}  // namespace zantorel::engine
