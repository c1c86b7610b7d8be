// The rows of converting and checking: exporting to images, text and office formats,
// optimising, accessibility, text recognition, PDF/A, comparing and the action wizard.
#include "rows.hpp"
#include "zantorel/gui/app/documents/batch_actions.hpp"
#include "zantorel/gui/app/documents/optimizing.hpp"
#include "zantorel/gui/app/documents/exporting.hpp"
#include "zantorel/gui/app/edits/camera_photos.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/hosts/accessibility.hpp"
#include "zantorel/gui/app/hosts/pdfa.hpp"
#include "zantorel/gui/app/hosts/workspace.hpp"

namespace zantorel::gui::app {

namespace {

using settings::Dialog;
using R = const CommandRun&;
namespace edits = engine::edits;

void autotag(App& app) {
    start_edit(app, edits::AutoTag{}, [](App& a) { set_side_panel(a, RightPanel::Tags); });
}

}  // namespace

void add_convert_rows(CommandRows& rows) {
    rows.insert(rows.end(), {
        {"export.image", [](App& a, R r) { open_dialog(a, r, Dialog::Export, settings::ExportKind::Image); }},
        {"export.text", [](App& a, R r) { open_dialog(a, r, Dialog::Export, settings::ExportKind::Text); }},
        {"export.all_images", [](App& a, R r) { open_dialog(a, r, Dialog::Export, settings::ExportKind::AllImages); }},
        {"export.docx", [](App& a, R) { export_office_document(a, engine::ExportFormat::Docx); }},
        {"export.pptx", [](App& a, R) { export_office_document(a, engine::ExportFormat::Pptx); }},
        {"export.html", [](App& a, R) { export_office_document(a, engine::ExportFormat::Html); }},
        {"export.rtf", [](App& a, R) { export_office_document(a, engine::ExportFormat::Rtf); }},
        {"optimize.reduce", [](App& a, R) { reduce_file_size(a); }},
        {"optimize.advanced", [](App& a, R r) { open_dialog(a, r, Dialog::Optimize); }},
        {"optimize.audit",
         [](App& a, R r) {
             open_dialog(a, r, Dialog::Optimize);
             audit_space_usage(a);
         }},
        {"a11y.check", [](App& a, R) { check_for_accessibility(a); }},
        {"a11y.report", [](App& a, R) { save_accessibility_report(a); }},
        {"a11y.autotag", [](App& a, R) { autotag(a); }},
        {"a11y.alt_text", [](App& a, R) { open_alt_text_dialog(a); }},
        {"a11y.tags", [](App& a, R) { set_side_panel(a, RightPanel::Tags); }},
        {"a11y.reading_options", [](App& a, R r) { open_dialog(a, r, Dialog::Properties, settings::PropertiesPage::Advanced); }},
        {"ocr.recognize", [](App& a, R r) { open_dialog(a, r, Dialog::RecognizeText); }},
        {"ocr.recognize_batch", [](App& a, R) { pick_for(a, pickers::PickPurpose::RecognizeFiles); }},
        {"ocr.enhance_camera",
         [](App& a, R) {
             // The corners start at the default places on the current page; the paper's
             // edges found on a job take their place unless a corner was moved by then.
             if (a.active_tab && *a.active_tab < a.tabs.size()) {
                 a.tabs[*a.active_tab].camera_capture.reset();
                 a.tabs[*a.active_tab].camera_result.reset();
             }
             choose_tool_with_hint(a, CanvasTool::Kind::EnhanceCamera,
                                   "Drag the corners onto the document's edges, then choose Enhance page.");
             propose_camera_corners(a);
         }},
        {"standards.pdfa", [](App& a, R) { open_pdfa_dialog(a); }},
        {"doc.compare", [](App& a, R r) { open_dialog(a, r, Dialog::CompareFiles); }},
        {"actions.wizard", [](App& a, R r) { open_dialog(a, r, Dialog::ActionWizard); }},
        {"actions.distribution",
         [](App& a, R r) {
             preselect_action(a, "Prepare for Distribution");
             open_dialog(a, r, Dialog::ActionWizard);
         }},
        {"actions.optimize_scans",
         [](App& a, R r) {
             preselect_action(a, "Optimize Scanned Documents");
             open_dialog(a, r, Dialog::ActionWizard);
         }},
    });
}

}  // namespace zantorel::gui::app
