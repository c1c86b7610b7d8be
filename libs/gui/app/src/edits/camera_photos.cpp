#include "zantorel/gui/app/edits/camera_photos.hpp"

#include <cmath>

#include "zantorel/engine/ocr.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/jobs/camera_work.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::app {

namespace {

constexpr std::uint8_t kFirstMode = 1, kFirstStrength = 50;
constexpr std::string_view kRotateLabel = "Rotate page";

canvas::DocumentTab* active_document_tab(App& app) {
    if (!app.active_tab || *app.active_tab >= app.tabs.size()) return nullptr;
    return &app.tabs[*app.active_tab];
}

std::optional<render::PageGeometry> geometry_of(const App& app, engine::DocId id, std::uint64_t page) {
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc || page >= doc->summary().pages.size()) return std::nullopt;
    return engine::page_geometry(doc->summary().pages[page], page);
}

void show_enhance_failure(App& app, const engine::EngineError& error) {
    app.show_toast_fmt("{label} failed: {e}",
                       {{"label", i18n::tr_label(engine::kEnhanceCameraLabel)}, {"e", error.message()}});
}

// Whether the corners are still the default ones placed on a page of that size.
bool placed_by_default(const canvas::CameraCorners& corners, const render::PageGeometry& geometry) {
    const canvas::CameraCorners defaults = canvas::default_camera_corners(geometry.size[0], geometry.size[1]);
    for (std::size_t i = 0; i < 4; ++i)
        if (std::fabs(corners[i].x - defaults[i].x) > 0.01f || std::fabs(corners[i].y - defaults[i].y) > 0.01f)
            return false;
    return true;
}

// The bar's own steps taken back again (after a failed remake): forward once per undone step.
void redo_steps(App& app, engine::DocId id, std::uint64_t steps) {
    for (std::uint64_t i = 0; i < steps; ++i)
        if (!app.engine.redo(id)) break;
    refresh_tab_pages(app, id);
}

void reset_chosen_treatment(App& app, engine::DocId id) {
    const std::optional<std::size_t> index = tab_of(app, id);
    if (!index || !app.tabs[*index].camera_result) return;
    canvas::CameraResult& result = *app.tabs[*index].camera_result;
    result.chosen_mode = result.applied_mode;
    result.chosen_strength = result.applied_strength;
}

// A remake that did not come about: the undone steps back, the applied treatment shown.
void abandon_remake(App& app, const EnhanceRequest& request) {
    if (request.undone) redo_steps(app, request.doc, request.undone);
    reset_chosen_treatment(app, request.doc);
}

// The bar's controls wait while an enhancement of the tab's photo runs.
void mark_enhancing(App& app, engine::DocId id, bool running) {
    const std::optional<std::size_t> index = tab_of(app, id);
    if (!index) return;
    canvas::DocumentTab& tab = app.tabs[*index];
    if (tab.camera_capture) tab.camera_capture->enhancing = running;
    if (tab.camera_result) tab.camera_result->remaking = running;
}

bool start_enhancement(App& app, const EnhanceRequest& request) {
    if (app.camera_work.enhance.running()) return false;
    auto page = engine::camera_page(app.engine, request.doc, request.page, true);
    if (!page) {
        show_enhance_failure(app, page.error());
        return false;
    }
    const engine::CleanupMode mode = engine::cleanup_mode(request.mode).value_or(engine::CleanupMode::Colour);
    const bool started = app.camera_work.enhance.start(
        "zantorel-camera",
        [request, page = std::move(*page), mode] {
            return EnhanceOutcome{request, engine::enhance_camera_page(page, request.corners, mode, request.strength)};
        },
        app.job_repaint);
    if (started) mark_enhancing(app, request.doc, true);
    return started;
}

// The first enhancement is in: the tab keeps its record instead of the framed corners.
void record_first_result(App& app, const EnhanceRequest& request) {
    const std::optional<std::size_t> index = tab_of(app, request.doc);
    const engine::OpenDocument* doc = app.engine.document(request.doc);
    if (!index || !doc) return;
    canvas::DocumentTab& tab = app.tabs[*index];
    tab.camera_capture.reset();
    canvas::CameraResult result;
    result.corners = request.corners;
    result.page = request.page;
    result.rotation = 0;
    result.steps = 1;
    result.chosen_mode = result.applied_mode = kFirstMode;
    result.chosen_strength = result.applied_strength = kFirstStrength;
    result.revision = doc->revision();
    tab.camera_result = result;
}

// A remake is in: the photo is turned as it was, and the record follows.
void record_remade_result(App& app, const EnhanceRequest& request) {
    const std::int64_t turn = ((request.rotation % 360) + 360) % 360;
    std::optional<engine::EngineError> failed;
    if (turn != 0) {
        auto rotated = app.engine.apply_edit(request.doc, engine::edits::RotatePages{{request.page}, turn});
        if (!rotated) failed = rotated.error();
        refresh_tab_pages(app, request.doc);
    }
    const std::optional<std::size_t> index = tab_of(app, request.doc);
    const engine::OpenDocument* doc = app.engine.document(request.doc);
    if (!index || !doc || !app.tabs[*index].camera_result) return;
    canvas::CameraResult& result = *app.tabs[*index].camera_result;
    if (failed) {
        // The new picture stays; only the turn is missing.
        result.steps = 1;
        result.rotation = 0;
        result.applied_mode = result.chosen_mode;
        result.applied_strength = result.chosen_strength;
        result.revision = doc->revision();
        app.show_toast_fmt("{label} failed: {e}", {{"label", i18n::tr_label(kRotateLabel)}, {"e", failed->message()}});
        return;
    }
    result.steps = turn != 0 ? 2 : 1;
    result.rotation = turn;
    result.applied_mode = result.chosen_mode;
    result.applied_strength = result.chosen_strength;
    result.revision = doc->revision();
}

void put_in_place(App& app, EnhanceOutcome outcome) {
    const EnhanceRequest& request = outcome.request;
    mark_enhancing(app, request.doc, false);
    const std::optional<std::size_t> index = tab_of(app, request.doc);
    const engine::OpenDocument* doc = app.engine.document(request.doc);
    if (!index || !doc) return;
    // A first enhancement whose bar was closed meanwhile is not wanted any more.
    if (!request.redo && !app.tabs[*index].camera_capture) return;
    if (!outcome.result) {
        show_enhance_failure(app, outcome.result.error());
        if (request.redo) abandon_remake(app, request);
        return;
    }
    if (doc->revision() != outcome.result->revision) {
        show_enhance_failure(app, engine::EngineError::message_text(std::string(engine::kDocumentChangedDuringEnhance)));
        if (request.redo) reset_chosen_treatment(app, request.doc);
        return;
    }
    // The controls keep waiting until the new page is read in.
    mark_enhancing(app, request.doc, true);
    const bool started = start_edit_settled(app, request.doc, engine::enhanced_page_edit(*outcome.result),
                                            [request](App& a, bool accepted) {
                                                mark_enhancing(a, request.doc, false);
                                                if (!accepted) {
                                                    if (request.redo) abandon_remake(a, request);
                                                    return;
                                                }
                                                if (request.redo) record_remade_result(a, request);
                                                else record_first_result(a, request);
                                            });
    if (started) return;
    // Refused at once (the refusal is shown): the bar's steps come back.
    mark_enhancing(app, request.doc, false);
    if (request.redo) abandon_remake(app, request);
}

void take_proposed_corners(App& app, const ProposedCorners& proposed) {
    if (!proposed.corners || app.canvas_tool.kind != CanvasTool::Kind::EnhanceCamera) return;
    const std::optional<std::size_t> index = tab_of(app, proposed.doc);
    const std::optional<render::PageGeometry> geometry = geometry_of(app, proposed.doc, proposed.page);
    if (!index || !geometry) return;
    canvas::DocumentTab& tab = app.tabs[*index];
    if (tab.camera_result) return;
    std::optional<canvas::CameraCapture>& capture = tab.camera_capture;
    if (capture && (capture->page != proposed.page || capture->dragging == canvas::CameraDrag::Dragging ||
                    !placed_by_default(capture->corners, *geometry)))
        return;
    canvas::CameraCapture found;
    found.page = proposed.page;
    found.corners = camera_corners_from_page(*proposed.corners, *geometry);
    capture = found;
}

}  // namespace

engine::PdfCorners camera_corners_to_page(const canvas::CameraCorners& corners, const render::PageGeometry& geometry) {
    engine::PdfCorners out;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto [x, y] = geometry.view_to_pdf(corners[i].x, corners[i].y);
        out[i] = {double(x), double(y)};
    }
    return out;
}

canvas::CameraCorners camera_corners_from_page(const engine::PdfCorners& corners, const render::PageGeometry& geometry) {
    canvas::CameraCorners out;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto [x, y] = geometry.pdf_to_view(static_cast<float>(corners[i].first), static_cast<float>(corners[i].second));
        out[i] = {x, y};
    }
    return out;
}

void propose_camera_corners(App& app) {
    canvas::DocumentTab* tab = active_document_tab(app);
    if (!tab || app.camera_work.corners.running()) return;
    auto page = engine::camera_page(app.engine, tab->doc_id, tab->current_page, false);
    if (!page) return;
    app.camera_work.corners.start(
        "zantorel-camera-corners",
        [page = std::move(*page)] { return ProposedCorners{page.doc, page.page, engine::find_page_corners(page)}; },
        app.job_repaint);
}

void enhance_framed_photo(App& app) {
    canvas::DocumentTab* tab = active_document_tab(app);
    if (!tab || !tab->camera_capture) return;
    const std::optional<render::PageGeometry> geometry = geometry_of(app, tab->doc_id, tab->camera_capture->page);
    if (!geometry) return;
    EnhanceRequest request;
    request.doc = tab->doc_id;
    request.page = tab->camera_capture->page;
    request.corners = camera_corners_to_page(tab->camera_capture->corners, *geometry);
    request.mode = kFirstMode;
    request.strength = kFirstStrength;
    start_enhancement(app, request);
}

void rotate_enhanced_photo(App& app, bool clockwise) {
    canvas::DocumentTab* tab = active_document_tab(app);
    if (!tab || !tab->camera_result || app.camera_work.enhance.running()) return;
    const std::int64_t angle = clockwise ? 90 : -90;
    const engine::DocId id = tab->doc_id;
    start_edit_settled(app, id, engine::edits::RotatePages{{tab->camera_result->page}, angle},
                       [id, angle](App& a, bool accepted) {
                           const std::optional<std::size_t> index = tab_of(a, id);
                           const engine::OpenDocument* doc = a.engine.document(id);
                           if (!accepted || !index || !doc || !a.tabs[*index].camera_result) return;
                           canvas::CameraResult& result = *a.tabs[*index].camera_result;
                           result.rotation += angle;
                           result.steps += 1;
                           result.revision = doc->revision();
                       });
}

void redo_enhanced_photo(App& app) {
    canvas::DocumentTab* tab = active_document_tab(app);
    if (!tab || !tab->camera_result) return;
    const engine::DocId id = tab->doc_id;
    const canvas::CameraResult result = *tab->camera_result;
    // The bar's steps are known by their undo labels (a save in between reads the document
    // again but leaves its history): a step of anything else on top stops the walk below.
    if (!app.engine.document(id) || app.camera_work.enhance.running()) {
        reset_chosen_treatment(app, id);
        return;
    }
    EnhanceRequest request;
    request.doc = id;
    request.page = result.page;
    request.corners = result.corners;
    request.mode = result.chosen_mode;
    request.strength = result.chosen_strength;
    request.redo = true;
    request.rotation = result.rotation;
    for (std::uint64_t i = 0; i < result.steps; ++i) {
        const engine::OpenDocument* now = app.engine.document(id);
        const std::string_view wanted = i + 1 == result.steps ? engine::kEnhanceCameraLabel : kRotateLabel;
        if (!now || now->last_undo_label() != std::optional(wanted) || !app.engine.undo(id)) break;
        ++request.undone;
    }
    if (request.undone < result.steps) {
        abandon_remake(app, request);
        return;
    }
    refresh_tab_pages(app, id);
    if (!start_enhancement(app, request)) abandon_remake(app, request);
}

void take_camera_work(App& app) {
    if (std::optional<ProposedCorners> proposed = app.camera_work.corners.take()) take_proposed_corners(app, *proposed);
    if (std::optional<EnhanceOutcome> outcome = app.camera_work.enhance.take()) put_in_place(app, std::move(*outcome));
}

}  // namespace zantorel::gui::app
