// New documents made from open ones or from files: the parts of a split, extracted
// pages, combined files and converted inputs. None of them changes an open document.
#include <algorithm>
#include <deque>
#include <filesystem>
#include <limits>
#include <unordered_map>

#include "creating.hpp"
#include "save_checks.hpp"
#include "services.hpp"
#include "zantorel/base/atomic_write.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/organize/combine.hpp"
#include "zantorel/organize/fields.hpp"
#include "zantorel/organize/page_tree.hpp"
#include "zantorel/organize/split.hpp"
#include "zantorel/print/page_range.hpp"

namespace zantorel::engine {

namespace {

// The object tree of an open document that may give its pages away: it must be
// editable, and an encrypted one opened without owner access must allow assembling.
std::expected<const cos::Document*, EngineError> assembling_source(const OpenDocument* doc, std::string_view operation) {
    if (!doc) return std::unexpected(EngineError::no_such_document());
    const auto& editor = doc->editor();
    if (!editor) return std::unexpected(EngineError::not_editable(doc->not_editable_reason().value_or("")));
    if (auto permissions = editor->document.permissions(); permissions && !permissions->can_assemble())
        return std::unexpected(EngineError::not_permitted(std::string(operation)));
    return &editor->document;
}

EngineError organize_error(const organize::OrganizeError& error) { return EngineError::from_organize(error.message()); }

organize::SplitRequest organizer_split(const SplitRequest& request) {
    if (const auto* every = std::get_if<SplitEvery>(&request)) return organize::SplitEvery{every->pages};
    return organize::SplitAt{std::get<SplitBefore>(request).pages};
}

std::expected<base::SharedBytes, EngineError> write_new_document(const cos::Document& document,
                                                                 const cos::SaveOptions& options) {
    auto written = services::write_full_document(document, options);
    if (!written) return std::unexpected(EngineError::write_failed(written.error().message()));
    return base::SharedBytes(std::move(*written));
}

// New files written under temporary names in the folders they go to, and put in
// place together at the end; whatever was not put in place is removed.
class StagedFiles {
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    ~StagedFiles() {
        for (const auto& file : staged_) {
            std::error_code ignored;
            std::filesystem::remove(file.temp, ignored);
        }
    }

    std::expected<void, EngineError> add(const std::filesystem::path& target, const base::SharedBytes& bytes) {
        const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
        auto temp = base::write_temp_file_beside(folder, target.filename().native(), bytes.view());
        if (!temp) return std::unexpected(failure(target, temp.error()));
        staged_.push_back(Staged{std::move(*temp), target});
        return {};
    }

    std::expected<WrittenFiles, EngineError> put_in_place() {
        WrittenFiles written;
        while (!staged_.empty()) {
            const Staged& file = staged_.front();
            if (auto moved = base::move_into_place(file.temp, file.target); !moved)
                return std::unexpected(failure(file.target, moved.error()));
            written.paths.push_back(file.target.string());
            staged_.erase(staged_.begin());
        }
        return written;
    }

private:
    struct Staged {
        std::filesystem::path temp;
        std::filesystem::path target;
    };
    static EngineError failure(const std::filesystem::path& target, const base::FileWriteError& error) {
        return EngineError::write_failed("\u201c" + target.filename().string() + "\u201d could not be written: " +
                                         error.message());
    }
    std::vector<Staged> staged_;
};

EngineError cancelled() { return EngineError(EngineError::Kind::Cancelled); }

// The job's own copy of a document that may give its pages away.
std::expected<std::shared_ptr<const cos::Document>, EngineError> source_snapshot(const OpenDocument* doc,
                                                                                 std::string_view operation) {
    auto source = assembling_source(doc, operation);
    if (!source) return std::unexpected(source.error());
    return std::make_shared<const cos::Document>(**source);
}

// The pages from `start` up to but not including `end` (0-based) as one new document.
std::expected<base::SharedBytes, EngineError> write_page_range(const organize::PreparedSource& prepared,
                                                               std::uint64_t start, std::uint64_t end,
                                                               const cos::SaveOptions& options) {
    std::vector<std::uint64_t> pages;
    for (std::uint64_t i = start; i < end; ++i) pages.push_back(i);
    auto part = organize::extract_pages(prepared, pages);
    if (!part) return std::unexpected(organize_error(part.error()));
    return write_new_document(*part, options);
}

std::expected<JobOutput, EngineError> split_into_files(const cos::Document& tree, const SplitRequest& request,
                                                       const std::filesystem::path& folder,
                                                       const std::function<std::string(std::uint64_t, std::uint64_t)>& name,
                                                       const cos::SaveOptions& options, JobControl& control) {
    auto prepared = organize::PreparedSource::prepare(tree);
    if (!prepared) return std::unexpected(organize_error(prepared.error()));
    const auto ranges = organize::split_page_ranges(prepared->pages.size(), organizer_split(request));
    control.set_total(ranges.size());
    StagedFiles staged;
    for (const auto& [start, end] : ranges) {
        if (control.cancel_requested()) return std::unexpected(cancelled());
        auto bytes = write_page_range(*prepared, start, end, options);
        if (!bytes) return std::unexpected(bytes.error());
        if (auto added = staged.add(folder / name(start + 1, end), *bytes); !added) return std::unexpected(added.error());
        control.advance();
    }
    if (!control.enter_final_step()) return std::unexpected(cancelled());
    return staged.put_in_place();
}

std::expected<JobOutput, EngineError> extract_into_file(const cos::Document& tree, const PageList& pages,
                                                        const std::filesystem::path& path,
                                                        const cos::SaveOptions& options, JobControl& control) {
    control.set_total(1);
    auto extracted = organize::extract_pages(tree, pages);
    if (!extracted) return std::unexpected(organize_error(extracted.error()));
    if (control.cancel_requested()) return std::unexpected(cancelled());
    auto bytes = write_new_document(*extracted, options);
    if (!bytes) return std::unexpected(bytes.error());
    StagedFiles staged;
    if (auto added = staged.add(path, *bytes); !added) return std::unexpected(added.error());
    control.advance();
    if (!control.enter_final_step()) return std::unexpected(cancelled());
    return staged.put_in_place();
}

// The parts of at most `max_bytes` each, as far as single pages allow: each page is
// written alone to learn its size, and a part ends before the page that would take it
// over the limit.
std::expected<std::vector<SplitPart>, EngineError> split_tree_by_size(const cos::Document& tree, std::uint64_t max_bytes,
                                                                      const cos::SaveOptions& options,
                                                                      JobControl* control) {
    auto prepared = organize::PreparedSource::prepare(tree);
    if (!prepared) return std::unexpected(organize_error(prepared.error()));
    const std::uint64_t count = prepared->pages.size();
    if (control) control->set_total(checked_add(count, count));
    std::vector<std::uint64_t> starts;
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (control && control->cancel_requested()) return std::unexpected(cancelled());
        const std::uint64_t one[] = {i};
        auto alone = organize::extract_pages(*prepared, one);
        if (!alone) return std::unexpected(organize_error(alone.error()));
        auto bytes = write_new_document(*alone, options);
        if (!bytes) return std::unexpected(bytes.error());
        const std::uint64_t size = bytes->size();
        if (sum > 0 && checked_add(sum, size) > max_bytes) {
            starts.push_back(i);
            sum = 0;
        }
        sum = checked_add(sum, size);
        if (control) control->advance();
    }
    std::vector<SplitPart> parts;
    for (const auto& [start, end] : organize::split_page_ranges(count, organize::SplitAt{std::move(starts)})) {
        if (control && control->cancel_requested()) return std::unexpected(cancelled());
        auto bytes = write_page_range(*prepared, start, end, options);
        if (!bytes) return std::unexpected(bytes.error());
        parts.push_back(SplitPart{start + 1, end, std::move(*bytes)});
        if (control) control->advance();
    }
    return parts;
}

// Each list of 0-based pages as one new document.
std::expected<JobOutput, EngineError> extract_into_memory(const cos::Document& tree, const std::vector<PageList>& files,
                                                          const cos::SaveOptions& options, JobControl& control) {
    control.set_total(files.size());
    NewDocuments made;
    for (const PageList& pages : files) {
        if (control.cancel_requested()) return std::unexpected(cancelled());
        auto extracted = organize::extract_pages(tree, pages);
        if (!extracted) return std::unexpected(organize_error(extracted.error()));
        auto bytes = write_new_document(*extracted, options);
        if (!bytes) return std::unexpected(bytes.error());
        const std::uint64_t first = pages.empty() ? 0 : pages.front() + 1;
        const std::uint64_t last = pages.empty() ? 0 : pages.back() + 1;
        made.parts.push_back(SplitPart{first, last, std::move(*bytes)});
        control.advance();
    }
    if (!control.enter_final_step()) return std::unexpected(cancelled());
    return made;
}

// The pages of one combine input: its range text resolved against the source.
std::expected<std::optional<std::vector<std::uint64_t>>, EngineError> combine_pages(const CombineInput& input,
                                                                                     const cos::Document& source) {
    if (!input.pages || base::trim_white_space(*input.pages).empty()) return std::nullopt;
    auto count = organize::collect_pages(source);
    if (!count) return std::unexpected(organize_error(count.error()));
    auto pages = print::parse_page_range(*count, *input.pages, {}, print::PageSubset::All, false);
    if (!pages) return std::unexpected(EngineError(EngineError::Kind::Image, input.name + ": " + pages.error().message()));
    return std::optional<std::vector<std::uint64_t>>(std::move(*pages));
}

bool ends_with_pdf(std::string_view name) { return base::ascii_lower(name).ends_with(".pdf"); }

}  // namespace

std::expected<std::vector<SplitPart>, EngineError> Engine::split_at(DocId id, const SplitRequest& request) {
    auto source = assembling_source(document(id), "splitting the document");
    if (!source) return std::unexpected(source.error());
    auto prepared = organize::PreparedSource::prepare(**source);
    if (!prepared) return std::unexpected(organize_error(prepared.error()));
    std::vector<SplitPart> parts;
    for (const auto& [start, end] : organize::split_page_ranges(prepared->pages.size(), organizer_split(request))) {
        auto bytes = write_page_range(*prepared, start, end, dated_options(*this));
        if (!bytes) return std::unexpected(bytes.error());
        parts.push_back(SplitPart{start + 1, end, std::move(*bytes)});
    }
    return parts;
}

std::expected<std::vector<SplitPart>, EngineError> Engine::split_by_size(DocId id, std::uint64_t max_bytes) {
    auto source = assembling_source(document(id), "splitting the document");
    if (!source) return std::unexpected(source.error());
    return split_tree_by_size(**source, max_bytes, dated_options(*this), nullptr);
}

std::expected<base::SharedBytes, EngineError> Engine::extract_pages(DocId id, const PageList& pages) {
    auto source = assembling_source(document(id), "extracting pages");
    if (!source) return std::unexpected(source.error());
    auto extracted = organize::extract_pages(**source, pages);
    if (!extracted) return std::unexpected(organize_error(extracted.error()));
    return write_document(*extracted);
}

std::expected<JobOrder, EngineError> Engine::split_job(
    DocId id, SplitRequest request, std::string folder,
    std::function<std::string(std::uint64_t, std::uint64_t)> file_name) const {
    const OpenDocument* doc = document(id);
    auto tree = source_snapshot(doc, "splitting the document");
    if (!tree) return std::unexpected(tree.error());
    if (!file_name) return std::unexpected(EngineError::failed("the split has no file names"));
    JobOrder order{id, doc->revision(), JobKind::Split, job_operation_text("Splitting", doc->name()), true, {}};
    order.work = [tree = *tree, request = std::move(request), folder = std::filesystem::path(std::move(folder)),
                 file_name = std::move(file_name), options = dated_options(*this)](JobControl& control) {
        return split_into_files(*tree, request, folder, file_name, options, control);
    };
    return order;
}

std::expected<JobOrder, EngineError> Engine::split_by_size_job(DocId id, std::uint64_t max_bytes) const {
    const OpenDocument* doc = document(id);
    auto tree = source_snapshot(doc, "splitting the document");
    if (!tree) return std::unexpected(tree.error());
    JobOrder order{id, doc->revision(), JobKind::Split, job_operation_text("Splitting", doc->name()), true, {}};
    order.work = [tree = *tree, max_bytes, options = dated_options(*this)](
                     JobControl& control) -> std::expected<JobOutput, EngineError> {
        auto parts = split_tree_by_size(*tree, max_bytes, options, &control);
        if (!parts) return std::unexpected(parts.error());
        if (!control.enter_final_step()) return std::unexpected(cancelled());
        return NewDocuments{std::move(*parts)};
    };
    return order;
}

std::expected<JobOrder, EngineError> Engine::extract_bytes_job(DocId id, std::vector<PageList> files) const {
    const OpenDocument* doc = document(id);
    auto tree = source_snapshot(doc, "extracting pages");
    if (!tree) return std::unexpected(tree.error());
    JobOrder order{id, doc->revision(), JobKind::Extract,
                 job_operation_text("Extracting pages from", doc->name()), true, {}};
    order.work = [tree = *tree, files = std::move(files), options = dated_options(*this)](JobControl& control) {
        return extract_into_memory(*tree, files, options, control);
    };
    return order;
}

std::expected<JobOrder, EngineError> Engine::extract_job(DocId id, PageList pages, std::string path) const {
    const OpenDocument* doc = document(id);
    auto tree = source_snapshot(doc, "extracting pages");
    if (!tree) return std::unexpected(tree.error());
    JobOrder order{id, doc->revision(), JobKind::Extract,
                 job_operation_text("Extracting pages from", doc->name()), true, {}};
    order.work = [tree = *tree, pages = std::move(pages), path = std::filesystem::path(std::move(path)),
                 options = dated_options(*this)](JobControl& control) {
        return extract_into_file(*tree, pages, path, options, control);
    };
    return order;
}

std::expected<base::SharedBytes, EngineError> Engine::combine_files(
    const std::vector<CombineInput>& inputs, const std::vector<std::uint64_t>& keys,
    const std::vector<std::optional<std::string>>& passwords) {
    // Opened sources stay in place while the combiner points at them.
    std::deque<cos::Document> opened;
    std::unordered_map<std::uint64_t, std::size_t> by_key;
    std::vector<organize::CombineSource> parts;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const CombineInput& input = inputs[i];
        std::optional<std::size_t> index;
        if (i < keys.size())
            if (auto found = by_key.find(keys[i]); found != by_key.end()) index = found->second;
        if (!index) {
            const std::optional<std::string> password = i < passwords.size() ? passwords[i] : std::nullopt;
            auto source = open_page_source(input.bytes, password);
            if (!source) return std::unexpected(EngineError::could_not_use(input.name, source.error()));
            opened.push_back(std::move(*source));
            index = opened.size() - 1;
            if (i < keys.size()) by_key.emplace(keys[i], *index);
        }
        auto pages = combine_pages(input, opened[*index]);
        if (!pages) return std::unexpected(pages.error());
        parts.push_back(organize::CombineSource{input.name, &opened[*index], *index, std::move(*pages)});
    }
    auto combined = organize::combine_documents(parts);
    if (!combined) return std::unexpected(organize_error(combined.error()));
    return write_document(combined->document);
}

std::vector<std::vector<std::pair<std::string, std::string>>> Engine::combine_field_renames(
    const std::vector<CombineInput>& files, const std::vector<std::optional<std::string>>& passwords) const {
    std::deque<cos::Document> opened;
    std::vector<const cos::Document*> documents;
    std::vector<std::optional<std::size_t>> position(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::optional<std::string> password = i < passwords.size() ? passwords[i] : std::nullopt;
        auto source = open_page_source(files[i].bytes, password);
        if (!source) continue;
        opened.push_back(std::move(*source));
        position[i] = documents.size();
        documents.push_back(&opened.back());
    }
    const auto planned = run_guarded([&] { return organize::plan_combine_renames(documents); });
    std::vector<std::vector<std::pair<std::string, std::string>>> out(files.size());
    if (planned.crashed()) return out;
    const auto& plans = std::get<0>(planned.value);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!position[i] || *position[i] >= plans.size()) continue;
        for (const organize::FieldRename& r : plans[*position[i]]) out[i].emplace_back(r.old_name, r.new_name);
    }
    return out;
}

std::expected<ConvertedFile, EngineError> convert_file_to_pdf(std::string_view name, base::SharedBytes bytes) {
    const std::optional<InputKind> kind = detect_input_kind(name, bytes.view());
    if (!kind)
        return std::unexpected(EngineError::could_not_use(
            name, SourceError::other("this file type can't be converted; use a PDF, an image or a .txt file")));
    switch (*kind) {
        case InputKind::Pdf: {
            auto source = run_guarded([&] { return open_page_source(bytes, std::nullopt); });
            if (source.crashed())
                return std::unexpected(EngineError::could_not_use(name, SourceError::other("the file could not be read")));
            if (!source.result()) return std::unexpected(EngineError::could_not_use(name, source.result().error()));
            return ConvertedFile{InputKind::Pdf, std::move(bytes)};
        }
        case InputKind::Image:
        case InputKind::Text: {
            auto converted = run_guarded([&] {
                return *kind == InputKind::Image ? convert_image_to_pdf(name, bytes) : convert_text_to_pdf(name, bytes);
            });
            if (converted.crashed())
                return std::unexpected(EngineError::could_not_use(name, SourceError::other("the file could not be read")));
            if (!converted.result()) return std::unexpected(converted.result().error());
            return ConvertedFile{*kind, std::move(*converted.result())};
        }
    }
    return std::unexpected(EngineError::could_not_use(name, SourceError::other("the file could not be read")));
}

std::expected<base::SharedBytes, EngineError> prepare_combine_input(std::string_view name, base::SharedBytes bytes) {
    const std::optional<InputKind> kind = detect_input_kind(name, bytes.view());
    if (kind == InputKind::Pdf || (!kind && ends_with_pdf(name))) return bytes;
    auto converted = convert_file_to_pdf(name, std::move(bytes));
    if (!converted) return std::unexpected(converted.error());
    return std::move(converted->bytes);
}

}  // namespace zantorel::engine
