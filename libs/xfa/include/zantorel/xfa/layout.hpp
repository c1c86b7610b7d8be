// A form laid out into fixed pages, and the state one layout run carries.
//
// A page is a list of drawn items (fills, lines, text runs, pictures) and field widgets in
// page coordinates: points, origin at the page's top-left corner, y growing downwards.
// Items are kept in the order they were added, which is the order they paint in.
// Every layout step adds to the last page through the primitives here, which also keep
// the run within its limits: items, picture bytes, measure steps and warnings.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/xfa/data.hpp"
#include "zantorel/xfa/error.hpp"
#include "zantorel/xfa/standard_fonts.hpp"
#include "zantorel/xfa/template.hpp"

namespace zantorel::xfa {

// ---------------------------------------------------------------------------
// Limits of one layout run

inline constexpr std::uint64_t kMaxLayoutItems = 400'000;
inline constexpr std::uint64_t kMaxLayoutPictureBytes = 268'435'456;
inline constexpr std::uint64_t kMaxMeasureSteps = 2'000'000;
inline constexpr std::size_t kMaxLayoutWarnings = 100;

inline constexpr std::string_view kTooManyItems = "the form has too many objects to lay out";
inline constexpr std::string_view kPicturesTooLarge = "the form's pictures are too large together to lay out";
inline constexpr std::string_view kNestedTooDeeply = "the form is nested too deeply to lay out";

// Stands for the page count in a text until every page exists.
inline constexpr std::string_view kPageCountPlaceholder = "\xEE\x80\x80";  // U+E000

// ---------------------------------------------------------------------------
// Field widgets

struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class BorderKind : std::uint8_t { None = 0, Box = 1, Underline = 2 };

struct WidgetLook {
    std::optional<Rgb> border_color;
    std::optional<Rgb> fill;
    double border_width = 0;
    BorderKind border_kind = BorderKind::None;
    friend bool operator==(const WidgetLook&, const WidgetLook&) = default;
};

struct WidgetAction {
    struct ResetForm {
        friend bool operator==(const ResetForm&, const ResetForm&) = default;
    };
    struct Print {
        friend bool operator==(const Print&, const Print&) = default;
    };
    struct SaveAs {
        friend bool operator==(const SaveAs&, const SaveAs&) = default;
    };
    struct OpenUrl {
        std::string address;
        friend bool operator==(const OpenUrl&, const OpenUrl&) = default;
    };
    struct RunScript {
        std::string script;
        friend bool operator==(const RunScript&, const RunScript&) = default;
    };
    std::variant<ResetForm, Print, SaveAs, OpenUrl, RunScript> action;
    friend bool operator==(const WidgetAction&, const WidgetAction&) = default;
};

struct XfaWidgetKind {
    struct Text {
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Password {
        friend bool operator==(const Password&, const Password&) = default;
    };
    struct Choice {
        std::vector<std::pair<std::string, std::string>> items;  // (save text, display text)
        bool list_box = false;
        bool multi_select = false;
        bool text_entry = false;
        friend bool operator==(const Choice&, const Choice&) = default;
    };
    struct Signature {
        friend bool operator==(const Signature&, const Signature&) = default;
    };
    struct Image {
        friend bool operator==(const Image&, const Image&) = default;
    };
    struct Date {
        std::string pattern;
        friend bool operator==(const Date&, const Date&) = default;
    };
    struct Check {
        std::string on_value;
        friend bool operator==(const Check&, const Check&) = default;
    };
    struct Radio {
        std::string group_name;
        std::string on_value;
        friend bool operator==(const Radio&, const Radio&) = default;
    };
    struct Button {
        std::string caption;
        friend bool operator==(const Button&, const Button&) = default;
    };
    using Kind = std::variant<Text, Password, Choice, Signature, Image, Date, Check, Radio, Button>;
    Kind kind;
    friend bool operator==(const XfaWidgetKind&, const XfaWidgetKind&) = default;
};

struct WidgetFont {
    double size = 10;  // 1..300
    Rgb color;
    StandardFamily family = StandardFamily::Helvetica;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    friend bool operator==(const WidgetFont&, const WidgetFont&) = default;
};

// What the widget writer turns into an AcroForm widget.
struct XfaWidget {
    std::optional<std::uint64_t> max_length;
    WidgetLook look;
    std::optional<WidgetAction> action;  // buttons only
    std::string partial_name;
    std::string som_path;
    std::vector<std::string> item_texts;  // Check: on and off text; Radio: the on value
    std::optional<std::string> tool_tip;
    std::optional<std::string> value;
    std::optional<std::string> default_value;
    XfaWidgetKind kind;
    WidgetFont font;
    double x = 0;
    double y = 0;
    double w = 1;
    double h = 1;
    bool multi_line = false;
    bool read_only = false;
    std::optional<HAlign> h_align;
    friend bool operator==(const XfaWidget&, const XfaWidget&) = default;
};

// ---------------------------------------------------------------------------
// Page items

struct PageItem {
    struct Fill {
        double x = 0, y = 0, w = 0, h = 0;
        double r = 0, g = 0, b = 0;
        friend bool operator==(const Fill&, const Fill&) = default;
    };
    struct Line {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        double width = 0.5;  // 0.1..20
        double r = 0, g = 0, b = 0;
        bool dashed = false;
        friend bool operator==(const Line&, const Line&) = default;
    };
    // One run of a laid-out line; x, y is the left end of its baseline.
    struct Text {
        std::string text;
        TextStyle style;
        double x = 0, y = 0;
        friend bool operator==(const Text&, const Text&) = default;
    };
    // The bytes are shared with the template (and with every other placement of them).
    struct Image {
        base::SharedBytes data;
        std::string content_type;
        double x = 0, y = 0, w = 0, h = 0;
        friend bool operator==(const Image& a, const Image& b) {
            return std::ranges::equal(a.data.view(), b.data.view()) && a.content_type == b.content_type &&
                   a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
        }
    };
    struct Field {
        std::shared_ptr<const XfaWidget> widget;
        friend bool operator==(const Field& a, const Field& b) {
            return a.widget == b.widget || (a.widget && b.widget && *a.widget == *b.widget);
        }
    };

    std::variant<Fill, Line, Text, Image, Field> item;

    const Fill* as_fill() const noexcept { return std::get_if<Fill>(&item); }
    const Line* as_line() const noexcept { return std::get_if<Line>(&item); }
    const Text* as_text() const noexcept { return std::get_if<Text>(&item); }
    const Image* as_image() const noexcept { return std::get_if<Image>(&item); }
    const Field* as_field() const noexcept { return std::get_if<Field>(&item); }
    Text* as_text() noexcept { return std::get_if<Text>(&item); }

    // The item's top and bottom, as a block split sees them.
    std::pair<double, double> vertical_extent() const;
    // The item moved by (dx, dy); a field's widget is copied with its rectangle moved.
    PageItem moved_by(double dx, double dy) const;
    friend bool operator==(const PageItem&, const PageItem&) = default;
};

struct LaidOutPage {
    std::vector<PageItem> items;
    double width = 612;
    double height = 792;
    friend bool operator==(const LaidOutPage&, const LaidOutPage&) = default;
};

struct LaidOutForm {
    std::vector<LaidOutPage> pages;
    std::vector<std::string> warnings;
    std::uint64_t field_count = 0;
    friend bool operator==(const LaidOutForm&, const LaidOutForm&) = default;
};

// ---------------------------------------------------------------------------
// Layout state

// Items [first, end) of the current page that must move to another page together.
struct KeepSpan {
    std::size_t first = 0;
    std::size_t end = 0;
    double top = 0;
    double bottom = 0;
    friend bool operator==(const KeepSpan&, const KeepSpan&) = default;
};

enum class LayoutPhase : std::uint8_t { NoPage = 0, Fresh = 1, Used = 2 };

struct LayoutRect {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

// The rectangle less a margin on each side, never narrower or lower than 0.
inline LayoutRect inset_by(LayoutRect box, const XfaMargin& margin) {
    return {box.x + margin.left, box.y + margin.top, std::fmax(box.w - margin.left - margin.right, 0.0),
            std::fmax(box.h - margin.top - margin.bottom, 0.0)};
}

// What a container hands down to its children.
struct LayoutContext {
    XfaFont font;
    XfaPara para;
    std::string som_path;

    // The root subform's and every page area's starting context: the default font, zero
    // paragraph settings, an empty path.
    static LayoutContext root() { return {}; }
};

// The containers' data bindings one run has resolved, the sizes and the broken lines of
// texts it has measured (kept by the measuring and text code).
struct BoundContainers;
struct MeasureMemo;
struct TextBreaks;

// One layout run. The template it reads stays borrowed, unchanged and in place for the
// whole run.
struct LayoutState {
    const XfaTemplate* form = nullptr;
    const DataNode* data_root = nullptr;  // none: nothing is bound
    const std::vector<PageArea>* page_set = nullptr;

    std::vector<std::uint64_t> page_area_uses;
    std::vector<LaidOutPage> pages;
    std::vector<std::string> warnings;
    std::set<std::string, std::less<>> warned;
    std::vector<KeepSpan> keep_spans;

    std::size_t page_area_index = 0;
    std::size_t content_area_index = 0;
    LayoutRect area{0, 0, 612, 792};
    double cursor_y = 0;
    LayoutPhase phase = LayoutPhase::NoPage;

    // Field ids to the text of their template values, for references in rich text.
    std::map<std::string, std::string, std::less<>> field_values;
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, std::uint64_t, NameHash, std::equal_to<>> field_name_uses;

    std::uint64_t field_count = 0;
    std::uint64_t items_added = 0;
    bool page_count_shown = false;  // some text item holds the page-count placeholder
    std::uint64_t picture_bytes = 0;
    std::uint64_t measure_steps = 0;
    std::uint64_t measure_cache_hits = 0;
    std::uint64_t text_cache_hits = 0;  // texts placed with lines broken before
    // Off: every node and text is measured afresh (the memos are never made).
    bool reuse_measures = true;
    mutable std::shared_ptr<MeasureMemo> measure_memo;
    mutable std::shared_ptr<TextBreaks> text_breaks;
    // The containers resolved so far: each field then resolves its own last step only.
    mutable std::shared_ptr<BoundContainers> bound_containers;

    // The current content area, or the default 612 × 792 one while no page exists.
    LayoutRect current_area() const;
    // The bottom a placement compares with: the area's bottom + 0.01, 792.01 while no page exists.
    double area_bottom() const;
};

// The form laid out into fixed pages: the root subform's page areas (else one Letter page
// with a 36-point margin), the root flowed unless it is hidden or inactive, and the page
// count filled into the texts that show it. Reads the template and the data, changes
// neither, and runs on the caller's thread.
XfaResult<LaidOutForm> lay_out_form(const XfaTemplate& form, const DataNode* data);

// How much measuring one run took, for benches and diagnostics.
struct LayoutCounters {
    std::uint64_t measure_steps = 0;
    std::uint64_t measure_cache_hits = 0;
    std::uint64_t items = 0;
    std::uint64_t text_cache_hits = 0;
};
XfaResult<LaidOutForm> lay_out_form(const XfaTemplate& form, const DataNode* data, LayoutCounters& counters);

// Adds an item to the last page (dropped before the first page); fails past the step and
// item limits.
XfaResult<void> push_page_item(LayoutState& state, PageItem item);
// An Image item, fitted to the picture's aspect ratio at the box's top-left corner when
// its size is known and within the limits; fails when the run's pictures pass 256 MiB.
XfaResult<void> place_picture(LayoutState& state, const base::SharedBytes& data, std::string_view content_type,
                              LayoutRect rect);
// Records that the items added since `first` must stay together within rect's height.
void record_keep_span(LayoutState& state, std::size_t first, LayoutRect rect);
// A border's (or a rectangle value's) fill and visible edges, drawn inside rect.
XfaResult<void> draw_border(LayoutState& state, const XfaBorder& border, LayoutRect rect);
// The context a container's children are laid out with.
LayoutContext child_context(const LayoutContext& context, const TemplateNode& node, std::uint64_t occurrence_index);
// A warning, once per text, at most 100.
void add_warning(LayoutState& state, std::string_view text);
// Fails once the run has taken more measure steps than its limit.
XfaResult<void> check_layout_steps(const LayoutState& state);

}  // namespace zantorel::xfa
