#include "zantorel/gui/app/hosts/redaction.hpp"

#include <algorithm>

#include "zantorel/base/regular_file.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/pickers/picker.hpp"
#include "zantorel/gui/pickers/requests.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/buttons.hpp"

namespace zantorel::gui::app {

namespace {

using settings::Dialog;
namespace edits = engine::edits;

constexpr std::uint64_t kWordListLimit = 1'048'576;

canvas::DocumentTab* active_tab(App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return nullptr;
    return &app.tabs[*app.active_tab];
}

const engine::OpenDocument* active_doc(App& app) {
    const canvas::DocumentTab* tab = active_tab(app);
    return tab ? app.engine.document(tab->doc_id) : nullptr;
}

std::shared_ptr<Repainter> repainter_of(App& app) { return app.context ? app.context->repainter() : nullptr; }

annot::Quad quad_of_rect(const std::array<float, 4>& r) { return {r[0], r[3], r[2], r[3], r[0], r[1], r[2], r[1]}; }

void close_card(App& app) {
    app.dialog.reset();
    app.dialog_state = {};
}

// Every page's MediaBox: a mark over it covers what the crop box hides too. A document
// without an object tree marks its visible boxes.
std::vector<geom::Rect> media_boxes(const engine::OpenDocument& doc) {
    std::vector<geom::Rect> boxes;
    for (const organize::PageBoxes& b : doc.page_boxes()) boxes.push_back(b.media);
    if (boxes.size() == doc.summary().pages.size()) return boxes;
    boxes.clear();
    for (const engine::PageRecord& page : doc.summary().pages)
        boxes.push_back({page.box.x0, page.box.y0, page.box.x1, page.box.y1});
    return boxes;
}

void mark_pages(App& app) {
    const canvas::DocumentTab* tab = active_tab(app);
    const engine::OpenDocument* doc = active_doc(app);
    if (!tab || !doc) return;
    RedactionState& state = redaction_state(app);
    const std::vector<std::uint64_t> pages =
        redact_ui::pages_to_mark(state.pages, tab->current_page, doc->summary().pages.size());
    if (pages.empty()) return;
    if (auto edit = redact_ui::page_marks_edit(state.properties, pages, media_boxes(*doc), app.author))
        start_edit(app, std::move(*edit));
}

void start_search(App& app, engine::DocId id, const engine::OpenDocument& doc, engine::RedactionTerms terms) {
    RedactionState& state = redaction_state(app);
    state.search_run = start_redaction_search(id, doc.revision(), engine::redaction_search_source(doc), std::move(terms),
                                              state.properties, app.author, repainter_of(app));
}

void take_search(App& app, RedactionState& state) {
    if (!state.search_run || !work_done(state.search_run->matches)) return;
    RedactionSearchRun run = std::move(*state.search_run);
    state.search_run.reset();
    std::optional<FoundMatches> found = run.matches.get();
    const engine::OpenDocument* doc = app.engine.document(run.doc);
    if (!found || !doc) return;
    // The document changed while its text was read: the marks would miss; read it again.
    if (doc->revision() != run.revision) return start_search(app, run.doc, *doc, std::move(run.terms));
    if (!found->marks) {
        state.search.result = 0;
        return;
    }
    // The count shows once the marks are in; a refused edit leaves the line as it was.
    start_edit_settled(app, run.doc, std::move(*found->marks), std::move(found->kept),
                       [count = found->count](App& a, bool accepted) {
        if (accepted) redaction_state(a).search.result = count;
    });
}

void scan(App& app, engine::DocId id, const engine::OpenDocument& doc) {
    const std::optional<engine::TextEditSnapshot> snapshot = doc.text_edit_snapshot();
    redaction_state(app).scan_run =
        start_hidden_scan(id, doc.revision(), snapshot ? snapshot->tree : nullptr, repainter_of(app));
}

void take_scan(App& app, RedactionState& state) {
    if (!state.scan_run || !work_done(state.scan_run->counts)) return;
    HiddenScanRun run = std::move(*state.scan_run);
    state.scan_run.reset();
    const std::vector<redact::HiddenInfoCount> counts = run.counts.get();
    const engine::OpenDocument* doc = app.engine.document(run.doc);
    if (!doc) return;
    if (doc->revision() != run.revision) return scan(app, run.doc, *doc);
    state.hidden = redact_ui::hidden_info_items(counts);
    show_dialog(app, "protect.remove_hidden", Dialog::RemoveHidden);
}

void take_word_lists(App& app, RedactionState& state) {
    for (ReadWordList& read : state.word_lists->take_all()) {
        if (!read.bytes) {
            app.show_toast_text(read.problem);
            continue;
        }
        if (auto notice = redact_ui::take_word_list_file(state.search.fields, read.name, *read.bytes))
            app.show_toast_text(*notice);
    }
}

ReadWordList read_word_list(const std::filesystem::path& path) {
    ReadWordList read{path.filename().string(), std::nullopt, {}};
    auto bytes = base::read_regular_file(path, kWordListLimit);
    if (bytes) {
        read.bytes = std::move(*bytes);
    } else if (bytes.error().kind == base::RegularFileError::Kind::TooLarge) {
        read.problem = redact_ui::word_list_too_large_text(read.name);
    } else {
        read.problem = fill_toast("Couldn't read {name}: {e}", {{"name", read.name}, {"e", bytes.error().message()}});
    }
    return read;
}

void apply_marks(App& app) {
    const engine::OpenDocument* doc = active_doc(app);
    if (!doc) return;
    const std::uint64_t count = doc->redaction_mark_count();
    start_edit(app, edits::ApplyRedactions{}, [count](App& a) { a.show_toast_text(redact_ui::applied_toast(count)); });
}

void remove_hidden(App& app) {
    const RedactionState& state = redaction_state(app);
    std::vector<engine::HiddenInfoCategory> chosen = redact_ui::chosen_hidden_categories(state.hidden);
    const std::uint64_t total = redact_ui::chosen_hidden_total(state.hidden);
    if (chosen.empty() || !active_doc(app)) return;
    start_edit(app, edits::RemoveHiddenInformation{std::move(chosen)},
               [total](App& a) { a.show_toast_text(redact_ui::removed_toast(total)); });
}

void sanitize(App& app) {
    if (!active_doc(app)) return;
    start_edit(app, edits::SanitizeDocument{},
               [](App& a) { a.show_toast("Document sanitized. Save to finish: saving rewrites the whole file."); });
}

}  // namespace

void prepare_redact_pages(App& app) {
    const canvas::DocumentTab* tab = active_tab(app);
    const engine::OpenDocument* doc = active_doc(app);
    if (!tab || !doc) return;
    redaction_state(app).pages = redact_ui::pages_state_for(tab->current_page, doc->summary().pages.size());
}

void start_hidden_information_scan(App& app) {
    const canvas::DocumentTab* tab = active_tab(app);
    const engine::OpenDocument* doc = active_doc(app);
    if (!tab || !doc || redaction_state(app).scan_run) return;
    scan(app, tab->doc_id, *doc);
}

void mark_selection_for_redaction(App& app) {
    canvas::DocumentTab* tab = active_tab(app);
    const engine::OpenDocument* doc = active_doc(app);
    if (!tab || !doc || !doc->can_modify()) return;
    const auto quads = tab->text_selection_quads(page_geometries(doc->summary()));
    if (!quads || quads->second.empty()) return;
    std::vector<annot::Quad> list;
    for (const canvas::DocumentTab::Quad& q : quads->second)
        list.push_back({q[0].first, q[0].second, q[1].first, q[1].second, q[2].first, q[2].second, q[3].first,
                        q[3].second});
    tab->text_selection.reset();
    start_edit(app, redaction_state(app).properties.to_annotation(quads->first, std::move(list), app.author));
}

void pending_redaction_mark(App& app, canvas::DocumentTab& tab, const canvas::PendingMarks& marks) {
    std::vector<annot::Quad> quads;
    for (const auto& r : marks.rects) quads.push_back(quad_of_rect(r));
    if (quads.empty()) return;
    tab.pending_edit = redaction_state(app).properties.to_annotation(marks.page, std::move(quads), app.author);
}

bool draws_redaction_dialog(Dialog kind) {
    switch (kind) {
        case Dialog::RedactPages:
        case Dialog::RedactSearch:
        case Dialog::RedactProps:
        case Dialog::RedactApply:
        case Dialog::RemoveHidden:
        case Dialog::Sanitize: return true;
        default: return false;
    }
}

void draw_redaction_dialog_card(App& app, Context& ctx, const DialogRef& open) {
    RedactionState& state = redaction_state(app);
    const engine::OpenDocument* doc = active_doc(app);
    const std::uint64_t pages = doc ? doc->summary().pages.size() : 0;
    const std::uint64_t marks = doc ? doc->redaction_mark_count() : 0;
    redact_ui::RedactionAnswer answer;
    const ModalResponse response = show_themed_modal(ctx, "dialog", [&](WidgetId) {
        const DialogStyle style = apply_dialog_style(ctx);
        const ThemePalette palette = palette_or_light(ctx);
        switch (open.kind) {
            case Dialog::RedactPages: answer = redact_ui::mark_page_range_dialog(ctx, state.pages, pages); break;
            case Dialog::RedactSearch:
                answer = redact_ui::find_and_redact_dialog(ctx, state.search, palette, state.search_run.has_value());
                break;
            case Dialog::RedactProps: answer = redact_ui::redaction_properties_dialog(ctx, state.properties); break;
            case Dialog::RedactApply: answer = redact_ui::apply_redactions_dialog(ctx, marks, palette); break;
            case Dialog::RemoveHidden: answer = redact_ui::remove_hidden_dialog(ctx, state.hidden, palette); break;
            case Dialog::Sanitize: answer = redact_ui::sanitize_dialog(ctx, palette); break;
            default: break;
        }
    });
    store_card_rect(ctx, response);
    state.dismissed = prompt_dismissed(ctx, response, "dialog");
    state.answer = answer;
}

void apply_redaction_dialog_answer(App& app) {
    if (!app.redaction || !app.dialog || !draws_redaction_dialog(*app.dialog)) return;
    RedactionState& state = *app.redaction;
    const std::optional<redact_ui::RedactionAnswer> answer = std::exchange(state.answer, std::nullopt);
    if (!answer) return;
    const Dialog kind = *app.dialog;
    bool close = answer->cancel || std::exchange(state.dismissed, false);
    if (kind == Dialog::RedactSearch) {
        if (answer->import_list) pick_word_list(app);
        if (close && state.search_run) state.search_run->cancel->store(true);
        if (answer->primary && !close) mark_all_matches(app);
    } else if (answer->primary) {
        run_redaction_action(app, kind);
        close = true;
    }
    if (close) close_card(app);
}

void run_redaction_action(App& app, Dialog kind) {
    switch (kind) {
        case Dialog::RedactPages: return mark_pages(app);
        case Dialog::RedactSearch: return mark_all_matches(app);
        case Dialog::RedactApply: return apply_marks(app);
        case Dialog::RemoveHidden: return remove_hidden(app);
        case Dialog::Sanitize: return sanitize(app);
        default: return;
    }
}

void pick_word_list(App& app) {
    std::shared_ptr<base::SharedQueue<ReadWordList>> reads = redaction_state(app).word_lists;
    show_file_dialog(app, pickers::purpose_request(pickers::PickPurpose::WordList), std::nullopt,
                         [reads](App& a, std::vector<std::filesystem::path> paths) {
                             if (paths.empty()) return;
                             std::shared_ptr<Repainter> repainter = repainter_of(a);
                             const bool started = pickers::start_detached_thread(
                                 "zantorel-words", [reads, repainter, path = paths.front()] {
                                     reads->push(read_word_list(path));
                                     if (repainter) repainter->request_repaint();
                                 });
                             if (!started) a.show_toast("Couldn't read the word list.");
                         });
}

void mark_all_matches(App& app) {
    RedactionState& state = redaction_state(app);
    if (state.search_run) return;
    const canvas::DocumentTab* tab = active_tab(app);
    const engine::OpenDocument* doc = active_doc(app);
    std::optional<engine::RedactionTerms> terms = redact_ui::search_terms(state.search.fields);
    if (!tab || !doc || !terms) {
        state.search.result = 0;
        return;
    }
    start_search(app, tab->doc_id, *doc, std::move(*terms));
}

void take_redaction_work(App& app) {
    if (!app.redaction) return;
    RedactionState& state = *app.redaction;
    take_search(app, state);
    take_scan(app, state);
    take_word_lists(app, state);
}

void finish_redaction_work(App& app) {
    if (!app.redaction) return;
    for (int round = 0; round < 4; ++round) {
        RedactionState& state = *app.redaction;
        if (state.search_run) state.search_run->matches.wait();
        if (state.scan_run) state.scan_run->counts.wait();
        take_redaction_work(app);
        if (!app.redaction->search_run && !app.redaction->scan_run) break;
    }
}

}  // namespace zantorel::gui::app
