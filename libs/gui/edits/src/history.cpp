#include "zantorel/gui/edits/history.hpp"

#include <algorithm>

#include "zantorel/gui/edits/runner.hpp"
#include "zantorel/gui/edits/saving.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::edits {

namespace {

canvas::DocumentTab* active_tab(shell::App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return nullptr;
    return &app.tabs[*app.active_tab];
}

std::string page_count_text(std::size_t n) {
    if (n == 1) return i18n::tr_string("1 page");
    return i18n::fill_placeholders(i18n::tr("{n} pages"), {{"n", std::to_string(n)}});
}

// The bytes the clipboard reads its pages from. They are the source document's bytes
// as they are now, so pasting needs whatever password the source needed.
// TODO(engine): take the chosen pages through the engine's page extraction once it
// exists, so that pages of a password-protected document paste without its password.
base::SharedBytes clipboard_bytes(const engine::OpenDocument& document) { return document.bytes(); }

}  // namespace

void undo_or_redo(shell::App& app, bool undo) {
    canvas::DocumentTab* tab = active_tab(app);
    if (!tab) return;
    const engine::DocId id = tab->doc_id;
    auto step = undo ? app.engine.undo(id) : app.engine.redo(id);
    if (!step) {
        show_error(app, step.error());
        return;
    }
    refresh_tab_pages(app, id);
    app.show_toast_fmt(undo ? "Undid {label}" : "Redid {label}", {{"label", i18n::tr_edit_label(*step)}});
}

void copy_or_cut_pages(shell::App& app, bool cut) {
    if (!commit_text_edit(app)) return;
    canvas::DocumentTab* tab = active_tab(app);
    if (!tab) return;
    const engine::OpenDocument* doc = app.engine.document(tab->doc_id);
    if (!doc) return;
    const std::vector<std::size_t> chosen = tab->selected_or_current_pages();
    if (cut && chosen.size() >= doc->summary().page_count()) {
        app.show_toast("A document needs at least one page: copy instead");
        return;
    }
    engine::PageList pages(chosen.begin(), chosen.end());
    app.page_clipboard = shell::PageClipboard{doc->name(), pages, clipboard_bytes(*doc), tab->doc_id};
    if (cut && !app.apply_edit(engine::edits::DeletePages{pages})) return;
    app.show_toast_fmt(cut ? "Cut {what}" : "Copied {what}", {{"what", page_count_text(chosen.size())}});
}

void paste_pages(shell::App& app) {
    if (!app.page_clipboard) {
        app.show_toast("Copy or cut pages first");
        return;
    }
    canvas::DocumentTab* tab = active_tab(app);
    if (!tab) return;
    const std::vector<std::size_t> current = tab->selected_or_current_pages();
    const std::uint64_t at = current.empty() ? 0 : current.back() + 1;
    const shell::PageClipboard& clip = *app.page_clipboard;
    const engine::DocId id = tab->doc_id;
    engine::edits::InsertPagesFrom insert;
    insert.source_name = clip.name;
    insert.source_bytes = clip.bytes;
    insert.source_pages = clip.pages;
    insert.position = at;
    // TODO(engine): hand over that the pages come from the same document
    // (`id == clip.source`) once the insert request carries that flag.
    const std::size_t count = clip.pages.size();
    if (!app.apply_edit(std::move(insert))) return;
    canvas::DocumentTab* after = active_tab(app);
    if (!after || after->doc_id != id) return;
    std::vector<std::size_t> inserted(count);
    for (std::size_t i = 0; i < count; ++i) inserted[i] = static_cast<std::size_t>(at) + i;
    after->select_pages(inserted);
}

}  // namespace zantorel::gui::edits
