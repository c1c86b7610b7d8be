// After an edit the engine reads again only what the edit changed; what it shows
// must be what reading the whole document again shows.
#include <gtest/gtest.h>

#include <sstream>

#include "engine_fixture.hpp"
#include "zantorel/engine/reading_jobs.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

std::string xyguide() { return "/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf"; }

// Everything the document summary tells the interface, one line per record.
std::string summary_text(const PageLayout& s) {
    std::ostringstream out;
    out << "pages " << s.pages.size() << " size " << s.file_size << " encrypted " << s.encrypted << '\n';
    for (const PageRecord& p : s.pages)
        out << "page " << p.box.x0 << ' ' << p.box.y0 << ' ' << p.box.x1 << ' ' << p.box.y1 << ' ' << p.width << 'x'
            << p.height << " r" << p.rotation << '\n';
    for (const OutlineRecord& o : s.outline) out << "outline " << o.title << " -> " << o.page.value_or(~0ULL) << '\n';
    for (const CommentEntry& c : s.comments) {
        out << "comment " << c.page << ':' << c.index << ' ' << c.subtype << ' ' << (c.id ? c.id->number : 0);
        for (float v : c.rect) out << ' ' << v;
        out << '\n';
    }
    for (const LinkRecord& l : s.links)
        out << "link " << l.page << ':' << l.index << ' ' << l.rect.x0 << ' ' << l.rect.y0 << ' ' << l.rect.x1 << ' '
            << l.rect.y1 << " -> " << l.target.page.value_or(~0ULL) << ' ' << l.target.uri.value_or("") << '\n';
    for (const LayerRecord& l : s.layers) out << "layer " << l.id.number << ' ' << l.name << ' ' << l.visible << '\n';
    for (const FieldValueEntry& f : s.field_values) out << "field " << f.name << '=' << f.value.value_or("-") << '\n';
    const InfoEntries& i = s.info;
    for (const auto* v : {&i.title, &i.author, &i.subject, &i.keywords, &i.creator, &i.producer})
        out << "info " << v->value_or("-") << '\n';
    return out.str();
}

struct Step {
    std::string what;
    std::function<std::expected<void, EngineError>(Engine&, DocId)> run;
    // The pages the change drew differently; none for "any page".
    std::optional<PageList> redrawn;
};

Step edit_step(std::string what, Edit edit, std::optional<PageList> redrawn) {
    return Step{std::move(what), [edit](Engine& e, DocId id) { return e.apply_edit(id, edit); }, std::move(redrawn)};
}

// The edit as the interface makes it: an edit that may change any page is read again
// on a job, from a copy of the object tree, and taken in when the job is done; with
// `job_only`, an edit the engine carries out at once fails the step.
Step job_step_of(std::string what, Edit edit, std::optional<PageList> redrawn, bool job_only) {
    return Step{std::move(what),
                [edit, job_only](Engine& e, DocId id) -> std::expected<void, EngineError> {
                    auto job = e.apply_edit_job(id, edit);
                    if (!job) return std::unexpected(job.error());
                    if (!*job && job_only) return std::unexpected(EngineError::message_text("read again in the frame"));
                    if (!*job) return {};
                    EXPECT_TRUE(e.document(id)->refresh_pending());
                    return e.finish_edit(run_job(std::move(**job)));
                },
                std::move(redrawn)};
}

Step job_step(std::string what, Edit edit, std::optional<PageList> redrawn) {
    return job_step_of(std::move(what), std::move(edit), std::move(redrawn), false);
}

// Undo or redo refreshed at once.
Step history_step(bool undoing, std::optional<PageList> redrawn) {
    return Step{undoing ? "undo" : "redo",
                [undoing](Engine& e, DocId id) -> std::expected<void, EngineError> {
                    auto step = undoing ? e.undo(id) : e.redo(id);
                    if (!step) return std::unexpected(step.error());
                    return {};
                },
                std::move(redrawn)};
}

Step undo_step(std::optional<PageList> redrawn) { return history_step(true, std::move(redrawn)); }
Step redo_step(std::optional<PageList> redrawn) { return history_step(false, std::move(redrawn)); }

// Undo or redo as the interface takes it: a step whose refresh reads every page (or
// pages of a long page tree) is read again on a job.
Step history_job_step(bool undoing, std::optional<PageList> redrawn) {
    return Step{undoing ? "undo on a job" : "redo on a job",
                [undoing](Engine& e, DocId id) -> std::expected<void, EngineError> {
                    auto step = undoing ? undo_job(e, id) : redo_job(e, id);
                    if (!step) return std::unexpected(step.error());
                    if (!step->job) return {};
                    EXPECT_TRUE(e.document(id)->refresh_pending());
                    return e.finish_edit(run_job(std::move(*step->job)));
                },
                std::move(redrawn)};
}

Step undo_job_step(std::optional<PageList> redrawn) { return history_job_step(true, std::move(redrawn)); }
Step redo_job_step(std::optional<PageList> redrawn) { return history_job_step(false, std::move(redrawn)); }

// Runs the steps in order; after each (or, for a long document, after the last)
// the summary the engine keeps is compared with the one a full re-read of the
// same document gives.
void expect_same_as_full_read(const std::string& path, const std::vector<Step>& steps, bool after_each = true) {
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
    Engine engine;
    auto id = engine.open(OpenRequest::file(path));
    ASSERT_TRUE(id) << id.error().message();
    const OpenDocument& doc = *engine.document(*id);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        auto done = step.run(engine, *id);
        ASSERT_TRUE(done) << done.error().message();
        EXPECT_EQ(doc.redrawn_pages(), step.redrawn);
        ASSERT_TRUE(doc.render());
        if (!after_each && &step != &steps.back()) continue;
        const std::string kept = summary_text(doc.summary());
        const base::SharedBytes bytes = doc.bytes();
        ASSERT_TRUE(state_of(engine, *id).refresh());
        EXPECT_EQ(kept, summary_text(doc.summary()));
        EXPECT_EQ(bytes.size(), doc.bytes().size());
    }
}

BoxSettings crop(double x0, double y0, double x1, double y1) { return BoxSettings{1, {x0, y0, x1, y1}}; }

// The edits of a small document, each made by `step`, undone and redone by `undo` and `redo`.
std::vector<Step> small_document_steps(Step (*step)(std::string, Edit, std::optional<PageList>),
                                       Step (*undo)(std::optional<PageList>), Step (*redo)(std::optional<PageList>)) {
    using namespace edits;
    ProtectOptions protect;
    protect.open_password = "open";
    return {
        step("rotate one page", RotatePages{{0}, 90}, PageList{0}),
        step("rotate two pages back", RotatePages{{3, 1}, -90}, PageList{1, 3}),
        undo(PageList{1, 3}),
        step("crop box", SetPageBoxes{{2}, crop(50, 50, 400, 600), 1}, PageList{2}),
        step("media box", SetPageBoxes{{2, 5}, crop(0, 0, 300, 300), 0}, PageList{2, 5}),
        step("document information", SetDocumentInfo{"Title", "Bounded"}, PageList{}),
        step("delete a page", DeletePages{{4}}, std::nullopt),
        undo(std::nullopt),
        redo(std::nullopt),
        step("move a page", MovePages{{0}, 3}, std::nullopt),
        step("insert a blank page", InsertBlankPage{2, 300, 400}, std::nullopt),
        step("rotate after the page list changed", RotatePages{{2}, 180}, PageList{2}),
        step("page labels", SetPageLabels{PageLabelRange{0, 3, 2, "A-", 1}}, std::nullopt),
        step("bookmark", AddBookmark{"Added", {}, 0, 2}, std::nullopt),
        step("protection", ProtectWithPassword{protect}, std::nullopt),
        step("rotate a protected document", RotatePages{{1}, 90}, PageList{1}),
        step("delete a page of a protected document", DeletePages{{0}}, std::nullopt),
    };
}

TEST(BoundedRefreshTest, EditsOfASmallDocumentShowWhatAFullReadShows) {
    expect_same_as_full_read(xyguide(), small_document_steps(edit_step, undo_step, redo_step));
}

TEST(BoundedRefreshTest, EditsReadAgainOnAJobShowWhatAFullReadShows) {
    expect_same_as_full_read(xyguide(), small_document_steps(job_step, undo_job_step, redo_job_step));
}

annot::NewComment stroke_on(std::size_t page) {
    annot::CommentKind kind{annot::CommentKind::Pencil{{annot::PointList{{150, 30}, {300, 40}, {450, 28}}}}};
    return annot::NewComment{annot::CommentStyle::for_kind(kind), "", "Ann", std::move(kind), page};
}

TEST(BoundedRefreshTest, EditsOfALongDocumentShowWhatAFullReadShows) {
    using namespace edits;
    const std::vector<Step> steps = {
        edit_step("rotate page 700", RotatePages{{699}, 90}, PageList{699}),
        undo_step(PageList{699}),
        edit_step("crop page 3", SetPageBoxes{{2}, crop(20, 20, 500, 700), 1}, PageList{2}),
        edit_step("rotate pages 1 and 1321", RotatePages{{1320, 0}, 270}, PageList{0, 1320}),
        edit_step("document information", SetDocumentInfo{"Author", "Bounded"}, PageList{}),
        job_step("rotate page 700 on a job", RotatePages{{699}, 180}, PageList{699}),
        undo_job_step(PageList{699}),
        job_step("delete page 3", DeletePages{{2}}, std::nullopt),
        undo_job_step(std::nullopt),
        redo_job_step(std::nullopt),
        // A comment adds to the lists of every page: read again beside the frame.
        job_step_of("a stroke on page 200", AddComment{stroke_on(199)}, std::nullopt, true),
        undo_job_step(std::nullopt),
        redo_job_step(std::nullopt),
    };
    // A full read of this document takes long in checked builds: one, at the end.
    expect_same_as_full_read(pgf_manual(), steps, false);
}

}  // namespace
}  // namespace zantorel::engine
