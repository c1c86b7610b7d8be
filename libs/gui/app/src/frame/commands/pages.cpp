// The rows of the Pages group: combining, organising, rotating, deleting, duplicating
// and inserting pages, replacing, extracting and splitting, page boxes and cropping,
// page numbers, the page clipboard and bookmarks.
#include <algorithm>
#include <cmath>

#include "rows.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/edits/history.hpp"
#include "zantorel/gui/app/hosts/folders_bookmarks.hpp"
#include "zantorel/gui/app/documents/combining.hpp"
#include "zantorel/gui/app/documents/results.hpp"
#include "zantorel/gui/app/hosts/tool_dialog_host.hpp"

namespace zantorel::gui::app {

namespace {

using settings::Dialog;
using R = const CommandRun&;
namespace edits = engine::edits;

void insert_blank_page(App& app, const CommandRun& run) {
    const engine::OpenDocument* doc = active_document(app);
    if (!doc || run.pages.empty()) return;
    const std::size_t last = run.pages.back();
    const auto& pages = doc->summary().pages;
    if (last >= pages.size()) return;
    const auto& box = pages[last].box;
    const double width = std::max(1.0, std::abs(box.x1 - box.x0));
    const double height = std::max(1.0, std::abs(box.y1 - box.y0));
    start_edit(app, edits::InsertBlankPage{last + 1, width, height});
}

void start_combining(App& app) { show_combine_view(app); }

}  // namespace

void add_pages_rows(CommandRows& rows) {
    rows.insert(rows.end(), {
        {"page.combine", [](App& a, R) { start_combining(a); }},
        {"page.organize",
         [](App& a, R) {
             if (canvas::DocumentTab* tab = active_tab(a)) tab->organize = !tab->organize;
         }},
        {"page.rotate", [](App& a, R r) { apply_to_pages(a, r, edits::RotatePages{page_list(r), 90}); }},
        {"page.rotate_ccw", [](App& a, R r) { apply_to_pages(a, r, edits::RotatePages{page_list(r), -90}); }},
        {"page.delete", [](App& a, R r) { apply_to_pages(a, r, edits::DeletePages{page_list(r)}); }},
        {"page.duplicate", [](App& a, R r) { apply_to_pages(a, r, edits::DuplicatePages{page_list(r)}); }},
        {"page.insert_blank", [](App& a, R r) { insert_blank_page(a, r); }},
        {"page.insert", [](App& a, R) { pick_for_document(a, pickers::PickPurpose::InsertFiles); }},
        {"page.replace",
         [](App& a, R r) {
             // The file is asked for only when the dialog that takes it is drawn.
             if (!a.drawn_dialogs.test(static_cast<std::size_t>(Dialog::ReplacePages)))
                 return show_not_available(a, r.command);
             pick_for_document(a, pickers::PickPurpose::ReplacementPdf);
         }},
        {"page.extract", [](App& a, R) { open_extract_dialog(a); }},
        {"page.split", [](App& a, R r) { open_dialog(a, r, Dialog::Split); }},
        {"page.rotate_dialog",
         [](App& a, R r) {
             if (!a.active_tab) return;
             open_dialog(a, r, Dialog::RotatePages);
             if (a.dialog == Dialog::RotatePages) open_rotate_pages(a);
         }},
        {"page.boxes",
         [](App& a, R r) {
             pagetools::open_page_boxes(a.page_boxes, false);
             open_dialog(a, r, Dialog::PageBoxes);
         }},
        {"page.crop",
         [](App& a, R) {
             choose_tool_with_hint(a, CanvasTool::Kind::Crop,
                                   "Drag a rectangle on a page to crop it; double-click a page for Set Page Boxes");
         }},
        {"page.number",
         [](App& a, R r) {
             open_dialog(a, r, Dialog::NumberPages);
             if (a.dialog == Dialog::NumberPages) open_number_pages(a);
         }},
        {"page.copy", [](App& a, R) { copy_or_cut_pages(a, false); }},
        {"page.cut", [](App& a, R) { copy_or_cut_pages(a, true); }},
        {"page.paste", [](App& a, R) { paste_pages(a); }},
        {"bookmark.add", [](App& a, R) { add_bookmark(a); }},
        {"bookmark.from_structure", [](App& a, R) { bookmarks_from_structure(a); }},
    });
}

}  // namespace zantorel::gui::app
