// The page marks dialog: one state record for the header and footer, the watermark and
// the background, kept by the App for the window's life (the values of one opening
// are there at the next, for every kind), the rules the dialog follows, and the edit
// its OK makes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/edit.hpp"
#include "zantorel/gui/settings/dialog_page.hpp"
#include "zantorel/gui/widgets/page_range.hpp"

namespace zantorel::gui::settings {
enum class Unit : std::uint8_t;  // the units preference (settings/words.hpp)
}

namespace zantorel::gui::marks {

using MarkKind = settings::MarksKind;

// A file chosen as the artwork of a watermark or background.
struct MarkFile {
    std::string name;  // without its folder
    base::SharedBytes bytes;
};

inline constexpr std::size_t kMarkBoxes = 6;  // left, centre, right header; left, centre, right footer

// The three marks as the dialog sets them: the engine's settings records (colours are
// RGB fractions, margins and offsets points). A header and footer's texts keep their
// placeholders "<<...>>" as typed; a watermark's font size 0 fits it to the page; the
// artwork slots stay empty, the engine fills them from the chosen file.
using HeaderFooterMark = engine::HeaderFooterSettings;
using WatermarkMark = engine::WatermarkSettings;
using BackgroundMark = engine::BackgroundSettings;
using MarkColour = edit::Rgb;

struct MarksDialog {
    HeaderFooterMark header_footer;
    WatermarkMark watermark;
    std::optional<MarkFile> file;  // one slot for the watermark and the background
    PageRangeChoice range;
    BackgroundMark background;
    std::size_t active_box = 1;  // the box the insert buttons write into
    std::size_t page_format = 0;
    std::size_t date_format = 0;
    std::uint64_t file_page = 1;  // 1-based page of a PDF artwork file
    bool update = false;
    bool fit_to_page = true;
    bool source_is_file = false;  // one flag for the watermark and the background
    // The page count the range was last widened for (see `widen_single_page_range`).
    std::optional<std::uint64_t> range_page_count;
    // Raised by every "Browse…"; a picked file whose token is older is dropped.
    std::uint64_t browse_token = 0;
};

inline constexpr std::array<std::string_view, 5> kPageNumberFormats{"<<1>>", "<<1 of n>>", "<<1/n>>", "<<Page 1>>",
                                                                    "<<Page 1 of n>>"};
inline constexpr std::array<std::string_view, 6> kDateFormats{"<<m/d/yyyy>>", "<<mm/dd/yyyy>>", "<<d/m/yyyy>>",
                                                              "<<yyyy-mm-dd>>", "<<m/d/yy>>", "<<mmmm d, yyyy>>"};
inline constexpr std::string_view kBatesPlaceholder = "<<Bates Number#6#1##>>";
// The largest artwork file read.
inline constexpr std::uint64_t kArtworkFileLimit = std::uint64_t{1} << 30;

// The active document as the dialog sees it in a frame.
struct MarksDocument {
    std::uint64_t page_count = 0;
    std::uint64_t current_page = 0;             // 0-based
    std::array<double, 2> page_size{612, 792};  // the current page's displayed size in points
};

// How margins are shown in the units preference: points times `per_point`.
struct MarginUnit {
    std::string_view abbreviation;
    double per_point;
    float drag_speed;
    int decimals;
};
MarginUnit margin_unit(settings::Unit unit);
inline constexpr double kMaxMargin = 720;  // points

// The opening of a command: the kind by the id's prefix, Update exactly for ".update"
// ids, and for "edit.bates" the Bates placeholder in the right footer unless a box
// already holds one; none for ids that are not marks commands.
std::optional<MarkKind> open_marks_command(MarksDialog& dialog, std::string_view command_id);
// The dialog opening on a document: the range widened once per page count.
void note_page_count(MarksDialog& dialog, std::uint64_t page_count);

// "Insert Page Number" and "Insert Date": the chosen format appended to the active box.
void insert_page_number(MarksDialog& dialog);
void insert_date(MarksDialog& dialog);

bool is_blank(std::string_view text);
// The pages the mark goes to.
std::vector<std::uint64_t> mark_pages(const MarksDialog& dialog, std::uint64_t page_count);
// Whether OK may be pressed.
bool marks_ok_allowed(const MarksDialog& dialog, MarkKind kind, std::uint64_t page_count);
// The file is a PDF (its bytes begin with "%PDF"): the "Page number" row is shown.
bool file_is_pdf(const MarkFile& file);
// A stored font size of 0 shows as 72 when "Fit to page" is cleared.
void ready_watermark_size(MarksDialog& dialog);
// The edit OK applies to the active document (its undo label follows kind and update):
// the mark's record, the page list and, for a file source with a chosen file, the file.
engine::Edit marks_edit(const MarksDialog& dialog, MarkKind kind, std::uint64_t page_count);

// A picked artwork file: read when it is a regular file of at most 1 GiB; none when it
// can't be read.
std::optional<MarkFile> read_mark_file(const std::string& path);
// An artwork file read off the frame, with the token of the "Browse…" that asked for it.
struct ReadMarkFile {
    std::uint64_t token = 0;
    std::optional<MarkFile> file;
};
// The picked file put into the dialog when its token is the current one: the file, or
// none when it could not be read. False when the result was dropped.
bool take_picked_file(MarksDialog& dialog, std::uint64_t token, std::optional<MarkFile> file);

// --- the preview ------------------------------------------------------------------------------

inline constexpr float kPreviewArea = 210;   // points, square
inline constexpr float kPreviewLongSide = 190;

// What the preview draws, copied from the dialog each frame (without the file's bytes).
struct MarksPreviewSnapshot {
    MarkKind kind = MarkKind::HeaderFooter;
    std::uint64_t current_page = 0;  // 0-based
    std::uint64_t page_count = 0;
    HeaderFooterMark header_footer;
    WatermarkMark watermark;  // font size as sent: 0 with "Fit to page"
    BackgroundMark background;
    std::optional<std::string> file_name;  // with a file source and a chosen file
    PageRangeChoice range;
    bool update = false;
};
MarksPreviewSnapshot marks_preview_snapshot(const MarksDialog& dialog, MarkKind kind, std::uint64_t current_page,
                                            std::uint64_t page_count);

// The page rectangle inside the 210-point square and the scale from page points.
struct PreviewPage {
    float x = 0, y = 0, width = 0, height = 0;
    float scale = 1;
};
PreviewPage preview_page(double width, double height);
// The page size shown for the current page: its displayed size, 612 × 792 past the known pages.
std::array<double, 2> preview_page_size(std::uint64_t current_page, const std::vector<std::array<double, 2>>& sizes);
// A header or footer text as the mock-up shows it: none when blank, else without "<<" and ">>".
std::optional<std::string> preview_mark_text(std::string_view text);
// The text of a text watermark: trimmed, "CONFIDENTIAL" when empty.
std::string preview_watermark_text(std::string_view text);
// The size of a fitted watermark text over a page rectangle's diagonal, 6 to 80 points.
float fitted_watermark_size(float diagonal, std::size_t text_bytes);
// A text size scaled into the mock-up, at least 5 points.
float preview_text_size(double font_size, float scale);
// RGBA of a colour at an opacity, premultiplied, each channel rounded and clamped.
std::array<std::uint8_t, 4> preview_colour(const MarkColour& colour, double opacity);
// Where the rotated text's start corner goes: the centre minus the turned half size.
std::array<float, 2> rotated_text_origin(std::array<float, 2> centre, float half_width, float half_height,
                                         double rotation_degrees);
// The caption lines, translated.
std::vector<std::string> marks_caption_lines(std::uint64_t current_page, std::uint64_t page_count,
                                             std::size_t pages_listed, bool update);

}  // namespace zantorel::gui::marks
