#include "zantorel/gui/app/edits/history.hpp"

#include <algorithm>

#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/edits/field_commits.hpp"
#include "zantorel/gui/app/edits/pending_edits.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/engine/reading_jobs.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::app {

using namespace edits;

namespace {

canvas::DocumentTab* active_tab(app::App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return nullptr;
    return &app.tabs[*app.active_tab];
}

std::string page_count_text(std::size_t n) {
    if (n == 1) return i18n::tr_string("1 page");
    return i18n::fill_placeholders(i18n::tr("{n} pages"), {{"n", std::to_string(n)}});
}

// The clipboard's record of the chosen pages. It shares the document's bytes, except for
// a document opened with a password: its bytes need that password, which the clipboard
// does not keep, so the chosen pages are copied out through the engine (which refuses
// as for any page extraction) and the record holds that copy.
std::expected<app::PageClipboard, engine::EngineError> clipboard_of(app::App& app, const engine::OpenDocument& doc,
                                                                     engine::PageList pages) {
    if (!doc.password()) return app::PageClipboard{doc.name(), std::move(pages), doc.bytes(), doc.id()};
    auto copied = app.engine.extract_pages(doc.id(), pages);
    if (!copied) return std::unexpected(copied.error());
    engine::PageList all(pages.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    return app::PageClipboard{doc.name(), std::move(all), std::move(*copied), doc.id()};
}

}  // namespace

namespace {

void show_step(app::App& app, engine::DocId id, bool undo, const engine::UndoLabel& label) {
    reset_form_state(app, id);
    refresh_tab_pages(app, id);
    app.show_toast_fmt(undo ? "Undid {label}" : "Redid {label}", {{"label", i18n::tr_edit_label(label)}});
}

// The frame's part of a step whose reading ran on a job; nothing for a document that
// closed meanwhile.
void finish_step(app::App& app, bool undo, const engine::UndoLabel& label, engine::JobResult result) {
    const engine::DocId id = result.doc;
    if (auto finished = app.engine.finish_edit(std::move(result)); !finished) {
        show_error(app, finished.error());
        return;
    }
    if (app.engine.document(id)) show_step(app, id, undo, label);
}

// Takes the step once the values committed before it are in.
void take_step(app::App& app, engine::DocId id, bool undo) {
    if (!app.engine.document(id)) return;
    auto step = undo ? engine::undo_job(app.engine, id) : engine::redo_job(app.engine, id);
    if (!step) {
        show_error(app, step.error());
        return;
    }
    if (!step->job) {
        show_step(app, id, undo, step->label);
        return;
    }
    // The document is read again on a job; the toast follows once the tab shows the step.
    engine::JobOrder& order = *step->job;
    order.operation = i18n::tr_label(order.operation);
    engine::JobResult refused{{}, order.doc, order.revision, order.kind, order.operation};
    auto started = start_job(app, std::move(order), [undo, label = step->label](app::App& a, engine::JobResult result) {
        finish_step(a, undo, label, std::move(result));
    });
    if (started) return;
    refused.outcome = std::unexpected(started.error());
    finish_step(app, undo, step->label, std::move(refused));
}

}  // namespace

void undo_or_redo(app::App& app, bool undo) {
    canvas::DocumentTab* tab = active_tab(app);
    if (!tab) return;
    const engine::DocId id = tab->doc_id;
    // The step taken is the newest one: the values committed before it are in first.
    after_field_commits(app, id, [id, undo](app::App& a, bool) {
        take_step(a, id, undo);
        return true;
    });
}

namespace {

// Copies or cuts in the tab of `id` once what was typed is in.
void copy_or_cut_now(app::App& app, engine::DocId id, bool cut) {
    const std::optional<std::size_t> index = tab_of(app, id);
    if (!index) return;
    canvas::DocumentTab* tab = &app.tabs[*index];
    const engine::OpenDocument* doc = app.engine.document(tab->doc_id);
    if (!doc) return;
    const std::vector<std::size_t> chosen = tab->selected_or_current_pages();
    if (cut && chosen.size() >= doc->summary().page_count()) {
        app.show_toast("A document needs at least one page: copy instead");
        return;
    }
    engine::PageList pages(chosen.begin(), chosen.end());
    auto clipboard = clipboard_of(app, *doc, pages);
    if (!clipboard) {
        show_error(app, clipboard.error());
        return;
    }
    app.page_clipboard = std::move(*clipboard);
    const std::string what = page_count_text(chosen.size());
    if (!cut) {
        app.show_toast_fmt("Copied {what}", {{"what", what}});
        return;
    }
    // The deletion is carried out on a job; the toast follows once the tab shows the cut.
    start_edit_on(app, tab->doc_id, engine::edits::DeletePages{pages},
                  [what](app::App& a) { a.show_toast_fmt("Cut {what}", {{"what", what}}); });
}

}  // namespace

void copy_or_cut_pages(app::App& app, bool cut) {
    canvas::DocumentTab* tab = active_tab(app);
    if (!tab) return;
    commit_text_edit(app, [id = tab->doc_id, cut](app::App& a) {
        copy_or_cut_now(a, id, cut);
        return true;
    });
}

void paste_pages(app::App& app) {
    if (!app.page_clipboard) {
        app.show_toast("Copy or cut pages first");
        return;
    }
    canvas::DocumentTab* tab = active_tab(app);
    if (!tab) return;
    const std::vector<std::size_t> current = tab->selected_or_current_pages();
    const std::uint64_t at = current.empty() ? 0 : current.back() + 1;
    const app::PageClipboard& clip = *app.page_clipboard;
    const engine::DocId id = tab->doc_id;
    engine::edits::InsertPagesFrom insert;
    insert.source_name = clip.name;
    insert.source_bytes = clip.bytes;
    insert.source_pages = clip.pages;
    insert.position = at;
    // Pages pasted back into their own document keep their form fields' names.
    insert.keep_names = id == clip.source;
    const std::size_t count = clip.pages.size();
    start_edit_on(app, id, std::move(insert), [id, at, count](app::App& a) {
        canvas::DocumentTab* after = active_tab(a);
        if (!after || after->doc_id != id) return;
        std::vector<std::size_t> inserted(count);
        for (std::size_t i = 0; i < count; ++i) inserted[i] = static_cast<std::size_t>(at) + i;
        after->select_pages(inserted);
    });
}

}  // namespace zantorel::gui::app
