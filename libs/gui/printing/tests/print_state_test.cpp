// The print dialog's record: what an opening refreshes and keeps, the printers and
// their items, the options and job it makes, the renders its preview asks for, the
// cached plan, the preview's geometry and texts, driver options and the offered name.
#include <gtest/gtest.h>

#include "zantorel/gui/printing/print_state.hpp"

namespace zantorel::gui::printing {
namespace {

std::vector<content::Size> letters(std::size_t n) { return std::vector<content::Size>(n, content::Size{612, 792}); }

TEST(PrintOpeningTest, RefreshesTheDocumentsPartsAndKeepsTheChoices) {
    PrintDialogState state;
    refresh_for_opening(state, {}, false, {{}, 0, Unit::Inches});
    EXPECT_FALSE(state.printer) << "no printers: Save as PDF";

    state.custom_scale = 150;
    state.pages_per_sheet = 9;
    state.tile_scale = 400;
    state.overlap = 36;
    state.pages = PagesChoice::Range;
    state.sheet = 3;
    state.printer_picked = true;
    refresh_for_opening(state, {{"A"}, {"B", true}}, false, {{4, 2, 4}, 7, Unit::Millimetres});
    EXPECT_EQ(state.printer, "B") << "the default printer";
    EXPECT_EQ(state.selected_pages, (std::vector<std::uint64_t>{2, 4}));
    EXPECT_EQ(state.pages, PagesChoice::Selected);
    EXPECT_EQ(state.current_page, 7u);
    EXPECT_EQ(state.units, Unit::Millimetres);
    EXPECT_EQ(state.sheet, 0u);
    EXPECT_FALSE(state.printer_picked);
    EXPECT_EQ(state.custom_scale, 150);
    EXPECT_EQ(state.pages_per_sheet, 9u);
    EXPECT_EQ(state.tile_scale, 400);
    EXPECT_EQ(state.overlap, 36);

    // Without a selection an earlier Selected becomes All; Current page and Range stay.
    refresh_for_opening(state, {{"A"}, {"C"}}, false, {{}, 0, Unit::Inches});
    EXPECT_EQ(state.pages, PagesChoice::All);
    EXPECT_EQ(state.printer, "A") << "no default: the first";
    state.pages = PagesChoice::CurrentPage;
    refresh_for_opening(state, {}, false, {{}, 0, Unit::Inches});
    EXPECT_EQ(state.pages, PagesChoice::CurrentPage);
}

TEST(PrintOpeningTest, DiscoveredPrintersReplaceTheListUnlessOneWasPicked) {
    PrintDialogState state;
    refresh_for_opening(state, {{"Old", true}}, true, {});
    take_discovered_printers(state, std::vector<PrinterInfo>{{"Laser"}, {"Office", true}});
    EXPECT_FALSE(state.printers_loading);
    EXPECT_EQ(state.printer, "Office");

    refresh_for_opening(state, state.printers, true, {});
    state.printer = "Laser";
    note_printer_change(state, "Office");
    EXPECT_TRUE(state.printer_picked);
    take_discovered_printers(state, std::vector<PrinterInfo>{{"Office", true}, {"Laser"}, {"New"}});
    EXPECT_EQ(state.printer, "Laser") << "the user's pick stays";
    EXPECT_EQ(state.printers.size(), 3u);

    // A discovery that ended without a list: the list stays, the note goes.
    refresh_for_opening(state, state.printers, true, {});
    take_discovered_printers(state, std::nullopt);
    EXPECT_FALSE(state.printers_loading);
    EXPECT_EQ(state.printers.size(), 3u);
    EXPECT_EQ(state.printer, "Office");
}

TEST(PrinterRowsTest, ItemsShownTextAndNotes) {
    PrintDialogState state;
    state.printers_loading = true;
    state.printers = {{"Laser"}, {"Office", true, false}, {std::string(BROWSER_PRINTER), true}};
    const std::vector<PrinterItem> items = printer_list(state);
    const std::vector<PrinterItem> expected{{"Looking for printers\u2026", std::nullopt, false},
                                            {"Laser", "Laser", true},
                                            {"Office (default)", "Office", true},
                                            {"Browser's print dialog", std::string(BROWSER_PRINTER), true},
                                            {"Save as PDF", std::nullopt, true}};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(printer_shown(state), "Save as PDF");

    state.printer = "Office";
    EXPECT_EQ(printer_shown(state), "Office") << "the plain name is the stored choice";
    ASSERT_EQ(printer_notes(state).size(), 1u);
    EXPECT_NE(printer_notes(state)[0].find("doesn't take two-sided settings"), std::string::npos);
    state.printer = "Elsewhere";
    EXPECT_TRUE(printer_notes(state).empty()) << "a printer not in the list has no driver note";

    state.printer = std::string(BROWSER_PRINTER);
    state.properties_error = "no such printer";
    const auto notes = printer_notes(state);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "Copies, two-sided printing and colour are chosen in the browser's print dialog.");
    EXPECT_EQ(notes[1], "Couldn't open the printer's preferences: no such printer");

    state.properties_open = true;
    note_printer_change(state, "Laser");
    EXPECT_FALSE(state.properties_open);
    EXPECT_FALSE(state.properties_error);
}

TEST(PrintOptionsTest, TableOfChoices) {
    struct Case {
        const char* name;
        void (*set)(PrintDialogState&);
        std::uint64_t pages;
        std::optional<std::string> error;
        std::vector<std::uint64_t> printed;
    };
    const Case cases[] = {
        {"all", [](PrintDialogState&) {}, 3, std::nullopt, {0, 1, 2}},
        {"range", [](PrintDialogState& s) { s.pages = PagesChoice::Range, s.range_text = "3, 1"; }, 3, {}, {2, 0}},
        {"odd reversed",
         [](PrintDialogState& s) { s.subset = PageSubset::Odd, s.reverse = true; }, 4, {}, {2, 0}},
        {"current past the end", [](PrintDialogState& s) { s.pages = PagesChoice::CurrentPage, s.current_page = 3; },
         3, "page 4 is out of range (1\u20133)", {}},
        {"selected", [](PrintDialogState& s) { s.pages = PagesChoice::Selected, s.selected_pages = {1, 2}; }, 3, {},
         {1, 2}},
        {"range naming nothing", [](PrintDialogState& s) { s.pages = PagesChoice::Range, s.range_text = "x"; }, 3,
         "x is not a page number or label", {}},
        {"cut and stack two-sided",
         [](PrintDialogState& s) {
             s.mode = SizingMode::Multiple, s.page_order = PageOrder::CutAndStack, s.two_sided = TwoSided::LongEdge;
         },
         3, "Cut and stack needs Two-sided: Off. Print single-sided sheets.", {}},
        {"cut and stack one-sided",
         [](PrintDialogState& s) { s.mode = SizingMode::Multiple, s.page_order = PageOrder::CutAndStack; }, 2, {},
         {0, 1}},
    };
    for (const Case& c : cases) {
        PrintDialogState state;
        c.set(state);
        auto options = print_options_from_dialog(state, c.pages, {});
        if (c.error) {
            ASSERT_FALSE(options) << c.name;
            EXPECT_EQ(options.error(), *c.error) << c.name;
        } else {
            ASSERT_TRUE(options) << c.name << ": " << options.error();
            EXPECT_EQ(options->pages, c.printed) << c.name;
        }
    }
}

TEST(PrintOptionsTest, LayoutPaperAndJob) {
    PrintDialogState state;
    state.paper = 40;
    state.mode = SizingMode::Poster;
    state.tile_scale = 300;
    auto options = print_options_from_dialog(state, 1, {});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->paper, (std::pair<double, double>{2383.94, 3370.39})) << "past the table: A0";
    EXPECT_EQ(paper_name(40), "US Letter");
    ASSERT_TRUE(std::holds_alternative<print::PosterLayout>(options->layout.value));
    EXPECT_EQ(std::get<print::PosterLayout>(options->layout.value).tile_percent, 300);
    EXPECT_EQ(options->annotations, CommentsAndForms::DocumentAndMarkups);

    state.mode = SizingMode::Multiple;
    state.pages_per_sheet = 6;
    state.page_border = true;
    options = print_options_from_dialog(state, 1, {});
    ASSERT_TRUE(options);
    const auto& grid = std::get<print::MultipleLayout>(options->layout.value);
    EXPECT_EQ(grid.per_sheet, 6u);
    EXPECT_TRUE(grid.borders);

    state.copies = 0;
    state.printer = "Laser";
    state.two_sided = TwoSided::ShortEdge;
    state.grayscale = true;
    // Overrides made on another printer may name an option or a choice this one lacks.
    state.driver_overrides = {{"InputSlot", "Tray2"}, {"Staple", "TopLeft"}, {"Toner", "Saving"}};
    state.printer_properties = PrinterProperties{
        "Office",
        {{"InputSlot", "Paper source", "", {{"Auto", "Automatic"}, {"Tray2", "Tray 2"}}, "Auto"},
         {"Toner", "Toner", "", {{"Normal", "Normal"}, {"Dark", "Dark"}}, "Normal"}}};
    tavrin::print::PrintJobSettings job = print_job_from_dialog(state, "a.pdf");
    EXPECT_EQ(job.copies, 1u);
    EXPECT_EQ(job.printer, "Laser");
    EXPECT_EQ(job.document_name, "a.pdf");
    EXPECT_TRUE(job.pairs.empty()) << "overrides made for another printer stay out";
    EXPECT_FALSE(job.fit_to_paper);
    EXPECT_TRUE(job.monochrome);
    EXPECT_EQ(job.duplex, tavrin::print::Duplex::TwoSidedShortEdge);
    state.printer_properties->printer = "Laser";
    job = print_job_from_dialog(state, "a.pdf");
    EXPECT_EQ(job.pairs, (std::vector<std::pair<std::string, std::string>>{{"InputSlot", "Tray2"}}))
        << "only the overrides naming an option and a choice of this printer's driver";
}

TEST(PrintPlanTest, PlansOnceForUnchangedChoicesAndCapsTheSheet) {
    const auto sizes = letters(7);
    PrintDialogState state;
    state.mode = SizingMode::Multiple;
    state.pages_per_sheet = 4;
    PlanCache cache;
    const PlanDocument document{1, sizes, nullptr};
    EXPECT_EQ(cache.plan(state, document).sheets.size(), 2u);
    state.copies = 5;  // not a choice of the sheets
    EXPECT_EQ(cache.plan(state, document).sheets.size(), 2u);
    EXPECT_EQ(cache.plans_made(), 1u);
    state.pages_per_sheet = 16;
    EXPECT_EQ(cache.plan(state, document).sheets.size(), 1u);
    EXPECT_EQ(cache.plan(state, {2, sizes, nullptr}).sheets.size(), 1u);
    EXPECT_EQ(cache.plans_made(), 3u);

    state.sheet = 5;
    cap_sheet(state, 1);
    EXPECT_EQ(state.sheet, 0u);
    state.sheet = 5;
    cap_sheet(state, 0);
    EXPECT_EQ(state.sheet, 0u);
    state.two_sided = TwoSided::LongEdge;
    state.page_order = PageOrder::CutAndStack;
    const PrintPlan& refused = cache.plan(state, document);
    EXPECT_TRUE(refused.sheets.empty());
    EXPECT_EQ(refused.error, "Cut and stack needs Two-sided: Off. Print single-sided sheets.");
}

TEST(PreviewRendersTest, ShownSheetFirstWithinTheLimits) {
    const auto sizes = letters(60);
    PrintDialogState state;
    state.mode = SizingMode::Multiple;
    state.pages_per_sheet = 4;
    PlanCache cache;
    const PrintPlan& plan = cache.plan(state, {1, sizes, nullptr});
    auto renders = plan_preview_renders(plan.sheets, 1, sizes, 2, 8192);
    ASSERT_EQ(renders.size(), 12u) << "sheets 2, 3 and 1";
    EXPECT_EQ(renders[0].page, 4u);
    EXPECT_EQ(renders[4].page, 8u);
    EXPECT_EQ(renders[8].page, 0u);
    for (const PreviewRender& r : renders) {
        EXPECT_GT(r.scale, 0.05f);
        EXPECT_EQ(r.bytes, static_cast<std::uint64_t>(std::ceil(612 * r.scale)) *
                               static_cast<std::uint64_t>(std::ceil(792 * r.scale)) * 4);
    }
    // A sheet list of one sheet with the shown index 5 previews sheet 0 only.
    state.pages_per_sheet = 2;
    const auto two = letters(2);
    const PrintPlan& single = cache.plan(state, {2, two, nullptr});
    ASSERT_EQ(single.sheets.size(), 1u);
    EXPECT_EQ(plan_preview_renders(single.sheets, 5, two, 1, 4096).size(), 2u);
    EXPECT_TRUE(plan_preview_renders({}, 0, two, 1, 4096).empty());

    // Fifty small pages on one sheet: only the first 48 are asked for.
    print::PrintSheet many;
    many.width = 612;
    many.height = 792;
    for (std::uint64_t i = 0; i < 50; ++i) many.placements.push_back({{0, 0, 100, 100}, {0.5, 0, 0, 0.5, 0, 0}, i});
    const std::vector<content::Size> small(50, content::Size{100, 100});
    const auto capped = plan_preview_renders(std::span(&many, 1), 0, small, 1, 4096);
    ASSERT_EQ(capped.size(), kMaxPreviewRenders);
    EXPECT_EQ(capped.back().page, 47u);
}

TEST(PreviewGeometryTest, QuadsPosterUvsTextsAndTint) {
    // A poster tile: the upper half of a page, enlarged twice onto a Letter sheet.
    print::PrintSheet sheet;
    sheet.width = 612;
    sheet.height = 792;
    sheet.placements.push_back({{0, 396, 612, 792}, {2, 0, 0, 2, -306, -792}, 3});
    sheet.borders.push_back({612, 792, 0, 0});
    sheet.marks.push_back({0, 10, 20, 10});
    const std::vector<content::Size> sizes(4, content::Size{612, 792});
    const Rect area{{100, 100}, {420, 480}};
    const PreviewGeometry g = preview_geometry(sheet, area, sizes);
    const float s = std::min(296.0f / 612, 356.0f / 792);
    EXPECT_FLOAT_EQ(g.scale, s);
    EXPECT_FLOAT_EQ(g.sheet.width(), 612 * s);
    EXPECT_FLOAT_EQ((g.sheet.min.x + g.sheet.max.x) / 2, 260);
    ASSERT_EQ(g.quads.size(), 1u);
    const PreviewQuad& q = g.quads[0];
    EXPECT_EQ(q.page, 3u);
    EXPECT_FLOAT_EQ(q.uv[0].y, 0.5f) << "texture coordinates come from the clip";
    EXPECT_FLOAT_EQ(q.uv[2].y, 0.0f);
    EXPECT_FLOAT_EQ(q.uv[2].x, 1.0f);
    EXPECT_FLOAT_EQ(q.corners[0].x, g.sheet.min.x - 306 * s);
    EXPECT_FLOAT_EQ(q.corners[0].y, g.sheet.max.y);
    ASSERT_EQ(g.borders.size(), 1u);
    EXPECT_FLOAT_EQ(g.borders[0][0].x, g.sheet.min.x) << "normalised";
    EXPECT_FLOAT_EQ(g.cut_marks[0].to.x, g.sheet.min.x + 20 * s);

    EXPECT_EQ(preview_tint(true), (std::array<std::uint8_t, 3>{235, 235, 235}));
    EXPECT_EQ(preview_tint(false), (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(sheet_size_text(sheet, Unit::Inches), "8.50 \u00d7 11.00 in");
    EXPECT_EQ(sheet_size_text(sheet, Unit::Millimetres), "215.9 \u00d7 279.4 mm");
    EXPECT_EQ(pdf_scale_text(placement_scale_percent(sheet.placements[0])), "PDF scale: 200.00%");
    EXPECT_EQ(pdf_scale_text(100), "PDF scale: 100.00%");
    EXPECT_EQ(pager_label(0, 0), "No sheets");
    EXPECT_EQ(pager_label(1, 2), "Sheet 2 of 2");
}

TEST(DriverOptionsTest, ValuesOverridesAndRuns) {
    const DriverOption slot{"InputSlot", "Paper source", "A", {{"Auto", "Automatic"}, {"Tray2", "Tray 2"}}, "Auto"};
    std::map<std::string, std::string> overrides;
    EXPECT_EQ(driver_value_label(slot, overrides), "Automatic");
    set_driver_value(overrides, slot, "Tray2");
    EXPECT_EQ(driver_value_label(slot, overrides), "Tray 2");
    set_driver_value(overrides, slot, "Auto");
    EXPECT_TRUE(overrides.empty()) << "back to the default removes the override";
    overrides["InputSlot"] = "Manual";
    EXPECT_EQ(driver_value_label(slot, overrides), "Manual") << "a value no choice has is shown raw";

    const std::vector<DriverOption> options{{"a", "", "A", {}, ""}, {"b", "", "A", {}, ""}, {"c", "", "B", {}, ""},
                                            {"d", "", "A", {}, ""}, {"e", "", "", {}, ""}};
    EXPECT_EQ(driver_option_runs(options),
              (std::vector<DriverRun>{{"A", 0, 2}, {"B", 2, 1}, {"A", 3, 1}, {"", 4, 1}}));
}

// The answer of a reading opens the panel on the chosen printer's settings; a failure
// is the preferences error; an answer for a printer no longer chosen changes nothing.
TEST(DriverOptionsTest, AnAnswerCountsOnlyForTheChosenPrinter) {
    const std::vector<DriverOption> staple{{"Staple", "Staple", "Finishing", {{"None", "None"}, {"TopLeft", "Top left"}}, "None"}};
    PrintDialogState state;
    state.printer = "Laser";
    state.properties_error = "earlier";
    EXPECT_FALSE(take_driver_options(state, {"Office", staple}));
    EXPECT_FALSE(state.printer_properties);
    EXPECT_FALSE(state.properties_open);
    EXPECT_EQ(state.properties_error, "earlier") << "a stale answer leaves everything";

    EXPECT_TRUE(take_driver_options(state, {"Laser", std::unexpected(std::string("the printer is not available: Laser"))}));
    EXPECT_FALSE(state.properties_open);
    EXPECT_EQ(printer_notes(state), std::vector<std::string>{
                                        "Couldn't open the printer's preferences: the printer is not available: Laser"});

    EXPECT_TRUE(take_driver_options(state, {"Laser", staple}));
    ASSERT_TRUE(state.printer_properties);
    EXPECT_EQ(state.printer_properties->printer, "Laser");
    EXPECT_EQ(state.printer_properties->options, staple);
    EXPECT_TRUE(state.properties_open);
    EXPECT_FALSE(state.properties_error);

    state.printer.reset();
    EXPECT_FALSE(take_driver_options(state, {"Laser", std::vector<DriverOption>{}})) << "Save as PDF takes none";
    EXPECT_EQ(state.printer_properties->options, staple);
}

TEST(PrintReadyNameTest, LastComponentWithoutItsExtensions) {
    EXPECT_EQ(print_ready_file_name("Report.pdf"), "Report (print).pdf");
    EXPECT_EQ(print_ready_file_name("Report.PDF"), "Report (print).pdf");
    EXPECT_EQ(print_ready_file_name("a.pdf.pdf"), "a (print).pdf");
    EXPECT_EQ(print_ready_file_name("docs/sub/b.pdf"), "b (print).pdf");
    double tile = 5, overlap = 200;
    clamp_poster(tile, overlap);
    EXPECT_EQ(tile, 10);
    EXPECT_EQ(overlap, 144);
    tile = 2000;
    clamp_poster(tile, overlap);
    EXPECT_EQ(tile, 1000);
}

}  // namespace
}  // namespace zantorel::gui::printing
