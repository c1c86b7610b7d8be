// Comparing two open documents, an old and a new version: their words (a text
// comparison, written as a report document or as comments on the new one) and their
// drawn pages (the areas where the pictures differ). The reading works on a snapshot of
// each document, so a job can run it off the interface thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/compare/compare.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/render/page_text.hpp"

namespace zantorel::engine {

class Engine;

// The words of one page's extracted text in reading order, their boxes in PDF page
// space, tagged with `page`.
std::vector<compare::CompareWord> page_words(const render::PageText& text, const PageRecord& record,
                                             std::uint32_t page);

// What the comparisons read of one document, and the document's revision it was taken at.
struct CompareSource {
    std::string name;
    base::SharedBytes bytes;
    std::optional<std::string> password;
    std::vector<PageRecord> pages;
    std::uint64_t revision = 0;
};
std::expected<CompareSource, EngineError> compare_source(const Engine& engine, DocId id);

// The pages (0-based, ascending) of each document that could not be read, and so were
// not compared.
struct UnreadPages {
    std::vector<std::uint64_t> old_pages;
    std::vector<std::uint64_t> new_pages;
    bool empty() const noexcept { return old_pages.empty() && new_pages.empty(); }
    friend bool operator==(const UnreadPages&, const UnreadPages&) = default;
};

// The words of every page in page order; pages without text give none. The pages that
// could not be read are added to `unread`, when given.
std::vector<compare::CompareWord> document_words(const CompareSource& source,
                                                 std::vector<std::uint64_t>* unread = nullptr);
compare::Comparison compare_sources(const CompareSource& old_doc, const CompareSource& new_doc,
                                    UnreadPages* unread = nullptr);

// One area where the drawn pages differ, in PDF page space of the new document's page.
struct VisualArea {
    std::uint64_t page = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const VisualArea&, const VisualArea&) = default;
};
// Page i of both drawn at `dpi` (kept within 18..150), for every page both have; a page
// that could not be drawn is left out, and added to `unread` when given.
std::vector<VisualArea> compare_sources_visually(const CompareSource& old_doc, const CompareSource& new_doc,
                                                 double dpi, UnreadPages* unread = nullptr);

// The report document "Compare Report": US Letter, 11-point text, written in full.
std::expected<base::SharedBytes, EngineError> compare_report_document(const compare::Comparison& comparison,
                                                                      const std::string& old_name,
                                                                      const std::string& new_name,
                                                                      const cos::SaveOptions& options);

// One "Mark differences" batch on the new document: a highlight over each change's
// areas, else a note at its anchor, in the kind's colour, author "Compare"; none when
// no change can be placed. `comments` gets the number of comments in it.
std::optional<Edit> differences_edit(const compare::Comparison& comparison, std::size_t* comments = nullptr);

// Both documents as they are now, with the options a report is written with; what a
// job of the interface takes with it.
struct CompareSnapshot {
    CompareSource old_doc;
    CompareSource new_doc;
    cos::SaveOptions options;
};
std::expected<CompareSnapshot, EngineError> compare_snapshot(const Engine& engine, DocId old_doc, DocId new_doc);

// The same services on open documents, on the calling thread.
std::expected<compare::Comparison, EngineError> compare_documents(const Engine& engine, DocId old_doc, DocId new_doc);
std::expected<std::vector<VisualArea>, EngineError> compare_pages_visually(const Engine& engine, DocId old_doc,
                                                                           DocId new_doc, double dpi);
std::expected<base::SharedBytes, EngineError> compare_report(const Engine& engine, DocId old_doc, DocId new_doc);
// The number of comments added to the new document (0, and no undo step, when none).
std::expected<std::size_t, EngineError> mark_differences(Engine& engine, DocId old_doc, DocId new_doc);

}  // namespace zantorel::engine
