// The rows of the File group: opening, recent files and pinned folders, saving, closing,
// reverting, document properties, printing, and making new PDFs.
#include "rows.hpp"
#include "zantorel/gui/app/documents/closing.hpp"
#include "zantorel/gui/app/documents/creating.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/hosts/folders_bookmarks.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/app/documents/new_documents.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/documents/printing.hpp"

namespace zantorel::gui::app {

namespace {

using settings::Dialog;
using R = const CommandRun&;

}  // namespace

void add_file_rows(CommandRows& rows) {
    rows.insert(rows.end(), {
        {"file.open", [](App& a, R) { show_open_dialog(a); }},
        {"file.open_recent",
         [](App& a, R) { a.recent.empty() ? a.show_toast("No recent files") : focus_or_open_file(a, a.recent.front().path); }},
        {"file.clear_recent", [](App& a, R) { a.recent.empty() ? a.show_toast("No recent files") : a.recent.clear(); }},
        {"file.pin_folder", [](App& a, R) { choose_folder_to_pin(a); }},
        {"file.save", [](App& a, R) { a.active_tab && save_tab(a, *a.active_tab, false); }},
        {"file.save_as", [](App& a, R) { a.active_tab && save_tab(a, *a.active_tab, true); }},
        {"file.close", [](App& a, R) { if (a.active_tab) request_close_tab(a, *a.active_tab); }},
        {"file.close_all", [](App& a, R) { close_all_tabs(a); }},
        {"file.revert", [](App& a, R r) { open_dialog(a, r, Dialog::Revert); }},
        {"file.properties", [](App& a, R r) { open_dialog(a, r, Dialog::Properties, settings::PropertiesPage::Description); }},
        {"print.dialog", [](App& a, R) { open_print_dialog(a); }},
        {"create.blank", [](App& a, R) { create_blank_document(a); }},
        {"create.file", [](App& a, R) { show_open_dialog(a); }},
        {"create.multiple", [](App& a, R) { pick_for(a, pickers::PickPurpose::CreateOne); }},
        {"create.multiple_separate", [](App& a, R) { pick_for(a, pickers::PickPurpose::CreateSeparate); }},
        {"create.images", [](App& a, R) { choose_images_for_pdf(a); }},
        {"create.clipboard", [](App& a, R) { create_pdf_from_clipboard(a, system_clipboard()); }},
    });
}

}  // namespace zantorel::gui::app
