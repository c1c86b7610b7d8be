// The print dialog's settings record, kept by the App for the whole run, and the rules
// over it: the printers and the default choice, what an opening refreshes, the print
// options and the job the record makes, the renders its preview asks for, the cached
// plan of its sheets, the preview's geometry and texts, and the printer's driver
// options. Free of the toolkit; the views (views.hpp) draw from it.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tavrin/print/job/records.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/gui/chrome/print_pieces.hpp"
#include "zantorel/gui/input/types.hpp"
#include "zantorel/print/page_range.hpp"
#include "zantorel/print/planning.hpp"

namespace zantorel::gui::printing {

using chrome::ScalingChoice;
using chrome::SizingMode;
using print::BookletSubset;
using print::CommentsAndForms;
using print::PageOrder;
using print::PageSubset;
using PrintOrientation = print::Orientation;
using settings::Unit;

// The entry that stands for a browser's own print dialog: U+0001 and "browser".
inline constexpr std::string_view BROWSER_PRINTER = "\x01" "browser";

struct PrinterInfo {
    std::string name;
    bool is_default = false;
    bool takes_duplex = true;  // the driver takes two-sided settings from other programs
    friend bool operator==(const PrinterInfo&, const PrinterInfo&) = default;
};

enum class TwoSided : std::uint8_t { Off, LongEdge, ShortEdge };
enum class PagesChoice : std::uint8_t { All, CurrentPage, Range, Selected };
enum class BookletBinding : std::uint8_t { Left, Right };

// One setting a printer's driver offers, as the print back end reads it.
using DriverOption = tavrin::print::DriverOption;
// The driver settings of one printer, as read for it.
struct PrinterProperties {
    std::string printer;
    std::vector<DriverOption> options;
};

struct PrintDialogState {
    std::vector<PrinterInfo> printers;
    std::optional<std::string> printer;  // none: "Save as PDF"
    bool printers_loading = false;
    bool printer_picked = false;
    std::uint32_t copies = 1;
    bool collate = true;
    bool grayscale = false;
    TwoSided two_sided = TwoSided::Off;
    std::size_t paper = 0;
    PagesChoice pages = PagesChoice::All;
    std::string range_text;
    std::vector<std::uint64_t> selected_pages;
    std::uint64_t current_page = 0;
    PageSubset subset = PageSubset::All;
    bool reverse = false;
    SizingMode mode = SizingMode::Size;
    ScalingChoice scaling = ScalingChoice::Fit;
    double custom_scale = 100;
    std::uint32_t pages_per_sheet = 2;
    PageOrder page_order = PageOrder::Horizontal;
    bool page_border = false;
    bool auto_rotate = true;
    double tile_scale = 200;
    double overlap = 18;
    bool cut_marks = true;
    BookletSubset booklet_subset = BookletSubset::BothSides;
    BookletBinding binding = BookletBinding::Left;
    PrintOrientation orientation = PrintOrientation::Auto;
    CommentsAndForms content = CommentsAndForms::DocumentAndMarkups;
    Unit units = Unit::Inches;
    std::size_t sheet = 0;
    std::optional<PrinterProperties> printer_properties;
    std::map<std::string, std::string> driver_overrides;
    bool properties_open = false;
    std::optional<std::string> properties_error;
};

// --- printers -------------------------------------------------------------------------------

// The translated "Browser's print dialog" for the browser entry, else the name.
std::string printer_display_name(std::string_view name);
bool is_browser(const std::optional<std::string>& printer);
// The first default entry, else the first entry, else none (Save as PDF).
std::optional<std::string> default_printer_choice(const std::vector<PrinterInfo>& printers);

// What an opening takes from the active tab and the settings.
struct OpeningContext {
    std::vector<std::uint64_t> selected_pages;  // any order
    std::uint64_t current_page = 0;
    Unit units = Unit::Inches;
};
// The record as the dialog opens with this printer list: the default printer, the tab's
// pages, the page choice, the units, the first sheet; the other choices stay.
void refresh_for_opening(PrintDialogState& state, std::vector<PrinterInfo> printers, bool loading,
                         const OpeningContext& context);
// A discovery's answer (none: it ended without one, the list stays): unless the user
// picked a printer meanwhile, the default of the new list is chosen.
void take_discovered_printers(PrintDialogState& state, std::optional<std::vector<PrinterInfo>> printers);

// One item of the printer combo box: its label, the printer it chooses (none: Save as
// PDF) and whether it can be chosen ("Looking for printers…" can't).
struct PrinterItem {
    std::string label;
    std::optional<std::string> printer;
    bool enabled = true;
    friend bool operator==(const PrinterItem&, const PrinterItem&) = default;
};
std::vector<PrinterItem> printer_list(const PrintDialogState& state);
// The combo box's text: the chosen printer's display name, or "Save as PDF".
std::string printer_shown(const PrintDialogState& state);
// After the printer row: a change of printer marks it picked, closes the properties
// panel and forgets the last preferences error.
void note_printer_change(PrintDialogState& state, const std::optional<std::string>& before);
// The notes under the printer grid, translated, in order.
std::vector<std::string> printer_notes(const PrintDialogState& state);

// --- paper, poster ------------------------------------------------------------------------

// The paper's size (an index past the table counts as its last row) and its shown name
// (an index past the table shows "US Letter").
const print::PaperSize& paper_entry(std::size_t index);
std::string_view paper_name(std::size_t index);
// The poster row's limits: tile scale 10 to 1000 percent, overlap 0 to 144 points.
void clamp_poster(double& tile_scale, double& overlap);

// --- options, job and plan -------------------------------------------------------------------

// The options the record asks for, or the message why it can't be printed (translated).
std::expected<print::PrintOptions, std::string> print_options_from_dialog(const PrintDialogState& state,
                                                                          std::uint64_t page_count,
                                                                          const print::PageLabels& labels);
// The job for the chosen printer: the driver overrides only when the record's printer
// properties belong to that printer, and of those only the ones that name an option of
// its driver and one of that option's choices (an override made on another printer
// may name neither); at least one copy; never fitted to the paper.
tavrin::print::PrintJobSettings print_job_from_dialog(const PrintDialogState& state, std::string document_name);

// The planned sheets of the record, or the message that stops them.
struct PrintPlan {
    std::optional<std::string> error;  // the options' refusal, shown by the preview
    std::vector<print::PrintSheet> sheets;  // empty also when the planning failed
};
// The document a plan is made for: a key that changes with its pages (its id and
// revision), its upright page sizes and labels.
struct PlanDocument {
    std::uint64_t key = 0;
    std::span<const content::Size> page_sizes;
    const print::PageLabels* labels = nullptr;
};
// Planning is redone only when a choice that shapes the sheets or the document changed:
// a long document as posters is many placements, and the dialog asks every frame.
class PlanCache {
public:
    const PrintPlan& plan(const PrintDialogState& state, const PlanDocument& document);
    std::uint64_t plans_made() const { return plans_made_; }

    // Every choice the sheets depend on.
    struct Key {
        std::uint64_t document = 0;
        std::size_t page_count = 0;
        PagesChoice pages{};
        std::string range_text;
        std::vector<std::uint64_t> selected_pages;
        std::uint64_t current_page = 0;
        PageSubset subset{};
        bool reverse = false;
        SizingMode mode{};
        ScalingChoice scaling{};
        double custom_scale = 0;
        std::uint32_t pages_per_sheet = 0;
        PageOrder page_order{};
        bool page_border = false, auto_rotate = false;
        double tile_scale = 0, overlap = 0;
        bool cut_marks = false;
        BookletSubset booklet_subset{};
        BookletBinding binding{};
        PrintOrientation orientation{};
        CommentsAndForms content{};
        std::size_t paper = 0;
        TwoSided two_sided{};
        friend bool operator==(const Key&, const Key&) = default;
    };

private:
    std::optional<Key> key_;
    PrintPlan plan_;
    std::uint64_t plans_made_ = 0;
};
// The previewed sheet lowered to the last sheet (0 without sheets).
void cap_sheet(PrintDialogState& state, std::size_t sheet_count);

// One page render the preview wants: page, scale and raster size in bytes.
struct PreviewRender {
    std::size_t page = 0;
    float scale = 0;
    std::uint64_t bytes = 0;
    friend bool operator==(const PreviewRender&, const PreviewRender&) = default;
};
inline constexpr std::size_t kMaxPreviewRenders = 48;
inline constexpr std::uint64_t kPreviewRenderBudget = 134'217'728;
// The renders for the shown sheet, then the next and the previous one.
std::vector<PreviewRender> plan_preview_renders(std::span<const print::PrintSheet> sheets, std::size_t sheet,
                                                std::span<const content::Size> page_sizes, float pixels_per_point,
                                                float max_texture_side);

// --- the preview ---------------------------------------------------------------------------

inline constexpr float kPreviewWidth = 320, kPreviewHeight = 380;
// A placement on the screen: the clip's corners mapped onto the sheet rectangle, their
// texture coordinates, the page and where its number goes.
struct PreviewQuad {
    std::array<Vec2, 4> corners;
    std::array<Vec2, 4> uv;
    std::uint64_t page = 0;
    Vec2 centre;
};
struct PreviewLine {
    Vec2 from, to;
};
struct PreviewGeometry {
    Rect sheet;  // centred in the area
    float scale = 0;
    std::vector<PreviewQuad> quads;
    std::vector<std::array<Vec2, 4>> borders;  // normalised rectangles, as four corners
    std::vector<PreviewLine> cut_marks;
};
// The sheet drawn into `area` (320 × 380 points): scale min(296 / width, 356 / height).
PreviewGeometry preview_geometry(const print::PrintSheet& sheet, Rect area, std::span<const content::Size> page_sizes);
// The tint of a textured page: white, or (235, 235, 235) for grayscale.
std::array<std::uint8_t, 3> preview_tint(bool grayscale);
// "8.50 × 11.00 in".
std::string sheet_size_text(const print::PrintSheet& sheet, Unit unit);
// The first placement's scale in percent, √(a² + b²) × 100.
double placement_scale_percent(const print::PagePlacement& placement);
// "PDF scale: {scale}%" with two decimals, translated.
std::string pdf_scale_text(double percent);
// "No sheets" or "Sheet {s} of {n}", translated.
std::string pager_label(std::size_t sheet, std::size_t count);

// --- driver options ---------------------------------------------------------------------------

// The value in force: the override, else the default.
std::string_view driver_value(const DriverOption& option, const std::map<std::string, std::string>& overrides);
// The label of the choice in force, or the raw value when no choice has it.
std::string driver_value_label(const DriverOption& option, const std::map<std::string, std::string>& overrides);
// A value chosen: the default removes the override, another value is stored.
void set_driver_value(std::map<std::string, std::string>& overrides, const DriverOption& option, std::string value);
// Runs of consecutive options with equal groups, in order.
struct DriverRun {
    std::string group;
    std::size_t first = 0;
    std::size_t count = 0;
    friend bool operator==(const DriverRun&, const DriverRun&) = default;
};
std::vector<DriverRun> driver_option_runs(std::span<const DriverOption> options);

// A reading of a printer's driver settings, answered for the printer it was asked for:
// its options, or the reason they couldn't be read.
struct DriverOptionsAnswer {
    std::string printer;
    std::expected<std::vector<DriverOption>, std::string> options;
};
// The answer taken by the dialog: for the chosen printer it becomes the printer's
// properties and opens the panel, or it sets the preferences error; an answer for
// another printer (the user chose again meanwhile) changes nothing. Whether it was
// taken.
bool take_driver_options(PrintDialogState& state, DriverOptionsAnswer answer);

// --- Save as PDF ------------------------------------------------------------------------------

// "{stem} (print).pdf": the display name's last component without its trailing ".pdf"s,
// then without its trailing ".PDF"s.
std::string print_ready_file_name(std::string_view display_name);

}  // namespace zantorel::gui::printing
