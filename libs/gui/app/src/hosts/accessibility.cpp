#include "zantorel/gui/app/hosts/accessibility.hpp"

#include <limits>

#include "zantorel/a11y/report_html.hpp"
#include "zantorel/engine/reading_jobs.hpp"
#include "zantorel/gui/a11y/views.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/results.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/widgets/buttons.hpp"

namespace zantorel::gui::app {

namespace {

using gui::a11y::AccessibilityCheck;

canvas::DocumentTab* active_tab_of(App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return nullptr;
    return &app.tabs[*app.active_tab];
}

const engine::OpenDocument* active_document_of(App& app) {
    const canvas::DocumentTab* tab = active_tab_of(app);
    return tab ? app.engine.document(tab->doc_id) : nullptr;
}

void open_properties(App& app, settings::PropertiesPage page) {
    show_dialog(app, "file.properties", settings::Dialog::Properties, page);
}

// Starts the check of the active document; `after` says what follows its report.
void start_check(App& app, AfterCheck after) {
    const canvas::DocumentTab* tab = active_tab_of(app);
    const engine::OpenDocument* doc = tab ? app.engine.document(tab->doc_id) : nullptr;
    if (!doc) return;
    if (app.accessibility_check) {
        app.show_toast("The accessibility check is still running");
        return;
    }
    const std::optional<engine::TextEditSnapshot> snapshot = doc->text_edit_snapshot();
    if (!snapshot) {
        app.show_toast("This document can't be checked: it couldn't be read for editing");
        return;
    }
    const a11y::CheckOptions options = a11y::run_options(app.checker, doc->summary().page_count());
    app.accessibility_check = start_check_run(tab->doc_id, snapshot->tree, options, after);
    app.job_repaint->request_repaint_after(kProgressNoticeDelay);
}

// Shows "Checking accessibility…" once a check has run for a moment.
void show_check_notice(App& app) {
    AccessibilityCheckRun& run = *app.accessibility_check;
    if (run.notice_shown || std::chrono::steady_clock::now() - run.started < kProgressNoticeDelay) return;
    run.notice_shown = true;
    app.show_toast("Checking accessibility\u2026");
}

void save_report_of(App& app, const engine::OpenDocument& doc, const a11y::AccessibilityReport& report) {
    const engine::Today today = app.engine.now();
    const std::string page =
        zantorel::a11y::accessibility_report_html(report, doc.name(), a11y::report_date(today.year, today.month, today.day),
                                                  i18n::current_language().code(), a11y::translate);
    std::vector<NamedFile> files{{a11y::report_file_name(doc.name()), base::SharedBytes::copy_of(std::string_view(page))}};
    save_files_to_folder(app, std::move(files), std::string(i18n::tr("Save the accessibility report")));
}

void fix_rule(App& app, AccessibilityCheck rule) {
    if (rule == AccessibilityCheck::PrimaryLanguage) return open_properties(app, settings::PropertiesPage::Advanced);
    const engine::OpenDocument* doc = active_document_of(app);
    if (!doc) return;
    auto fix = doc->accessibility_fix(a11y::fix_name(rule), std::nullopt);
    if (!fix) return app.show_toast_text(std::move(fix.error()));
    const engine::DocId id = active_tab_of(app)->doc_id;
    start_edit_settled(app, id, std::move(*fix), [rule](App& a, bool accepted) {
        if (!accepted) return;
        run_accessibility_check(a);
        if (rule == AccessibilityCheck::Title) open_properties(a, settings::PropertiesPage::Description);
    });
}

// The preview's texture goes with the figure it showed.
void drop_alt_text_preview(App& app) {
    if (app.alt_text_preview && app.context)
        if (TextureHost* host = app.context->texture_host())
            host->destroy(reinterpret_cast<ToolkitTexture>(static_cast<std::uintptr_t>(app.alt_text_preview->picture.texture)));
    app.alt_text_preview.reset();
}

// The page tile of the shown figure at the screen's scale; none without a page and a
// rectangle or for a page past the document's.
std::optional<render::RasterRequest> figure_request(const engine::OpenDocument& doc, const a11y::FigureInfo& figure,
                                                    float pixels_per_point) {
    if (!figure.page_index || !figure.bounds || *figure.page_index >= doc.summary().page_count()) return std::nullopt;
    const auto a = doc.pdf_to_display_point(*figure.page_index, {figure.bounds->x0, figure.bounds->y0});
    const auto b = doc.pdf_to_display_point(*figure.page_index, {figure.bounds->x1, figure.bounds->y1});
    if (!a || !b) return std::nullopt;
    const a11y::PreviewTile tile =
        a11y::preview_tile(geom::Rect::from_corners(a->x, a->y, b->x, b->y), pixels_per_point);
    render::RasterRequest request;
    request.page = *figure.page_index;
    request.scale = static_cast<float>(tile.scale);
    request.tile = render::Tile{tile.left, tile.top, tile.width, tile.height};
    return request;
}

// The index a drawing takes when the dialog opens again while it is on its way: it
// belongs to no figure of the new opening, whose document may be another.
constexpr std::size_t kNoFigure = std::numeric_limits<std::size_t>::max();

// Whether the document is as the dialog listed its figures.
bool listed_revision(const App& app, const engine::OpenDocument& doc) { return doc.revision() == app.alt_text.revision; }

// Takes a finished drawing as the preview when it is of the figure shown, at the
// revision the dialog lists (a drawing of an earlier opening, another figure or an older
// revision is dropped), or starts one when the shown figure has none and its drawing
// did not fail already.
void update_alt_text_preview(App& app, Context& ctx) {
    a11y::AltTextDialogState& s = app.alt_text;
    const engine::OpenDocument* doc = s.document ? app.engine.document(*s.document) : nullptr;
    const bool listed = doc && listed_revision(app, *doc) && !s.figures.empty();
    const std::size_t index = listed ? std::min(s.index, s.figures.size() - 1) : kNoFigure;
    if (app.alt_text_render && figure_preview_done(*app.alt_text_render)) {
        FigurePreviewRun run = std::move(*app.alt_text_render);
        app.alt_text_render.reset();
        std::optional<FigurePicture> picture = run.picture.get();
        const bool shown = listed && run.index == index && run.revision == s.revision;
        TextureHost* host = ctx.texture_host();
        std::optional<ToolkitTexture> texture;
        if (picture && host && shown)
            texture = host->create_rgba(static_cast<int>(picture->width), static_cast<int>(picture->height), picture->rgba);
        if (texture) {
            drop_alt_text_preview(app);
            app.alt_text_preview = App::AltTextPicture{
                run.index, {reinterpret_cast<std::uintptr_t>(*texture), static_cast<float>(picture->width),
                            static_cast<float>(picture->height)}};
        } else if (shown) {
            app.alt_text_preview_failed = std::make_pair(run.index, run.revision);
        }
    }
    // A drawing on its way asks for the frames that will take it.
    if (app.alt_text_render) ctx.request_repaint_after(std::chrono::milliseconds(30));
    if (!listed || app.alt_text_render) return;
    if (app.alt_text_preview && app.alt_text_preview->index == index) return;
    if (app.alt_text_preview_failed == std::make_pair(index, doc->revision())) return;
    const std::optional<render::RasterRequest> request = figure_request(*doc, s.figures[index], ctx.pixels_per_point());
    if (!request) return;
    app.alt_text_render = start_figure_preview(index, doc->revision(), doc->render_bytes(), doc->render_params(), *request);
    ctx.request_repaint_after(std::chrono::milliseconds(30));
}

}  // namespace

void check_for_accessibility(App& app) {
    if (!active_document_of(app)) return;
    if (app.checker.show_options_at_start)
        show_dialog(app, "a11y.check", settings::Dialog::AccessibilityOptions);
    else
        run_accessibility_check(app);
}

void run_accessibility_check(App& app) {
    start_check(app, app.checker.create_report ? AfterCheck::SummaryAndCreatedReport : AfterCheck::Summary);
}

void start_checking(App& app) {
    if (const canvas::DocumentTab* tab = active_tab_of(app)) a11y::lift_skips(app.checker, tab->doc_id);
    run_accessibility_check(app);
}

void take_accessibility_check(App& app) {
    if (!app.accessibility_check) return;
    if (!check_run_done(*app.accessibility_check)) return show_check_notice(app);
    AccessibilityCheckRun run = std::move(*app.accessibility_check);
    app.accessibility_check.reset();
    std::optional<a11y::AccessibilityReport> report = run.report.get();
    const engine::OpenDocument* doc = app.engine.document(run.doc);
    if (!doc) return;
    if (!report) return app.show_toast("This document can't be checked: it couldn't be read for editing");
    a11y::take_report(app.checker, run.doc, run.options, std::move(*report));
    set_side_panel(app, RightPanel::Accessibility);
    app.show_toast_text(a11y::run_summary(app.checker.current->report));
    app.toast_start = 0;
    if (run.after != AfterCheck::Summary) save_report_of(app, *doc, app.checker.current->report);
}

void save_accessibility_report(App& app) {
    const canvas::DocumentTab* tab = active_tab_of(app);
    if (!tab) return;
    const engine::OpenDocument* doc = app.engine.document(tab->doc_id);
    if (!doc) return;
    if (!app.checker.current || app.checker.current->doc != tab->doc_id) return start_check(app, AfterCheck::SaveReport);
    save_report_of(app, *doc, app.checker.current->report);
}

void reveal_region(App& app, std::size_t tab, std::uint64_t page, std::optional<geom::Rect> rect) {
    if (tab >= app.tabs.size()) return;
    canvas::DocumentTab& shown = app.tabs[tab];
    shown.go_to_page(page);
    if (rect)
        shown.flash_highlight = canvas::FlashHighlight{
            {static_cast<float>(rect->x0), static_cast<float>(rect->y0), static_cast<float>(rect->x1),
             static_cast<float>(rect->y1)},
            static_cast<std::size_t>(page), 0};
}

void handle_panel_action(App& app, std::size_t tab, const a11y::PanelAction& action) {
    std::visit(
        [&](const auto& wish) {
            using T = std::decay_t<decltype(wish)>;
            if constexpr (std::is_same_v<T, a11y::CheckAgain>) {
                run_accessibility_check(app);
            } else if constexpr (std::is_same_v<T, a11y::ShowReport>) {
                save_accessibility_report(app);
            } else if constexpr (std::is_same_v<T, a11y::OpenCheckerOptions>) {
                show_dialog(app, "a11y.check", settings::Dialog::AccessibilityOptions);
            } else if constexpr (std::is_same_v<T, a11y::Reveal>) {
                reveal_region(app, tab, wish.page, wish.rect);
            } else if constexpr (std::is_same_v<T, a11y::SkipRule>) {
                a11y::skip_rule(app.checker, wish.rule);
            } else if constexpr (std::is_same_v<T, a11y::FixRule>) {
                if (app.active_tab && tab < app.tabs.size()) fix_rule(app, wish.rule);
            } else {
                if (app.active_tab && tab < app.tabs.size()) select_tag_from_checker(app, tab, wish);
            }
        },
        action);
}

void draw_accessibility_page(App& app, Context& ctx, const ThemePalette& palette) {
    canvas::DocumentTab* tab = active_tab_of(app);
    if (!tab) return;
    const std::optional<a11y::PanelAction> action =
        a11y::accessibility_results_ui(ctx, palette, app.checker, tab->doc_id);
    if (action) handle_panel_action(app, *app.active_tab, *action);
}

bool draws_accessibility_dialog(settings::Dialog kind) {
    return kind == settings::Dialog::AccessibilityOptions || kind == settings::Dialog::AltText;
}

void draw_accessibility_dialog_card(App& app, Context& ctx, const DialogRef& open) {
    DialogRequests requests(open);
    const engine::OpenDocument* doc = active_document_of(app);
    const std::uint64_t pages = doc ? doc->summary().page_count() : 1;
    bool save = false, start = false, cancel = false;
    const ModalResponse response = show_themed_modal(ctx, "dialog", [&](WidgetId) {
        const DialogStyle style = apply_dialog_style(ctx);
        if (open.kind == settings::Dialog::AccessibilityOptions) {
            const a11y::OptionsAnswer answer = a11y::accessibility_options_ui(ctx, app.checker, pages);
            start = answer.start;
            cancel = answer.cancel;
        } else {
            update_alt_text_preview(app, ctx);
            const a11y::AltTextAnswer answer = a11y::alt_text_dialog_ui(ctx, app.alt_text, alt_text_preview(app));
            save = answer.save;
            cancel = answer.cancel;
        }
    });
    store_card_rect(ctx, response);
    requests.dismissed = prompt_dismissed(ctx, response, "dialog");
    requests.accessibility_check = start;
    requests.alt_text = save;
    requests.close = start || save || cancel;
    app.dialog_requests = std::move(requests);
}

void open_alt_text_dialog(App& app) {
    const canvas::DocumentTab* tab = active_tab_of(app);
    const engine::OpenDocument* doc = tab ? app.engine.document(tab->doc_id) : nullptr;
    if (!doc) return;
    // The figures are listed on a job (each page's content read once); the dialog shows
    // once the list is in, for the document as it was asked.
    using Figures = std::vector<a11y::FigureInfo>;
    const engine::DocId id = tab->doc_id;
    const std::uint64_t revision = doc->revision();
    auto started = start_value_job<Figures>(
        app, id, std::string(i18n::tr("Add alternate text\u2026")), false,
        [reading = engine::figures_reading(*doc)](engine::JobControl&) { return reading(); },
        [id, revision](App& a, engine::JobResult, Figures figures) {
            if (a.document_revision(id) != revision || a.active_document() != id) return;
            a.alt_text = a11y::alt_text_state(id, revision, std::move(figures));
            drop_alt_text_preview(a);
            a.alt_text_preview_failed.reset();
            if (a.alt_text_render) a.alt_text_render->index = kNoFigure;
            show_dialog(a, "a11y.alt_text", settings::Dialog::AltText);
        },
        [](App& a, engine::JobResult, const engine::EngineError& error) { a.show_toast_text(error.message()); });
    if (!started) app.show_toast_text(started.error().message());
}

std::optional<a11y::AltTextPreview> alt_text_preview(const App& app) {
    const auto& made = app.alt_text_preview;
    const a11y::AltTextDialogState& s = app.alt_text;
    const engine::OpenDocument* doc = s.document ? app.engine.document(*s.document) : nullptr;
    if (!made || !doc || !listed_revision(app, *doc) || made->index != s.index) return std::nullopt;
    return made->picture;
}

void save_alt_texts(App& app) {
    a11y::AltTextDialogState state = std::exchange(app.alt_text, {});
    drop_alt_text_preview(app);
    if (!state.document) return;
    if (std::optional<engine::Edit> edit = a11y::alt_text_edits(state)) start_edit_on(app, *state.document, std::move(*edit));
}

}  // namespace zantorel::gui::app
