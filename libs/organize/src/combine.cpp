#include "zantorel/organize/combine.hpp"

#include <unordered_map>

#include "zantorel/organize/copy_pages.hpp"
#include "zantorel/organize/dedupe.hpp"
#include "zantorel/organize/page_tree.hpp"
#include "cos_names.hpp"

namespace zantorel::organize {

namespace {

std::vector<std::uint64_t> all_pages(std::uint64_t count) {
    std::vector<std::uint64_t> out(count);
    for (std::uint64_t i = 0; i < count; ++i) out[i] = i;
    return out;
}

// The page list of one source: the given one after its check, else every page.
OrganizeResult<std::vector<std::uint64_t>> page_selection(const Document& source,
                                                          std::optional<std::span<const std::uint64_t>> pages) {
    auto count = collect_pages(source);
    if (!count) return std::unexpected(count.error());
    if (!pages) return all_pages(*count);
    if (auto missing = validate_page_indexes(*pages, *count)) return std::unexpected(*missing);
    return std::vector<std::uint64_t>(pages->begin(), pages->end());
}

}  // namespace

Combiner::Combiner() : output_(Document::create()) {}

OrganizeResult<CopiedPages> Combiner::add_source(std::string_view title, const Document& source,
                                                 std::span<const std::uint64_t> pages,
                                                 const std::function<std::shared_ptr<const Document>()>& keep) {
    auto position = collect_pages(output_);
    if (!position) return std::unexpected(position.error());
    auto copied = copy_pages(output_, source, pages, *position, false);
    if (!copied) return std::unexpected(copied.error());
    renames_.insert(renames_.end(), copied->field_renames.begin(), copied->field_renames.end());
    if (!copied->new_pages.empty())
        outline_entries_.push_back(
            OutlineEntry{std::string(title), read_outline(output_, source, copied->page_map), copied->new_pages.front()});
    if (auto attached = collect_attachments(output_, source, attachments_); !attached)
        return std::unexpected(attached.error());
    PdfxState state = read_pdfx_state(source);
    if (!intent_) {
        std::shared_ptr<const Document> kept;
        if (state.output_intents) kept = keep();
        intent_ = StoredIntent{std::move(state), std::move(kept), copied->object_map};
    } else if (!(state == intent_->state)) {
        intents_agree_ = false;
    }
    return copied;
}

OrganizeResult<void> Combiner::append(std::string_view title, const Document& source,
                                      std::optional<std::span<const std::uint64_t>> pages) {
    auto selection = page_selection(source, pages);
    if (!selection) return std::unexpected(selection.error());
    auto added = add_source(title, source, *selection, [&] { return std::make_shared<const Document>(source); });
    if (!added) return std::unexpected(added.error());
    return {};
}

OrganizeResult<CombinedDocument> Combiner::finish() && {
    if (intent_ && intents_agree_) {
        if (auto written = write_pdfx_state(output_, intent_->source.get(), intent_->state, intent_->object_map); !written)
            return std::unexpected(written.error());
    }
    intent_.reset();
    merge_duplicate_resources(output_, all_object_ids(output_), false);
    if (auto outline = write_combined_outline(output_, outline_entries_); !outline)
        return std::unexpected(outline.error());
    if (auto attached = write_attachments(output_, std::move(attachments_)); !attached)
        return std::unexpected(attached.error());
    return CombinedDocument{std::move(output_), std::move(renames_)};
}

OrganizeResult<CombinedDocument> combine_documents(const std::vector<CombineSource>& sources) {
    struct Group {
        std::string title;
        const Document* document;
        std::vector<std::uint64_t> pages;
        std::vector<ObjectId> new_pages;
    };
    struct Slice {
        std::size_t group;
        std::size_t offset;
        std::size_t count;
    };
    std::vector<Group> groups;
    std::unordered_map<std::uint64_t, std::size_t> group_of;
    std::vector<Slice> slices;
    for (const CombineSource& entry : sources) {
        if (!entry.document) return std::unexpected(OrganizeError::no_page_tree());
        auto [it, first] = group_of.try_emplace(entry.index, groups.size());
        if (first) groups.push_back(Group{entry.title, entry.document, {}, {}});
        Group& group = groups[it->second];
        std::optional<std::span<const std::uint64_t>> pages;
        if (entry.pages) pages = std::span<const std::uint64_t>(*entry.pages);
        auto selection = page_selection(*entry.document, pages);
        if (!selection) return std::unexpected(selection.error());
        slices.push_back(Slice{it->second, group.pages.size(), selection->size()});
        group.pages.insert(group.pages.end(), selection->begin(), selection->end());
    }

    Combiner combiner;
    for (Group& group : groups) {
        const Document* document = group.document;
        auto added = combiner.add_source(group.title, *document, group.pages, [document] {
            return std::shared_ptr<const Document>(std::shared_ptr<const Document>(), document);
        });
        if (!added) return std::unexpected(added.error());
        group.new_pages = std::move(added->new_pages);
    }
    std::vector<PageEntry> order;
    for (const Slice& slice : slices) {
        const std::vector<ObjectId>& ids = groups[slice.group].new_pages;
        if (slice.offset + slice.count > ids.size()) continue;
        for (std::size_t k = 0; k < slice.count; ++k) order.push_back(PageEntry{ids[slice.offset + k], {}});
    }
    if (auto rebuilt = rebuild_page_tree(combiner.output_, order); !rebuilt) return std::unexpected(rebuilt.error());
    return std::move(combiner).finish();
}

OrganizeResult<ImportedPages> import_pages(Document& target, const Document& source,
                                           std::span<const std::uint64_t> pages, std::uint64_t position,
                                           bool keep_field_names) {
    const std::vector<std::uint32_t> before = target.object_numbers();
    const std::uint64_t first_new = before.empty() ? 1 : std::uint64_t(before.back()) + 1;
    auto copied = copy_pages(target, source, pages, position, keep_field_names);
    if (!copied) return std::unexpected(copied.error());
    std::vector<ObjectId> created;
    for (std::uint32_t number : target.object_numbers())
        if (number >= first_new) created.push_back(ObjectId{number, target.generation(number)});
    merge_duplicate_resources(target, created, true);
    return ImportedPages{std::move(copied->new_pages), std::move(copied->field_renames)};
}

}  // namespace zantorel::organize
