// The structure step of page layout loading: the inspector over the own
// object layer, the object reader as fallback, crashes isolated.
#include <system_error>
#include <variant>

#include "inspect/inspect.hpp"
#include "zantorel/base/kept_threads.hpp"
#include "zantorel/base/release_beside.hpp"
#include "zantorel/cos/reader_cache.hpp"
#include "inspect/structure_loading.hpp"
#include "zantorel/render/layout_load.hpp"
#include "zantorel/render/raster.hpp"

namespace zantorel::render {

namespace {

DocumentSummary fresh_summary(const DocumentSummary& given) {
    DocumentSummary s;
    s.pages = given.pages;
    return s;
}

// The plain pages for the handoff; none once anything read so far failed.
PlainPages plain_pages_of(StructureSource& source, const InspectContext& ctx, std::uint64_t count) {
    if (source.failed()) return {};
    try {
        return plain_pages(source, ctx.page_ids(), count);
    } catch (...) {
        return {};
    }
}

// The own route; nothing when it gives up (crashes included, silently).
std::optional<DocumentSummary> own_route(const DocumentSummary& given, const StructureOpener& open,
                                         const PlainPagesHandoff& handoff) {
    try {
        auto source = open();
        if (!source) return std::nullopt;
        // The open waits for this step's end, not for its objects to be freed: they
        // are released beside once the walk is done with them.
        struct ReleasedBeside {
            std::unique_ptr<StructureSource>& source;
            ~ReleasedBeside() { base::release_beside(std::move(source)); }
        } released{*source};
        InspectContext ctx(**source);
        if (ctx.page_index_map().size() != given.pages.size()) return std::nullopt;
        if (handoff) handoff(plain_pages_of(**source, ctx, given.pages.size()));
        DocumentSummary s = fresh_summary(given);
        inspect_document(ctx, s);
        if ((*source)->failed()) return std::nullopt;
        return s;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

ConvertedSourceAhead::ConvertedSourceAhead(const base::SharedBytes& bytes, const std::optional<std::string>& password,
                                           ParsedTree parsed)
    : bytes_(bytes), password_(password), parsed_tree_(std::move(parsed)) {
    try {
        parsed_ = base::run_on_kept_thread([this] { opened_ = open(); });
    } catch (const std::system_error&) {
        // No thread to be had: take() parses.
    }
}

ConvertedSourceAhead::Opened ConvertedSourceAhead::open() const {
    if (parsed_tree_)
        if (std::unique_ptr<cos::Document> tree = parsed_tree_())
            return converted_source_of(std::make_unique<cos::Document>(cos::reading_copy(*tree, kStructureLoadLimit)));
    return open_converted_source(bytes_, password_);
}

ConvertedSourceAhead::~ConvertedSourceAhead() {
    if (parsed_.valid()) parsed_.wait();
}

std::expected<std::unique_ptr<StructureSource>, std::string> ConvertedSourceAhead::take() {
    if (parsed_.valid())
        parsed_.get();
    else
        opened_ = open();
    Opened opened = std::move(*opened_);
    opened_.reset();
    if (!opened) return std::unexpected(opened.error());
    return std::move(*opened);
}

void load_structure(DocumentSummary& summary, const base::SharedBytes& bytes,
                    const std::optional<std::string>& password) {
    ConvertedSourceAhead own(bytes, password);
    load_structure_handing_pages(summary, bytes, password, own, {});
}

void load_structure_handing_pages(DocumentSummary& summary, const base::SharedBytes& bytes,
                                  const std::optional<std::string>& password, ConvertedSourceAhead& own,
                                  const PlainPagesHandoff& handoff) {
    load_structure_with(
        summary, [&] { return own.take(); },
        [&]() -> std::expected<std::unique_ptr<StructureSource>, std::string> {
            auto s = ReaderSource::load(bytes, password, kStructureLoadLimit);
            if (!s) return std::unexpected(s.error());
            return std::move(*s);
        },
        handoff);
}

void load_structure_with(DocumentSummary& summary, const StructureOpener& open_own, const StructureOpener& open_reader,
                         const PlainPagesHandoff& handoff) {
    std::variant<DocumentSummary, std::string> outcome;
    try {
        if (auto own = own_route(summary, open_own, handoff)) {
            outcome = std::move(*own);
        } else {
            auto reader = open_reader();
            if (!reader) {
                outcome = reader.error();
            } else {
                InspectContext ctx(**reader);
                DocumentSummary s = fresh_summary(summary);
                inspect_document(ctx, s);
                outcome = std::move(s);
            }
        }
    } catch (...) {
        summary.warnings.push_back("Document structure inspection crashed and was skipped: " +
                                   crash_message(std::current_exception()));
        return;
    }
    if (auto* failure = std::get_if<std::string>(&outcome)) {
        summary.warnings.push_back("Some document structure (bookmarks, comments, fields) could not be read: " +
                                   *failure);
        return;
    }
    DocumentSummary& inspected = std::get<DocumentSummary>(outcome);
    inspected.version = std::move(summary.version);
    inspected.file_size = summary.file_size;
    summary = std::move(inspected);
}

}  // namespace zantorel::render
