// Combining documents into a new one, and importing pages of one document into
// another.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/organize/copy.hpp"
#include "zantorel/organize/copy_pages.hpp"
#include "zantorel/organize/error.hpp"
#include "zantorel/organize/fields.hpp"
#include "zantorel/organize/merge.hpp"
#include "zantorel/organize/outline_merge.hpp"
#include "zantorel/organize/pdfx.hpp"

namespace zantorel::organize {

struct CombinedDocument {
    cos::Document document;
    std::vector<FieldRename> renames;
};

struct CombineSource {
    std::string title;
    const cos::Document* document = nullptr;
    // Entries with the same index are the same opened document.
    std::uint64_t index = 0;
    // Absent: every page in order.
    std::optional<std::vector<std::uint64_t>> pages;
};

// Builds one document from sources appended one by one: their chosen pages, one
// closed bookmark per source above its own bookmarks, the attachments, and the
// PDF/X output intent when every source agrees on it.
class Combiner {
public:
    Combiner();
    // Appends the source's pages (all when none are given) in the order given.
    OrganizeResult<void> append(std::string_view title, const cos::Document& source,
                                std::optional<std::span<const std::uint64_t>> pages = std::nullopt);
    // The combined document; the Combiner is used up.
    OrganizeResult<CombinedDocument> finish() &&;

private:
    struct StoredIntent {
        PdfxState state;
        // Kept while the state holds OutputIntents, to copy them from at the end.
        std::shared_ptr<const cos::Document> source;
        IdMap object_map;
    };

    // Copies the pages of one source and collects its bookmarks, attachments and
    // intent; `keep` gives the document to hold for its output intents.
    OrganizeResult<CopiedPages> add_source(std::string_view title, const cos::Document& source,
                                           std::span<const std::uint64_t> pages,
                                           const std::function<std::shared_ptr<const cos::Document>()>& keep);

    cos::Document output_;
    std::vector<OutlineEntry> outline_entries_;
    std::vector<AttachmentEntry> attachments_;
    std::vector<FieldRename> renames_;
    std::optional<StoredIntent> intent_;
    bool intents_agree_ = true;

    friend OrganizeResult<CombinedDocument> combine_documents(const std::vector<CombineSource>& sources);
};

// The same job in one call; a document listed several times (same index) is copied
// once and its pages land where each entry asked for them.
OrganizeResult<CombinedDocument> combine_documents(const std::vector<CombineSource>& sources);

struct ImportedPages {
    std::vector<cos::ObjectId> new_pages;
    std::vector<FieldRename> renames;
};

// Copies source pages into the target at a position, then lets copied resources
// that equal the target's own give way to them.
OrganizeResult<ImportedPages> import_pages(cos::Document& target, const cos::Document& source,
                                           std::span<const std::uint64_t> pages, std::uint64_t position,
                                           bool keep_field_names);

}  // namespace zantorel::organize
