// The element readers of the template parser, one record each, for the parser and for
// code that reads one element of a template on its own. None of them fails: what is
// missing or unreadable gives the record's default, and the only side output is the
// parser's warning list. Child elements are found by local name in any namespace,
// attributes only when written without a prefix; keywords compare exactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/xfa/template.hpp"
#include "zantorel/xfa/xml.hpp"

namespace zantorel::xfa {

using Warnings = std::vector<std::string>;

// A number with an optional unit (pt, mm, cm, in, px, pc; none is points) in points,
// clamped to -100000..100000; none when it cannot be read.
std::optional<double> parse_measurement(std::string_view text);
// "r,g,b" in 0..255; none without three readable parts.
std::optional<XfaColor> parse_color(std::string_view text);

TemplateCommon read_common(XmlNode element);
FieldNode read_field(XmlNode element, Warnings& warnings);
DrawNode read_draw(XmlNode element, Warnings& warnings);
ExclGroupNode read_excl_group(XmlNode element, Warnings& warnings);

// The readers of one property element take an empty node where the element is missing.
FontSettings read_font(XmlNode element);
ParaSettings read_para(XmlNode element);
XfaMargin read_margin(XmlNode element);
std::optional<XfaBorder> read_border(XmlNode element);
XfaEdge read_edge(XmlNode element);
std::optional<XfaColor> read_fill(XmlNode element);

LayoutKind read_layout_kind(std::optional<std::string_view> text);
std::optional<HAlign> read_h_align(std::optional<std::string_view> text);
Anchor read_anchor(std::optional<std::string_view> text);

// The scripts of the first 64 `event` children.
std::vector<XfaScript> read_events(XmlNode element);
XfaScript read_script(XmlNode script, std::string trigger);
// The entries of an `items` element, at most 1000; `overflow` is set when there are more.
std::vector<std::string> read_items(XmlNode items, bool& overflow);

// The content of a `value` element; picture problems are added to the warnings.
XfaValue read_value(XmlNode element, Warnings& warnings);
// Appends the rich text below `element` to the paragraphs and their flags (set for a
// paragraph a line break opened); stops below depth 64.
void read_rich_text(XmlNode element, const RunStyle& style, std::vector<RichParagraph>& paragraphs,
                    std::vector<bool>& line_break_flags, std::size_t depth);
RunStyle read_run_style(const RunStyle& parent, std::optional<std::string_view> style);

// The node of a container element at a depth below the root subform; none for elements
// that make no node and below depth 64.
std::optional<TemplateNode> read_template_node(XmlNode element, Warnings& warnings, std::size_t depth);
SubformNode parse_subform(XmlNode element, Warnings& warnings, std::size_t depth);

// The page areas of a `pageSet`: its own first, then those of its nested page sets.
std::vector<PageArea> parse_page_set(XmlNode element, Warnings& warnings, std::size_t depth);
std::vector<ContentArea> read_content_areas(XmlNode page_area, double width, double height);

}  // namespace zantorel::xfa
