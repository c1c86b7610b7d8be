// The template of an XFA form as plain records: a tree of subforms, areas, fields, draws
// and exclusion groups rooted in the template's first subform, the page areas of its page
// set, the fields that show page numbers, and the warnings the readers collected.
//
// Records are read once, when the template is parsed, and own everything they hold;
// nothing points back into the XML, which may be dropped afterwards. A copy of a template
// copies the records; picture bytes are shared between copies. Lengths are points.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/xfa/error.hpp"
#include "zantorel/xfa/xml.hpp"

namespace zantorel::xfa {

// ---------------------------------------------------------------------------
// Small values

// Components in 0..1.
struct XfaColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const XfaColor&, const XfaColor&) = default;
};

enum class Presence : std::uint8_t { Visible = 0, Invisible = 1, Hidden = 2, Inactive = 3 };
enum class Access : std::uint8_t { Open = 0, ReadOnly = 1, Protected = 2, NonInteractive = 3 };
enum class HAlign : std::uint8_t { Left = 0, Center = 1, Right = 2, Justify = 3 };

// "visible", "invisible", "hidden", "inactive"; "open", "readOnly", "protected", "nonInteractive".
std::string_view presence_name(Presence p) noexcept;
std::string_view access_name(Access a) noexcept;
enum class VAlign : std::uint8_t { Top = 0, Middle = 1, Bottom = 2 };
enum class LayoutKind : std::uint8_t { Position = 0, Tb = 1, LrTb = 2, RlTb = 3, Table = 4, Row = 5 };
enum class StrokeKind : std::uint8_t { Solid = 0, Dashed = 1, Dotted = 2, Raised = 3 };

// The point of a node that its x and y place: 0, 0.5 or 1 of its width and height.
struct Anchor {
    double horizontal = 0;
    double vertical = 0;
    friend bool operator==(const Anchor&, const Anchor&) = default;
};

struct XfaMargin {
    double top = 0;
    double right = 0;
    double bottom = 0;
    double left = 0;
    friend bool operator==(const XfaMargin&, const XfaMargin&) = default;
};

// One side of a border, or a line.
struct XfaEdge {
    double thickness = 0.5;
    XfaColor color;
    Presence presence = Presence::Visible;
    StrokeKind stroke = StrokeKind::Solid;
    friend bool operator==(const XfaEdge&, const XfaEdge&) = default;
};

struct XfaBorder {
    std::optional<XfaColor> fill;
    XfaEdge top;
    XfaEdge right;
    XfaEdge bottom;
    XfaEdge left;
    Presence presence = Presence::Visible;
    friend bool operator==(const XfaBorder&, const XfaBorder&) = default;
};

// A `font` element as written: what it does not give is inherited.
struct FontSettings {
    std::optional<double> size;
    std::optional<std::string> typeface;
    std::optional<XfaColor> color;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    friend bool operator==(const FontSettings&, const FontSettings&) = default;
};

// The font a node is drawn with, once inherited settings are resolved.
struct XfaFont {
    std::string typeface = "Courier";
    double size = 10;
    XfaColor color;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    // Courier, 10 points, black, plain.
    static XfaFont default_font() { return {}; }
    // The inherited font with the settings the `font` element gives replacing its own.
    static XfaFont apply(const XfaFont& inherited, const FontSettings& given);
    friend bool operator==(const XfaFont&, const XfaFont&) = default;
};

// A `para` element as written.
struct ParaSettings {
    std::optional<HAlign> h_align;
    std::optional<VAlign> v_align;
    std::optional<double> line_height;
    std::optional<double> margin_left;
    std::optional<double> margin_right;
    std::optional<double> space_above;
    std::optional<double> space_below;
    std::optional<double> text_indent;
    friend bool operator==(const ParaSettings&, const ParaSettings&) = default;
};

// The paragraph settings a node is laid out with; at the root all zero, top and left.
struct XfaPara {
    std::optional<double> line_height;
    double margin_left = 0;
    double margin_right = 0;
    double space_above = 0;
    double space_below = 0;
    double text_indent = 0;
    VAlign v_align = VAlign::Top;
    HAlign h_align = HAlign::Left;

    static XfaPara apply(const XfaPara& inherited, const ParaSettings& given);
    friend bool operator==(const XfaPara&, const XfaPara&) = default;
};

struct XfaScript {
    // The event's activity ("click" when absent), "calculate" or "validate".
    std::string trigger;
    std::string source;  // trimmed, at most 1 MiB
    bool is_formcalc = true;
    friend bool operator==(const XfaScript&, const XfaScript&) = default;
};

// ---------------------------------------------------------------------------
// Values

struct RunStyle {
    std::optional<double> size;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    friend bool operator==(const RunStyle&, const RunStyle&) = default;
};

struct RichRun {
    RunStyle style;
    std::string text;  // as written; white space is not collapsed
    // A value shown in place of the run (a floating field); the run's text is then empty.
    std::optional<std::string> embed;
    friend bool operator==(const RichRun&, const RichRun&) = default;
};

struct RichParagraph {
    std::vector<RichRun> runs;
    std::optional<HAlign> align;
    friend bool operator==(const RichParagraph&, const RichParagraph&) = default;
};

struct XfaImage {
    std::string content_type;  // as written; empty when absent
    base::SharedBytes data;    // at most 32 MiB
    friend bool operator==(const XfaImage& a, const XfaImage& b) {
        return a.content_type == b.content_type &&
               std::ranges::equal(a.data.view(), b.data.view());
    }
};

struct XfaLine {
    XfaEdge edge;
    bool rising = false;  // slope "/"
    friend bool operator==(const XfaLine&, const XfaLine&) = default;
};

struct XfaRectangle {
    XfaBorder border;
    friend bool operator==(const XfaRectangle&, const XfaRectangle&) = default;
};

// The content of a `value` element: none, a text, rich text, a picture, a line or a rectangle.
struct XfaValue {
    using Rich = std::vector<RichParagraph>;
    std::variant<std::monostate, std::string, Rich, XfaImage, XfaLine, XfaRectangle> content;

    bool is_none() const noexcept { return content.index() == 0; }
    const std::string* as_text() const noexcept { return std::get_if<std::string>(&content); }
    const Rich* as_rich() const noexcept { return std::get_if<Rich>(&content); }
    const XfaImage* as_image() const noexcept { return std::get_if<XfaImage>(&content); }
    const XfaLine* as_line() const noexcept { return std::get_if<XfaLine>(&content); }
    const XfaRectangle* as_rectangle() const noexcept { return std::get_if<XfaRectangle>(&content); }

    // A text as it is; rich text as its paragraphs, one a line; none for other kinds.
    std::optional<std::string> text() const;
    friend bool operator==(const XfaValue&, const XfaValue&) = default;
};

// ---------------------------------------------------------------------------
// Nodes

// What every kind of node holds.
struct TemplateCommon {
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> w;
    std::optional<double> h;
    std::optional<double> min_w;
    std::optional<double> max_w;
    std::optional<double> min_h;
    std::optional<double> max_h;
    FontSettings font;
    ParaSettings para;
    std::optional<XfaBorder> border;
    std::optional<std::string> name;  // an empty name attribute counts as none
    std::optional<std::string> id;
    Anchor anchor;
    XfaMargin margin;
    std::uint32_t col_span = 1;  // 1..64
    Presence presence = Presence::Visible;
    friend bool operator==(const TemplateCommon&, const TemplateCommon&) = default;
};

enum class WidgetKind : std::uint8_t {
    TextEdit = 0,
    NumericEdit = 1,
    DateTimeEdit = 2,
    CheckButton = 3,
    ChoiceList = 4,
    Button = 5,
    Signature = 6,
    ImageEdit = 7,
    Barcode = 8,
    PasswordEdit = 9,
    Other = 10,
};

enum class CaptionPlacement : std::uint8_t { Left = 0, Right = 1, Top = 2, Bottom = 3, Inline = 4 };

struct XfaCaption {
    std::optional<double> reserve;  // 0 or more
    CaptionPlacement placement = CaptionPlacement::Left;
    Presence presence = Presence::Visible;
    XfaValue value;
    FontSettings font;
    ParaSettings para;
    friend bool operator==(const XfaCaption&, const XfaCaption&) = default;
};

struct FieldNode {
    TemplateCommon common;
    WidgetKind widget = WidgetKind::TextEdit;
    std::optional<double> button_size;
    std::optional<std::uint64_t> max_chars;
    std::optional<XfaBorder> widget_border;
    XfaMargin widget_margin;
    std::optional<XfaCaption> caption;
    XfaValue value;
    std::vector<std::string> display_items;  // at most 1000
    std::vector<std::string> save_items;     // at most 1000
    std::optional<std::string> tool_tip;
    std::optional<std::string> picture;
    Access access = Access::Open;
    std::vector<XfaScript> events;
    std::optional<XfaScript> calculate;
    std::optional<XfaScript> validate;
    std::optional<std::string> validate_message;
    bool round_shape = false;
    bool multi_line = false;
    bool list_box = false;
    bool multi_select = false;
    bool text_entry = false;
    bool numeric = false;
    friend bool operator==(const FieldNode&, const FieldNode&) = default;
};

struct DrawNode {
    TemplateCommon common;
    XfaValue value;
    friend bool operator==(const DrawNode&, const DrawNode&) = default;
};

struct ExclGroupNode {
    TemplateCommon common;
    LayoutKind layout = LayoutKind::Position;
    std::vector<FieldNode> fields;
    std::optional<std::string> tool_tip;
    std::vector<XfaScript> events;
    friend bool operator==(const ExclGroupNode&, const ExclGroupNode&) = default;
};

struct TemplateNode;
struct PageArea;

struct SubformNode {
    TemplateCommon common;
    std::optional<std::uint64_t> occur_max = 1;  // none: no limit
    std::uint64_t occur_min = 1;
    std::uint64_t occur_initial = 1;
    std::vector<TemplateNode> children;
    std::vector<XfaScript> events;
    std::vector<double> column_widths;
    std::optional<std::vector<PageArea>> page_areas;
    std::optional<std::string> overflow_leader;
    bool break_before = false;
    bool break_after = false;
    LayoutKind layout = LayoutKind::Position;
};

struct AreaNode {
    TemplateCommon common;
    std::vector<TemplateNode> children;
};

// A rectangle of a page into which content flows, from the page's top-left corner.
struct ContentArea {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    friend bool operator==(const ContentArea&, const ContentArea&) = default;
};

// One master page of a page set.
struct PageArea {
    std::optional<std::uint64_t> occur_max = 1;  // none: no limit
    std::vector<ContentArea> content_areas;     // never empty
    std::vector<TemplateNode> nodes;            // the page area's own content
    std::optional<std::string> name;
    double width = 612;   // 1..14,400
    double height = 792;  // 1..14,400
};

enum class TemplateNodeKind : std::uint8_t { Subform = 0, Area = 1, Field = 2, Draw = 3, ExclGroup = 4 };

struct TemplateNode {
    std::variant<SubformNode, AreaNode, FieldNode, DrawNode, ExclGroupNode> node;

    TemplateNodeKind kind() const noexcept { return static_cast<TemplateNodeKind>(node.index()); }
    const TemplateCommon& common() const noexcept;
    TemplateCommon& common() noexcept;
    const SubformNode* as_subform() const noexcept { return std::get_if<SubformNode>(&node); }
    const AreaNode* as_area() const noexcept { return std::get_if<AreaNode>(&node); }
    const FieldNode* as_field() const noexcept { return std::get_if<FieldNode>(&node); }
    const DrawNode* as_draw() const noexcept { return std::get_if<DrawNode>(&node); }
    const ExclGroupNode* as_excl_group() const noexcept { return std::get_if<ExclGroupNode>(&node); }
    SubformNode* as_subform() noexcept { return std::get_if<SubformNode>(&node); }
    AreaNode* as_area() noexcept { return std::get_if<AreaNode>(&node); }
    FieldNode* as_field() noexcept { return std::get_if<FieldNode>(&node); }
    DrawNode* as_draw() noexcept { return std::get_if<DrawNode>(&node); }
    ExclGroupNode* as_excl_group() noexcept { return std::get_if<ExclGroupNode>(&node); }
};

enum class PageNumberKind : std::uint8_t { PageNumber = 0, PageCount = 1 };

// A field whose ready script writes the page number or the page count into it.
struct PageNumberField {
    std::string id;
    PageNumberKind kind = PageNumberKind::PageNumber;
    friend bool operator==(const PageNumberField&, const PageNumberField&) = default;
};

struct XfaTemplate {
    SubformNode root;
    std::vector<PageNumberField> page_number_fields;  // in tree order
    std::vector<std::string> warnings;                // in the order the readers added them
};

// Template nodes are read down to this depth below the root subform.
inline constexpr std::size_t kMaxTemplateDepth = 64;

// The template of the joined packets (or any XFA text): the first `template` element
// (in the XFA template namespace, or with a `subform` child), its first `subform` child as
// the root, the form packet's saved state applied, and the page-number fields.
XfaResult<XfaTemplate> parse_template(std::string_view text);
// The text read under the template's limits, its faults given as parse_template gives them.
XfaResult<XmlDocument> read_template_xml(std::string_view text);
// The template of a text already read: parse_template(text) is
// parse_template(*read_template_xml(text)) when the text can be read.
XfaResult<XfaTemplate> parse_template(const XmlDocument& document);

// A field's value in its saved form: for choice lists, display texts replaced by the save
// texts at the same place (a multi-select list one value a line, without repeats).
std::string field_saved_value(const FieldNode& field, std::string_view value);
// The same for one item.
std::string item_saved_value(const FieldNode& field, std::string_view value);

}  // namespace zantorel::xfa
