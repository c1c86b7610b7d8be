// Comparing two open documents: the words of every page through the page reader's
// text, the drawn pages through a renderer of each, on snapshots of both.
#include "zantorel/engine/comparing.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>

#include "creating.hpp"
#include "save_checks.hpp"
#include "services.hpp"
#include "zantorel/create/text.hpp"
#include "zantorel/engine/comments.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/form_detection.hpp"
#include "zantorel/render/page_renderer.hpp"

namespace zantorel::engine {
namespace {

constexpr double kLowestDpi = 18, kHighestDpi = 150;
// Two pixels count as equal when no colour channel differs by more than this.
constexpr std::uint8_t kPixelTolerance = 24;

render::RenderConfig config_of(const CompareSource& source) {
    render::RenderConfig config;
    if (source.password) config.password = std::make_shared<const std::string>(*source.password);
    return config;
}

// A box in PDF page space from two corners in displayed-page units; a corner that is
// not a number takes the other one's value.
compare::Box pdf_box(const PageRecord& record, double vx0, double vy0, double vx1, double vy1) {
    Point a = view_to_pdf(record, vx0, vy0);
    Point b = view_to_pdf(record, vx1, vy1);
    if (std::isnan(a.x)) a.x = b.x;
    if (std::isnan(a.y)) a.y = b.y;
    if (std::isnan(b.x)) b.x = a.x;
    if (std::isnan(b.y)) b.y = a.y;
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

std::vector<VisualArea> page_areas(const render::RenderOutput& drawn_new, const render::RenderOutput& drawn_old,
                                   const PageRecord& record, std::uint64_t page) {
    const compare::ImageView first{drawn_new.pixels, drawn_new.width, drawn_new.height};
    const compare::ImageView second{drawn_old.pixels, drawn_old.width, drawn_old.height};
    const double per_point = drawn_new.width / std::max(record.width, 0.001);
    std::vector<VisualArea> areas;
    for (const compare::PixelBox& box : compare::compare_page_rasters(first, second, kPixelTolerance)) {
        const compare::Box b = pdf_box(record, box.x0 / per_point, box.y0 / per_point, box.x1 / per_point,
                                       box.y1 / per_point);
        areas.push_back({page, b.x0, b.y0, b.x1, b.y1});
    }
    return areas;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string comment_text(const compare::Change& change) {
    switch (change.kind) {
        case compare::ChangeKind::Inserted: return "Inserted: " + quoted(change.new_side.text);
        case compare::ChangeKind::Deleted: return "Deleted: " + quoted(change.old_side.text);
        case compare::ChangeKind::Replaced:
            return "Replaced: " + quoted(change.old_side.text) + " with " + quoted(change.new_side.text);
    }
    return {};
}

// A highlight over the change's areas on the new document, else a note at its place
// there; none when it has neither.
std::optional<annot::CommentKind> comment_kind(const compare::ChangeSide& side) {
    if (!side.areas.empty()) {
        std::vector<annot::Quad> quads;
        for (const compare::Box& r : side.areas) quads.push_back({r.x0, r.y1, r.x1, r.y1, r.x0, r.y0, r.x1, r.y0});
        return annot::CommentKind::TextMarkup{annot::MarkupKind::Highlight, std::move(quads)};
    }
    if (side.anchor) {
        annot::CommentKind::Note note;
        note.position = {side.anchor->x0, side.anchor->y1};
        return note;
    }
    return std::nullopt;
}

}  // namespace

// The form detection's word rules are these words' rules too.
std::vector<compare::CompareWord> page_words(const render::PageText& text, const PageRecord& record,
                                             std::uint32_t page) {
    std::vector<compare::CompareWord> words;
    for (DetectedWord& w : join_text_runs(text, record))
        words.push_back({std::move(w.text), page, w.box.x0, w.box.y0, w.box.x1, w.box.y1});
    return words;
}

// The bytes the page view draws, which the page layout is of: a file the page reader can't
// read as it is is read through a rewrite of its objects, and is compared as shown.
std::expected<CompareSource, EngineError> compare_source(const Engine& engine, DocId id) {
    const OpenDocument* doc = engine.document(id);
    if (!doc) return std::unexpected(EngineError::no_such_document());
    return CompareSource{doc->name(), doc->render_bytes(), doc->password(), doc->summary().pages, doc->revision()};
}

std::expected<CompareSnapshot, EngineError> compare_snapshot(const Engine& engine, DocId old_doc, DocId new_doc) {
    auto a = compare_source(engine, old_doc);
    if (!a) return std::unexpected(a.error());
    auto b = compare_source(engine, new_doc);
    if (!b) return std::unexpected(b.error());
    return CompareSnapshot{std::move(*a), std::move(*b), dated_options(engine)};
}

namespace {

// Pages read by one thread at least: below this a document is read on the calling thread.
constexpr std::uint64_t kPagesPerReader = 16;
constexpr unsigned kMostReaders = 8;

// The threads reading pages for a comparison. A comparison is not waited for when the
// program quits, so its readers may still be inside the interpreter when the process ends:
// then they stop at their next page, and the end waits for them (at most a few seconds)
// before the libraries under them are torn down.
struct PageReaders {
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t count = 0;
    std::atomic<bool> process_ending{false};
};

// Never destroyed: readers still ending use it while the process exits.
PageReaders& page_readers() {
    static auto* readers = new PageReaders();
    return *readers;
}

// Counts one reader in for its lifetime.
class ReaderCounted {
public:
    ReaderCounted() {
        std::lock_guard lock(page_readers().mutex);
        ++page_readers().count;
    }
    ReaderCounted(const ReaderCounted&) = delete;
    ReaderCounted& operator=(const ReaderCounted&) = delete;
    ~ReaderCounted() {
        PageReaders& readers = page_readers();
        std::lock_guard lock(readers.mutex);
        --readers.count;
        readers.ended.notify_all();
    }
};

bool process_ending() { return page_readers().process_ending.load(std::memory_order_relaxed); }

// Runs among the static destructors at the end of the process, before those of the
// libraries this one uses and before the leak check.
struct StopReadersAtExit {
    ~StopReadersAtExit() {
        PageReaders& readers = page_readers();
        readers.process_ending.store(true);
        std::unique_lock lock(readers.mutex);
        (void)readers.ended.wait_for(lock, std::chrono::seconds(5), [&] { return readers.count == 0; });
    }
} g_stop_readers_at_exit;

// The words of pages [first, last), read by a renderer of their own, and the pages that
// could not be read.
struct PagesWords {
    std::vector<compare::CompareWord> words;
    std::vector<std::uint64_t> unread;
};

PagesWords words_of_pages(const CompareSource& source, std::uint64_t first, std::uint64_t last) {
    const ReaderCounted counted;
    PagesWords out;
    render::PageRenderer renderer(source.bytes, config_of(source));
    for (std::uint64_t page = first; page < last && !process_ending(); ++page) {
        render::RasterRequest request;
        request.page = page;
        request.kind = render::RequestKind::Text;
        const render::RenderOutput drawn = renderer.render_page(request);
        if (drawn.error || !drawn.text) {
            out.unread.push_back(page);
            continue;
        }
        std::vector<compare::CompareWord> found =
            page_words(*drawn.text, source.pages[page], static_cast<std::uint32_t>(page));
        out.words.insert(out.words.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    return out;
}

void add_unread(std::vector<std::uint64_t>* to, std::span<const std::uint64_t> pages) {
    if (!to) return;
    to->insert(to->end(), pages.begin(), pages.end());
    std::sort(to->begin(), to->end());
    to->erase(std::unique(to->begin(), to->end()), to->end());
}

// The differing areas of pages [first, last), both sides drawn by renderers of their own,
// and the pages of either side that could not be drawn.
struct PagesAreas {
    std::vector<VisualArea> areas;
    UnreadPages unread;
};

PagesAreas areas_of_pages(const CompareSource& old_doc, const CompareSource& new_doc, float scale,
                          std::uint64_t first, std::uint64_t last) {
    const ReaderCounted counted;
    PagesAreas out;
    render::PageRenderer old_renderer(old_doc.bytes, config_of(old_doc));
    render::PageRenderer new_renderer(new_doc.bytes, config_of(new_doc));
    for (std::uint64_t page = first; page < last && !process_ending(); ++page) {
        render::RasterRequest request;
        request.page = page;
        request.scale = scale;
        const render::RenderOutput drawn_new = new_renderer.render_page(request);
        const render::RenderOutput drawn_old = old_renderer.render_page(request);
        if (drawn_new.error || drawn_old.error) {
            if (drawn_old.error) out.unread.old_pages.push_back(page);
            if (drawn_new.error) out.unread.new_pages.push_back(page);
            continue;
        }
        std::vector<VisualArea> found = page_areas(drawn_new, drawn_old, new_doc.pages[page], page);
        out.areas.insert(out.areas.end(), found.begin(), found.end());
    }
    return out;
}

unsigned reader_count(std::uint64_t pages) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::clamp<std::uint64_t>(pages / kPagesPerReader, 1, std::min(cores, kMostReaders)));
}

// What `read_run` gives for runs of pages [first, last) covering 0..pages, one result a run,
// in page order. A long document is read by several threads, each over a run of its own.
template <class Run, class ReadRun>
std::vector<Run> read_in_runs(std::uint64_t pages, const ReadRun& read_run) {
    std::vector<Run> runs;
    const unsigned readers = reader_count(pages);
    if (readers == 1) {
        runs.push_back(read_run(std::uint64_t{0}, pages));
        return runs;
    }
    const std::uint64_t share = (pages + readers - 1) / readers;
    std::vector<std::future<Run>> parts;
    for (std::uint64_t first = 0; first < pages; first += share)
        parts.push_back(std::async(std::launch::async, std::cref(read_run), first, std::min(pages, first + share)));
    for (auto& part : parts) runs.push_back(part.get());
    return runs;
}

}  // namespace

std::vector<compare::CompareWord> document_words(const CompareSource& source, std::vector<std::uint64_t>* unread) {
    std::vector<PagesWords> runs =
        read_in_runs<PagesWords>(source.pages.size(), [&source](std::uint64_t first, std::uint64_t last) {
            return words_of_pages(source, first, last);
        });
    std::vector<compare::CompareWord> words;
    for (PagesWords& run : runs) {
        words.insert(words.end(), std::make_move_iterator(run.words.begin()), std::make_move_iterator(run.words.end()));
        add_unread(unread, run.unread);
    }
    return words;
}

// The two documents are read at the same time when a thread can be had for the old one;
// each side's unread pages go to a list of its own.
compare::Comparison compare_sources(const CompareSource& old_doc, const CompareSource& new_doc, UnreadPages* unread) {
    std::vector<std::uint64_t>* old_unread = unread ? &unread->old_pages : nullptr;
    std::vector<std::uint64_t>* new_unread = unread ? &unread->new_pages : nullptr;
    std::future<std::vector<compare::CompareWord>> old_words;
    try {
        old_words =
            std::async(std::launch::async, [&old_doc, old_unread] { return document_words(old_doc, old_unread); });
    } catch (const std::system_error&) {
        return compare::compare_texts(document_words(old_doc, old_unread), document_words(new_doc, new_unread));
    }
    std::vector<compare::CompareWord> new_words = document_words(new_doc, new_unread);
    return compare::compare_texts(old_words.get(), std::move(new_words));
}

std::vector<VisualArea> compare_sources_visually(const CompareSource& old_doc, const CompareSource& new_doc,
                                                 double dpi, UnreadPages* unread) {
    const double clamped = std::isnan(dpi) ? kLowestDpi : std::clamp(dpi, kLowestDpi, kHighestDpi);
    const float scale = static_cast<float>(clamped / 72.0);
    const std::uint64_t pages = std::min(old_doc.pages.size(), new_doc.pages.size());
    std::vector<PagesAreas> runs = read_in_runs<PagesAreas>(pages, [&](std::uint64_t first, std::uint64_t last) {
        return areas_of_pages(old_doc, new_doc, scale, first, last);
    });
    std::vector<VisualArea> areas;
    for (const PagesAreas& run : runs) {
        areas.insert(areas.end(), run.areas.begin(), run.areas.end());
        if (!unread) continue;
        add_unread(&unread->old_pages, run.unread.old_pages);
        add_unread(&unread->new_pages, run.unread.new_pages);
    }
    return areas;
}

std::expected<base::SharedBytes, EngineError> compare_report_document(const compare::Comparison& comparison,
                                                                      const std::string& old_name,
                                                                      const std::string& new_name,
                                                                      const cos::SaveOptions& options) {
    auto report = create::text_report_to_pdf("Compare Report", comparison.report_text(old_name, new_name),
                                             kLetterWidth, kLetterHeight, kTextSize);
    if (!report) return std::unexpected(create_error(report.error()));
    auto written = services::write_full_document(report->document, options);
    if (!written) return std::unexpected(EngineError::write_failed(written.error().message()));
    return base::SharedBytes(std::move(*written));
}

std::optional<Edit> differences_edit(const compare::Comparison& comparison, std::size_t* comments) {
    edits::Batch batch{"Mark differences", {}};
    for (const compare::Change& change : comparison.changes) {
        std::optional<annot::CommentKind> kind = comment_kind(change.new_side);
        if (!kind) continue;
        annot::NewComment comment;
        comment.style = annot::CommentStyle::for_kind(*kind);
        const compare::Rgb c = compare::kind_color(change.kind);
        comment.style.colour = {c.r, c.g, c.b};
        comment.contents = comment_text(change);
        comment.author = "Compare";
        comment.kind = std::move(*kind);
        comment.page = change.new_side.page;
        batch.edits.emplace_back(edits::AddComment{std::move(comment)});
    }
    if (comments) *comments = batch.edits.size();
    if (batch.edits.empty()) return std::nullopt;
    return Edit(std::move(batch));
}

std::expected<compare::Comparison, EngineError> compare_documents(const Engine& engine, DocId old_doc, DocId new_doc) {
    auto snapshot = compare_snapshot(engine, old_doc, new_doc);
    if (!snapshot) return std::unexpected(snapshot.error());
    return compare_sources(snapshot->old_doc, snapshot->new_doc);
}

std::expected<std::vector<VisualArea>, EngineError> compare_pages_visually(const Engine& engine, DocId old_doc,
                                                                           DocId new_doc, double dpi) {
    auto snapshot = compare_snapshot(engine, old_doc, new_doc);
    if (!snapshot) return std::unexpected(snapshot.error());
    return compare_sources_visually(snapshot->old_doc, snapshot->new_doc, dpi);
}

std::expected<base::SharedBytes, EngineError> compare_report(const Engine& engine, DocId old_doc, DocId new_doc) {
    auto snapshot = compare_snapshot(engine, old_doc, new_doc);
    if (!snapshot) return std::unexpected(snapshot.error());
    return compare_report_document(compare_sources(snapshot->old_doc, snapshot->new_doc), snapshot->old_doc.name,
                                   snapshot->new_doc.name, snapshot->options);
}

std::expected<std::size_t, EngineError> mark_differences(Engine& engine, DocId old_doc, DocId new_doc) {
    auto comparison = compare_documents(engine, old_doc, new_doc);
    if (!comparison) return std::unexpected(comparison.error());
    std::size_t comments = 0;
    std::optional<Edit> edit = differences_edit(*comparison, &comments);
    if (!edit) return 0;
    if (auto applied = engine.apply_edit(new_doc, std::move(*edit)); !applied) return std::unexpected(applied.error());
    return comments;
}

}  // namespace zantorel::engine
