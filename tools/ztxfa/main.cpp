// ztxfa: the XFA form model from the command line.
//
//   ztxfa dump FILE.pdf [--json] [--pictures DIR]
//       the packets (name, bytes, encoding), whether the form is to be laid out, a stored
//       layout summary, the template tree with SOM paths and records, page areas,
//       page-number fields and warnings, and the data tree; --pictures writes each picture
//       of the template into DIR as picture-N and names the file in the dump
//   ztxfa xml FILE [--nodes N]
//       reads an XML text as the form model does and prints, as JSON, its nesting depth and
//       either the reader's error or every node (at most N, default all) with its byte range
//   ztxfa template FILE.xml [--json]
//       the template of an XML text (an XDP file, say), as in dump
//   ztxfa dates FILE
//       one request a line, tab-separated: "format VALUE PATTERN" or "parse TEXT PATTERN";
//       prints one result a line (a parse that fails prints "-")
//   ztxfa layout FILE [--json] [--svg DIR]
//       the form of a PDF or of an XDP/XML text laid out into pages: each page's size and
//       items (fills, lines, texts, pictures, widget records), the field count and the
//       warnings, or the layout's error; --svg writes each page into DIR as page-N.svg
//   ztxfa picture FILE
//       the picture kind and pixel size the layout reads from the file's header, as JSON
//   ztxfa text FILE
//       one request a line, tab-separated: "width FAMILY BOLD SIZE TEXT" prints the text's
//       width; "lines WIDTH FAMILY SIZE TEXT" prints the runs of the text laid out at that
//       width (top-aligned, no margins), one a line as JSON
//   ztxfa convert IN.pdf OUT.pdf
//       lays a dynamic form out from its template and data, writes the pages with their
//       fields into the document and saves it (incrementally); prints the summary as JSON
//   ztxfa export IN.pdf [--xdp] OUT
//       the form's data as an XML file (its data root) or, with --xdp, as an XDP file
//       whose pdf element names IN.pdf
//   ztxfa import IN.pdf DATA OUT.pdf
//       an XDP or XML data file becomes the form's data; prints the number of elements
//       imported and the warnings as JSON
//   ztxfa relayout IN.pdf OUT.pdf
//       lays a converted form out again from its own template and stored overrides, in
//       place of the pages and fields the conversion wrote; prints the summary as JSON
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "args.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/base/base64.hpp"
#include "zantorel/xfa/convert.hpp"
#include "zantorel/xfa/data_store.hpp"
#include "zantorel/xfa/dates.hpp"
#include "zantorel/xfa/layout.hpp"
#include "zantorel/xfa/packets.hpp"
#include "zantorel/xfa/paths.hpp"
#include "zantorel/xfa/pictures.hpp"
#include "zantorel/xfa/template.hpp"
#include "zantorel/xfa/text_layout.hpp"
#include "zantorel/xfa/xml.hpp"

#if __has_include(<mimalloc.h>)
#include <mimalloc.h>
#pragma weak mi_manage_os_memory
#include <sys/mman.h>

#include <cstdint>
#define ZT_ALLOCATOR_OPTIONS_KNOWN 1
#endif

using namespace zantorel;
using namespace zantorel::xfa;
using json = nlohmann::ordered_json;

namespace {

#ifdef ZT_ALLOCATOR_OPTIONS_KNOWN
// A form's packets, its data file and the pages written from them are read, copied and
// compressed whole: tens of megabytes touched once each. In 4 KiB pages the faults cost
// about as much as the parsing (some 50,000 for a relayout of a 16 MB data packet). The
// allocator is given one reserved span, backed by the system's 2 MiB pages as it is
// touched, that it neither hands back nor resets while the tool runs (a one-shot process);
// past the span it takes memory from the system as before. Nothing is reserved when the
// span cannot be mapped, nor under an allocator setting named in the environment.
constexpr std::size_t kLargePageSpan = std::size_t{1} << 30;
constexpr std::size_t kSpanAlignment = std::size_t{64} << 20;

__attribute__((constructor(202))) void give_the_allocator_large_pages() {
    if (!mi_manage_os_memory || std::getenv("MIMALLOC_RESERVE_OS_MEMORY") || std::getenv("MIMALLOC_LARGE_OS_PAGES")) return;
    void* mapped = mmap(nullptr, kLargePageSpan + kSpanAlignment, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) return;
    const auto at = reinterpret_cast<std::uintptr_t>(mapped);
    void* start = reinterpret_cast<void*>((at + kSpanAlignment - 1) & ~(kSpanAlignment - 1));
    (void)madvise(start, kLargePageSpan, MADV_HUGEPAGE);
    if (!mi_manage_os_memory(start, kLargePageSpan, true, true, true, -1)) munmap(mapped, kLargePageSpan + kSpanAlignment);
}
#endif

int usage() {
    std::fputs(
        "usage: ztxfa dump FILE.pdf [--json] [--pictures DIR]\n"
        "       ztxfa xml FILE [--nodes N]\n"
        "       ztxfa template FILE.xml [--json]\n"
        "       ztxfa dates FILE\n"
        "       ztxfa layout FILE [--json] [--svg DIR]\n"
        "       ztxfa picture FILE\n"
        "       ztxfa text FILE\n"
        "       ztxfa convert IN.pdf OUT.pdf\n"
        "       ztxfa relayout IN.pdf OUT.pdf\n"
        "       ztxfa export IN.pdf [--xdp] OUT\n"
        "       ztxfa import IN.pdf DATA OUT.pdf\n",
        stderr);
    return 2;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "ztxfa: %s\n", message.c_str());
    return 1;
}

std::optional<std::string> read_text(const std::string& path) {
    auto bytes = base::read_file(path);
    if (!bytes) return std::nullopt;
    return base::to_string(*bytes);
}

// --- names of the record values --------------------------------------------------------

std::string_view h_align_name(HAlign a) {
    switch (a) {
        case HAlign::Left: return "left";
        case HAlign::Center: return "center";
        case HAlign::Right: return "right";
        case HAlign::Justify: return "justify";
    }
    return "left";
}

std::string_view v_align_name(VAlign a) {
    switch (a) {
        case VAlign::Top: return "top";
        case VAlign::Middle: return "middle";
        case VAlign::Bottom: return "bottom";
    }
    return "top";
}

std::string_view layout_name(LayoutKind k) {
    switch (k) {
        case LayoutKind::Position: return "position";
        case LayoutKind::Tb: return "tb";
        case LayoutKind::LrTb: return "lr-tb";
        case LayoutKind::RlTb: return "rl-tb";
        case LayoutKind::Table: return "table";
        case LayoutKind::Row: return "row";
    }
    return "position";
}

std::string_view stroke_name(StrokeKind k) {
    switch (k) {
        case StrokeKind::Solid: return "solid";
        case StrokeKind::Dashed: return "dashed";
        case StrokeKind::Dotted: return "dotted";
        case StrokeKind::Raised: return "raised";
    }
    return "solid";
}

std::string_view widget_name(WidgetKind k) {
    static constexpr std::string_view names[] = {"textEdit",  "numericEdit", "dateTimeEdit", "checkButton",
                                                 "choiceList", "button",     "signature",    "imageEdit",
                                                 "barcode",   "passwordEdit", "other"};
    return names[static_cast<int>(k)];
}

std::string_view placement_name(CaptionPlacement p) {
    static constexpr std::string_view names[] = {"left", "right", "top", "bottom", "inline"};
    return names[static_cast<int>(p)];
}

std::string_view kind_name(TemplateNodeKind k) {
    static constexpr std::string_view names[] = {"subform", "area", "field", "draw", "exclGroup"};
    return names[static_cast<int>(k)];
}

// --- JSON of the records ------------------------------------------------------------

template <class T, class F>
json optional_json(const std::optional<T>& value, F&& to_json) {
    return value ? to_json(*value) : json(nullptr);
}
template <class T>
json optional_json(const std::optional<T>& value) {
    return value ? json(*value) : json(nullptr);
}

json color_json(const XfaColor& c) { return json::array({c.red, c.green, c.blue}); }

json edge_json(const XfaEdge& e) {
    return {{"thickness", e.thickness},
            {"color", color_json(e.color)},
            {"presence", presence_name(e.presence)},
            {"stroke", stroke_name(e.stroke)}};
}

json border_json(const XfaBorder& b) {
    return {{"fill", optional_json(b.fill, color_json)},
            {"top", edge_json(b.top)},
            {"right", edge_json(b.right)},
            {"bottom", edge_json(b.bottom)},
            {"left", edge_json(b.left)},
            {"presence", presence_name(b.presence)}};
}

json font_json(const FontSettings& f) {
    return {{"size", optional_json(f.size)},         {"typeface", optional_json(f.typeface)},
            {"color", optional_json(f.color, color_json)}, {"bold", optional_json(f.bold)},
            {"italic", optional_json(f.italic)},     {"underline", optional_json(f.underline)}};
}

json para_json(const ParaSettings& p) {
    return {{"h_align", optional_json(p.h_align, [](HAlign a) { return json(h_align_name(a)); })},
            {"v_align", optional_json(p.v_align, [](VAlign a) { return json(v_align_name(a)); })},
            {"line_height", optional_json(p.line_height)},
            {"margin_left", optional_json(p.margin_left)},
            {"margin_right", optional_json(p.margin_right)},
            {"space_above", optional_json(p.space_above)},
            {"space_below", optional_json(p.space_below)},
            {"text_indent", optional_json(p.text_indent)}};
}

json margin_json(const XfaMargin& m) { return json::array({m.top, m.right, m.bottom, m.left}); }

json script_json(const XfaScript& s) {
    return {{"trigger", s.trigger}, {"formcalc", s.is_formcalc}, {"source", s.source}};
}

json scripts_json(const std::vector<XfaScript>& scripts) {
    json list = json::array();
    for (const XfaScript& s : scripts) list.push_back(script_json(s));
    return list;
}

// Pictures written out by the dump, numbered in the order met.
struct PictureSink {
    std::optional<std::filesystem::path> folder;
    int written = 0;
    std::string error;

    json picture(const XfaImage& image) {
        json j = {{"kind", "image"}, {"content_type", image.content_type}, {"bytes", image.data.size()}};
        if (folder) {
            const std::filesystem::path path = *folder / ("picture-" + std::to_string(++written));
            if (auto written_ok = base::write_file_atomic(path, image.data.view()); !written_ok)
                error = written_ok.error();
            j["file"] = path.string();
        }
        return j;
    }
};

json run_style_json(const RunStyle& s) {
    return {{"size", optional_json(s.size)},
            {"bold", optional_json(s.bold)},
            {"italic", optional_json(s.italic)},
            {"underline", optional_json(s.underline)}};
}

json value_json(const XfaValue& value, PictureSink& pictures) {
    if (const std::string* text = value.as_text()) return {{"kind", "text"}, {"text", *text}};
    if (const XfaValue::Rich* rich = value.as_rich()) {
        json paragraphs = json::array();
        for (const RichParagraph& p : *rich) {
            json runs = json::array();
            for (const RichRun& r : p.runs)
                runs.push_back({{"text", r.text}, {"embed", optional_json(r.embed)}, {"style", run_style_json(r.style)}});
            paragraphs.push_back(
                {{"align", optional_json(p.align, [](HAlign a) { return json(h_align_name(a)); })}, {"runs", runs}});
        }
        return {{"kind", "rich"}, {"paragraphs", paragraphs}};
    }
    if (const XfaImage* image = value.as_image()) return pictures.picture(*image);
    if (const XfaLine* line = value.as_line()) return {{"kind", "line"}, {"edge", edge_json(line->edge)}, {"rising", line->rising}};
    if (const XfaRectangle* r = value.as_rectangle()) return {{"kind", "rectangle"}, {"border", border_json(r->border)}};
    return nullptr;
}

json common_json(const TemplateCommon& c) {
    return {{"name", optional_json(c.name)},
            {"id", optional_json(c.id)},
            {"x", optional_json(c.x)},
            {"y", optional_json(c.y)},
            {"w", optional_json(c.w)},
            {"h", optional_json(c.h)},
            {"min_w", optional_json(c.min_w)},
            {"max_w", optional_json(c.max_w)},
            {"min_h", optional_json(c.min_h)},
            {"max_h", optional_json(c.max_h)},
            {"presence", presence_name(c.presence)},
            {"anchor", json::array({c.anchor.horizontal, c.anchor.vertical})},
            {"col_span", c.col_span},
            {"margin", margin_json(c.margin)},
            {"border", optional_json(c.border, border_json)},
            {"font", font_json(c.font)},
            {"para", para_json(c.para)}};
}

json field_json(const FieldNode& f, PictureSink& pictures) {
    json j = common_json(f.common);
    j["widget"] = widget_name(f.widget);
    j["access"] = access_name(f.access);
    j["value"] = value_json(f.value, pictures);
    j["caption"] = f.caption ? json{{"placement", placement_name(f.caption->placement)},
                                    {"reserve", optional_json(f.caption->reserve)},
                                    {"presence", presence_name(f.caption->presence)},
                                    {"value", value_json(f.caption->value, pictures)},
                                    {"font", font_json(f.caption->font)},
                                    {"para", para_json(f.caption->para)}}
                             : json(nullptr);
    j["display_items"] = f.display_items;
    j["save_items"] = f.save_items;
    j["button_size"] = optional_json(f.button_size);
    j["max_chars"] = optional_json(f.max_chars);
    j["widget_border"] = optional_json(f.widget_border, border_json);
    j["widget_margin"] = margin_json(f.widget_margin);
    j["tool_tip"] = optional_json(f.tool_tip);
    j["picture"] = optional_json(f.picture);
    j["events"] = scripts_json(f.events);
    j["calculate"] = optional_json(f.calculate, script_json);
    j["validate"] = optional_json(f.validate, script_json);
    j["validate_message"] = optional_json(f.validate_message);
    j["round_shape"] = f.round_shape;
    j["multi_line"] = f.multi_line;
    j["list_box"] = f.list_box;
    j["multi_select"] = f.multi_select;
    j["text_entry"] = f.text_entry;
    j["numeric"] = f.numeric;
    return j;
}

json nodes_json(const std::vector<TemplateNode>& nodes, const std::string& parent, PictureSink& pictures);
json page_areas_json(const std::vector<PageArea>& areas, PictureSink& pictures);

json node_json(const TemplateNode& node, const std::string& som, PictureSink& pictures) {
    json j;
    if (const FieldNode* field = node.as_field()) {
        j = field_json(*field, pictures);
    } else {
        j = common_json(node.common());
    }
    j["kind"] = kind_name(node.kind());
    j["som"] = som;
    if (const SubformNode* s = node.as_subform()) {
        j["layout"] = layout_name(s->layout);
        j["occur"] = {{"min", s->occur_min}, {"max", optional_json(s->occur_max)}, {"initial", s->occur_initial}};
        j["break_before"] = s->break_before;
        j["break_after"] = s->break_after;
        j["overflow_leader"] = optional_json(s->overflow_leader);
        j["column_widths"] = s->column_widths;
        j["events"] = scripts_json(s->events);
        j["page_areas"] = s->page_areas ? page_areas_json(*s->page_areas, pictures) : json(nullptr);
        j["children"] = nodes_json(s->children, som, pictures);
    } else if (const AreaNode* a = node.as_area()) {
        j["children"] = nodes_json(a->children, som, pictures);
    } else if (const DrawNode* d = node.as_draw()) {
        j["value"] = value_json(d->value, pictures);
    } else if (const ExclGroupNode* g = node.as_excl_group()) {
        j["layout"] = layout_name(g->layout);
        j["tool_tip"] = optional_json(g->tool_tip);
        j["events"] = scripts_json(g->events);
        json fields = json::array();
        for (std::size_t i = 0; i < g->fields.size(); ++i) {
            json member = field_json(g->fields[i], pictures);
            member["kind"] = kind_name(TemplateNodeKind::Field);
            member["som"] = member_som_path(som, g->fields, i);
            fields.push_back(std::move(member));
        }
        j["fields"] = fields;
    }
    return j;
}

json nodes_json(const std::vector<TemplateNode>& nodes, const std::string& parent, PictureSink& pictures) {
    json list = json::array();
    for (std::size_t i = 0; i < nodes.size(); ++i)
        list.push_back(node_json(nodes[i], child_som_path(parent, som_step_name(nodes[i]),
                                                          sibling_occurrence_index(nodes, i)),
                                 pictures));
    return list;
}

json page_areas_json(const std::vector<PageArea>& areas, PictureSink& pictures) {
    json list = json::array();
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const PageArea& a = areas[i];
        const std::string som = page_area_som_path(a, i);
        json content = json::array();
        for (const ContentArea& c : a.content_areas) content.push_back({c.x, c.y, c.w, c.h});
        list.push_back({{"name", optional_json(a.name)},
                        {"som", som},
                        {"width", a.width},
                        {"height", a.height},
                        {"occur_max", optional_json(a.occur_max)},
                        {"content_areas", content},
                        {"nodes", nodes_json(a.nodes, som, pictures)}});
    }
    return list;
}

json template_json(const XfaTemplate& t, PictureSink& pictures) {
    TemplateNode root{t.root};
    const std::string som = child_som_path("", som_step_name(root), 0);
    json numbers = json::array();
    for (const PageNumberField& f : t.page_number_fields)
        numbers.push_back({{"id", f.id}, {"kind", f.kind == PageNumberKind::PageCount ? "page count" : "page number"}});
    return {{"root", node_json(root, som, pictures)}, {"page_number_fields", numbers}, {"warnings", t.warnings}};
}

json data_json(const DataNode& node) {
    json children = json::array();
    for (const DataNode& child : node.children) children.push_back(data_json(child));
    return {{"name", node.name}, {"value", node.value}, {"children", children}};
}

// --- the text form -----------------------------------------------------------------

void print_data(std::ostream& out, const DataNode& node, int depth) {
    out << std::string(2 * depth, ' ') << node.name;
    if (node.children.empty()) out << " = " << json(node.value).dump();
    out << "\n";
    for (const DataNode& child : node.children) print_data(out, child, depth + 1);
}

void print_nodes(std::ostream& out, const json& nodes, int depth);

void print_node(std::ostream& out, const json& node, int depth) {
    const std::string pad(2 * depth, ' ');
    out << pad << node["kind"].get<std::string>() << " " << (node["som"].get<std::string>().empty() ? "(no path)" : node["som"].get<std::string>());
    if (node.contains("widget")) out << " " << node["widget"].get<std::string>();
    if (node["presence"] != "visible") out << " " << node["presence"].get<std::string>();
    if (node.contains("value") && !node["value"].is_null()) {
        const json& v = node["value"];
        if (v["kind"] == "text") out << " value " << v["text"].dump();
        else out << " value " << v["kind"].get<std::string>();
    }
    out << "\n";
    if (node.contains("page_areas") && node["page_areas"].is_array())
        for (const json& area : node["page_areas"]) {
            out << pad << "  page area " << area["som"].get<std::string>() << " " << area["width"].dump() << " x "
                << area["height"].dump() << ", " << area["content_areas"].size() << " content area(s)\n";
            print_nodes(out, area["nodes"], depth + 2);
        }
    if (node.contains("children")) print_nodes(out, node["children"], depth + 1);
    if (node.contains("fields") && node["kind"] == "exclGroup")
        for (const json& f : node["fields"]) out << pad << "  member " << f["som"].get<std::string>() << "\n";
}

void print_nodes(std::ostream& out, const json& nodes, int depth) {
    for (const json& n : nodes) print_node(out, n, depth);
}

void print_template(std::ostream& out, const json& t) {
    print_node(out, t["root"], 1);
    for (const json& f : t["page_number_fields"])
        out << "  page-number field " << f["id"].get<std::string>() << ": " << f["kind"].get<std::string>() << "\n";
    for (const json& w : t["warnings"]) out << "  warning: " << w.get<std::string>() << "\n";
}

// --- commands ------------------------------------------------------------------------

struct Options {
    bool json_output = false;
    std::optional<std::string> pictures;
    std::optional<std::size_t> nodes;
    std::optional<std::string> svg;
    std::vector<std::string> positional;
    bool xdp = false;
};

json template_result(std::string_view text, PictureSink& pictures) {
    auto parsed = parse_template(text);
    if (!parsed) return {{"error", parsed.error().message()}};
    return template_json(*parsed, pictures);
}

int dump(const std::string& path, const Options& options) {
    auto bytes = base::read_file(path);
    if (!bytes) return fail(bytes.error());
    auto document = cos::Document::open_without_password(base::SharedBytes(std::move(*bytes)));
    if (!document) return fail(document.error().message());
    PictureSink pictures;
    if (options.pictures) pictures.folder = *options.pictures;

    json out;
    json packets = json::array();
    auto list = read_xfa_packet_list(*document);
    if (!list) return fail(list.error().message());
    for (const XfaPacket& p : *list) {
        const auto decoded = decode_packet_text(p.bytes);
        packets.push_back({{"name", optional_json(p.name)},
                           {"object", p.id ? json(std::to_string(p.id->number) + " " + std::to_string(p.id->generation))
                                           : json(nullptr)},
                           {"bytes", p.bytes.size()},
                           {"encoding", decoded ? json(encoding_name(decoded->encoding)) : json("not valid text")}});
    }
    out["packets"] = packets;
    out["needs_conversion"] = needs_xfa_conversion(*document);
    const auto summary = read_xfa_layout_summary(*document);
    out["layout_summary"] = summary ? json{{"pages", summary->pages}, {"fields", summary->fields}, {"warnings", summary->warnings}}
                                    : json(nullptr);
    auto joined = read_xfa_packets(*document);
    if (!joined) return fail(joined.error().message());
    if (*joined) {
        out["text_bytes"] = (*joined)->text.size();
        out["needs_rendering"] = (*joined)->needs_rendering;
        out["has_fields"] = (*joined)->has_fields;
        out["template"] = template_result((*joined)->text, pictures);
        const auto data = read_xfa_data((*joined)->text);
        out["data"] = data ? data_json(*data) : json(nullptr);
    } else {
        out["template"] = nullptr;
        out["data"] = nullptr;
    }
    if (!pictures.error.empty()) return fail(pictures.error);

    if (options.json_output) {
        std::cout << out.dump(1) << "\n";
        return 0;
    }
    std::cout << "packets:\n";
    for (const json& p : out["packets"])
        std::cout << "  " << (p["name"].is_null() ? "(unnamed)" : p["name"].get<std::string>()) << ": "
                  << p["bytes"].get<std::uint64_t>() << " bytes, " << p["encoding"].get<std::string>() << "\n";
    std::cout << "needs conversion: " << (out["needs_conversion"].get<bool>() ? "yes" : "no") << "\n";
    if (summary)
        std::cout << "layout summary: " << summary->pages << " page(s), " << summary->fields << " field(s), "
                  << summary->warnings.size() << " warning(s)\n";
    if (out["template"].is_null()) {
        std::cout << "template: none\n";
    } else if (out["template"].contains("error")) {
        std::cout << "template: " << out["template"]["error"].get<std::string>() << "\n";
    } else {
        std::cout << "template:\n";
        print_template(std::cout, out["template"]);
    }
    std::cout << "data:" << (out["data"].is_null() ? " none" : "") << "\n";
    if (*joined)
        if (const auto data = read_xfa_data((*joined)->text)) print_data(std::cout, *data, 1);
    return 0;
}

std::string_view node_kind_name(XmlNodeKind kind) {
    switch (kind) {
        case XmlNodeKind::Document: return "document";
        case XmlNodeKind::Element: return "element";
        case XmlNodeKind::Text: return "text";
        case XmlNodeKind::Comment: return "comment";
        case XmlNodeKind::ProcessingInstruction: return "pi";
    }
    return "document";
}

int xml(const std::string& path, const Options& options) {
    const auto text = read_text(path);
    if (!text) return fail("cannot read " + path);
    json out;
    out["depth"] = max_element_depth(*text);
    auto document = read_xml(*text, XmlReadLimits{kMaxXmlDepth, kTemplateNodeLimit});
    if (!document) {
        out["error"] = document.error().message();
        std::cout << out.dump() << "\n";
        return 0;
    }
    json nodes = json::array();
    const std::size_t most = options.nodes.value_or(SIZE_MAX);
    for (std::uint32_t id = 1; id < document->node_count() && nodes.size() < most; ++id) {
        const XmlNode node = document->node(id);
        json j = {{"kind", node_kind_name(node.kind())},
                  {"start", node.range().start},
                  {"end", node.range().end},
                  {"parent", node.parent().id()}};
        if (node.is_element()) {
            j["name"] = node.local_name();
            j["prefix"] = node.prefix();
            j["namespace"] = node.namespace_name();
            json attributes = json::array();
            for (const XmlAttribute& a : node.attributes())
                attributes.push_back({a.prefix, a.local_name, a.namespace_name, a.value});
            j["attributes"] = attributes;
            j["text"] = element_text(node);
        } else {
            if (node.kind() == XmlNodeKind::ProcessingInstruction) j["name"] = node.local_name();
            j["text"] = node.text();
            if (node.is_cdata()) j["cdata"] = true;
        }
        nodes.push_back(j);
    }
    out["nodes"] = nodes;
    std::cout << out.dump() << "\n";
    return 0;
}

int template_command(const std::string& path, const Options& options) {
    const auto text = read_text(path);
    if (!text) return fail("cannot read " + path);
    PictureSink pictures;
    if (options.pictures) pictures.folder = *options.pictures;
    const json t = template_result(*text, pictures);
    if (options.json_output) {
        std::cout << t.dump(1) << "\n";
    } else if (t.contains("error")) {
        std::cout << "template: " << t["error"].get<std::string>() << "\n";
    } else {
        print_template(std::cout, t);
    }
    return 0;
}

// The tab-separated fields of a request line, padded to at least `count`.
std::vector<std::string> request_fields(const std::string& line, std::size_t count) {
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, '\t')) fields.push_back(field);
    while (fields.size() < count) fields.emplace_back();
    return fields;
}

int dates(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot read " + path);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = request_fields(line, 3);
        if (fields[0] == "format") {
            std::cout << format_data_date(fields[1], fields[2]) << "\n";
        } else if (fields[0] == "parse") {
            const auto parsed = parse_display_date(fields[1], fields[2]);
            std::cout << (parsed ? *parsed : "-") << "\n";
        } else {
            return fail("unknown request " + fields[0]);
        }
    }
    return 0;
}

int picture(const std::string& path) {
    const auto bytes = base::read_file(path);
    if (!bytes) return fail("cannot read " + path);
    json out;
    const std::optional<PictureKind> kind = picture_kind(*bytes);
    constexpr const char* kKindNames[] = {"jpeg", "png", "gif"};
    out["kind"] = kind ? json(kKindNames[static_cast<int>(*kind)]) : json(nullptr);
    const std::optional<PictureSize> size = picture_size(*bytes);
    out["width"] = size ? json(size->width) : json(nullptr);
    out["height"] = size ? json(size->height) : json(nullptr);
    out["within_limits"] = picture_size_within_limits(*bytes).has_value();
    if (const std::optional<JpegHeader> header = jpeg_header(*bytes)) {
        out["components"] = header->components;
        out["adobe"] = header->adobe;
    }
    std::cout << out.dump() << "\n";
    return 0;
}

double rounded(double x) { return std::round(x * 100) / 100; }

json rgb_json(double r, double g, double b) { return json::array({rounded(r), rounded(g), rounded(b)}); }

constexpr const char* kFamilyNames[] = {"helvetica", "courier", "times"};

json widget_json(const XfaWidget& w) {
    json j;
    constexpr const char* kKinds[] = {"text", "password", "choice", "signature", "image", "date", "check", "radio", "button"};
    j["kind"] = kKinds[w.kind.kind.index()];
    j["partial_name"] = w.partial_name;
    j["som_path"] = w.som_path;
    j["rect"] = json::array({rounded(w.x), rounded(w.y), rounded(w.w), rounded(w.h)});
    j["value"] = w.value ? json(*w.value) : json(nullptr);
    j["default_value"] = w.default_value ? json(*w.default_value) : json(nullptr);
    if (w.tool_tip) j["tool_tip"] = *w.tool_tip;
    if (w.max_length) j["max_length"] = *w.max_length;
    if (!w.item_texts.empty()) j["item_texts"] = w.item_texts;
    if (const auto* choice = std::get_if<XfaWidgetKind::Choice>(&w.kind.kind)) {
        json items = json::array();
        for (const auto& [save, display] : choice->items) items.push_back({save, display});
        j["items"] = items;
        j["list_box"] = choice->list_box;
        j["multi_select"] = choice->multi_select;
        j["text_entry"] = choice->text_entry;
    } else if (const auto* date = std::get_if<XfaWidgetKind::Date>(&w.kind.kind)) {
        j["pattern"] = date->pattern;
    } else if (const auto* check = std::get_if<XfaWidgetKind::Check>(&w.kind.kind)) {
        j["on_value"] = check->on_value;
    } else if (const auto* radio = std::get_if<XfaWidgetKind::Radio>(&w.kind.kind)) {
        j["group"] = radio->group_name;
        j["on_value"] = radio->on_value;
    } else if (const auto* button = std::get_if<XfaWidgetKind::Button>(&w.kind.kind)) {
        j["caption"] = button->caption;
    }
    if (w.action) {
        constexpr const char* kActions[] = {"reset", "print", "save_as", "open_url", "run_script"};
        j["action"] = kActions[w.action->action.index()];
        if (const auto* url = std::get_if<WidgetAction::OpenUrl>(&w.action->action)) j["address"] = url->address;
        if (const auto* script = std::get_if<WidgetAction::RunScript>(&w.action->action)) j["script"] = script->script;
    }
    constexpr const char* kBorders[] = {"none", "box", "underline"};
    json look{{"kind", kBorders[static_cast<int>(w.look.border_kind)]}, {"width", rounded(w.look.border_width)}};
    if (w.look.border_color) look["color"] = rgb_json(w.look.border_color->r, w.look.border_color->g, w.look.border_color->b);
    if (w.look.fill) look["fill"] = rgb_json(w.look.fill->r, w.look.fill->g, w.look.fill->b);
    j["look"] = look;
    j["font"] = {{"family", kFamilyNames[static_cast<int>(w.font.family)]}, {"size", rounded(w.font.size)},
                 {"bold", w.font.bold}, {"italic", w.font.italic}};
    j["multi_line"] = w.multi_line;
    j["read_only"] = w.read_only;
    return j;
}

json item_json(const PageItem& item) {
    if (const auto* f = item.as_fill())
        return {{"fill", json::array({rounded(f->x), rounded(f->y), rounded(f->w), rounded(f->h)})},
                {"color", rgb_json(f->r, f->g, f->b)}};
    if (const auto* l = item.as_line())
        return {{"line", json::array({rounded(l->x0), rounded(l->y0), rounded(l->x1), rounded(l->y1)})},
                {"width", rounded(l->width)}, {"color", rgb_json(l->r, l->g, l->b)}, {"dashed", l->dashed}};
    if (const auto* t = item.as_text())
        return {{"text", t->text}, {"at", json::array({rounded(t->x), rounded(t->y)})},
                {"font", standard_font_resource(t->style).base_font}, {"size", rounded(t->style.size)},
                {"color", rgb_json(t->style.r, t->style.g, t->style.b)}};
    if (const auto* i = item.as_image())
        return {{"image", json::array({rounded(i->x), rounded(i->y), rounded(i->w), rounded(i->h)})},
                {"bytes", i->data.size()}, {"content_type", i->content_type}};
    if (const auto* f = item.as_field()) return {{"field", widget_json(*f->widget)}};
    return {};
}

std::string svg_escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out.push_back(c);
    }
    return out;
}

std::string svg_color(double r, double g, double b) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", static_cast<int>(std::lround(std::clamp(r, 0.0, 1.0) * 255)),
                  static_cast<int>(std::lround(std::clamp(g, 0.0, 1.0) * 255)),
                  static_cast<int>(std::lround(std::clamp(b, 0.0, 1.0) * 255)));
    return buffer;
}

std::string page_svg(const LaidOutPage& page) {
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << page.width << "\" height=\"" << page.height
        << "\" viewBox=\"0 0 " << page.width << " " << page.height << "\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    constexpr const char* kSvgFamilies[] = {"Helvetica, Arial, sans-serif", "Courier, monospace", "Times, serif"};
    for (const PageItem& item : page.items) {
        if (const auto* f = item.as_fill()) {
            svg << "<rect x=\"" << f->x << "\" y=\"" << f->y << "\" width=\"" << f->w << "\" height=\"" << f->h
                << "\" fill=\"" << svg_color(f->r, f->g, f->b) << "\"/>\n";
        } else if (const auto* l = item.as_line()) {
            svg << "<line x1=\"" << l->x0 << "\" y1=\"" << l->y0 << "\" x2=\"" << l->x1 << "\" y2=\"" << l->y1
                << "\" stroke=\"" << svg_color(l->r, l->g, l->b) << "\" stroke-width=\"" << l->width << "\""
                << (l->dashed ? " stroke-dasharray=\"3 2\"" : "") << "/>\n";
        } else if (const auto* t = item.as_text()) {
            svg << "<text x=\"" << t->x << "\" y=\"" << t->y << "\" font-size=\"" << t->style.size << "\" font-family=\""
                << kSvgFamilies[static_cast<int>(t->style.family)] << "\"" << (t->style.bold ? " font-weight=\"bold\"" : "")
                << (t->style.italic ? " font-style=\"italic\"" : "") << " fill=\"" << svg_color(t->style.r, t->style.g, t->style.b)
                << "\" xml:space=\"preserve\">" << svg_escape(t->text) << "</text>\n";
        } else if (const auto* i = item.as_image()) {
            const auto kind = picture_kind(i->data.view());
            constexpr const char* kTypes[] = {"image/jpeg", "image/png", "image/gif"};
            svg << "<image x=\"" << i->x << "\" y=\"" << i->y << "\" width=\"" << i->w << "\" height=\"" << i->h
                << "\" preserveAspectRatio=\"none\" href=\"data:" << (kind ? kTypes[static_cast<int>(*kind)] : "application/octet-stream")
                << ";base64," << base::encode_base64(i->data.view()) << "\"/>\n";
        } else if (const auto* field = item.as_field()) {
            const XfaWidget& w = *field->widget;
            svg << "<rect x=\"" << w.x << "\" y=\"" << w.y << "\" width=\"" << w.w << "\" height=\"" << w.h
                << "\" fill=\"" << (w.look.fill ? svg_color(w.look.fill->r, w.look.fill->g, w.look.fill->b) : std::string("#e8eefc"))
                << "\" stroke=\"#3060c0\" stroke-width=\"0.5\" stroke-dasharray=\"2 1\"/>\n";
            const std::string shown = w.value ? *w.value : w.partial_name;
            svg << "<text x=\"" << w.x + 1.5 << "\" y=\"" << w.y + std::min(w.h - 1.5, w.font.size) << "\" font-size=\""
                << std::min(w.font.size, std::max(w.h - 2, 1.0)) << "\" font-family=\"" << kSvgFamilies[static_cast<int>(w.font.family)]
                << "\" fill=\"#3060c0\">" << svg_escape(shown) << "</text>\n";
        }
    }
    svg << "</svg>\n";
    return svg.str();
}

struct LoadedForm {
    XfaTemplate form;
    std::optional<DataNode> data;
};

std::expected<LoadedForm, std::string> load_form(const std::string& path) {
    auto bytes = base::read_file(path);
    if (!bytes) return std::unexpected("cannot read " + path);
    std::string text;
    if (base::to_string(*bytes).starts_with("%PDF")) {
        auto document = cos::Document::open_without_password(base::SharedBytes(std::move(*bytes)));
        if (!document) return std::unexpected(document.error().message());
        auto joined = read_xfa_packets(*document);
        if (!joined) return std::unexpected(joined.error().message());
        if (!*joined) return std::unexpected(XfaError::not_xfa().message());
        text = (*joined)->text;
    } else {
        text = base::to_string(*bytes);
    }
    auto parsed = read_xfa_form(text);
    if (!parsed) return std::unexpected(parsed.error().message());
    return LoadedForm{std::move(parsed->form_template), std::move(parsed->data)};
}

void write_page_svgs(const LaidOutForm& laid, const std::string& folder) {
    std::filesystem::create_directories(folder);
    for (std::size_t i = 0; i < laid.pages.size(); ++i) {
        std::ofstream svg(std::filesystem::path(folder) / ("page-" + std::to_string(i + 1) + ".svg"));
        svg << page_svg(laid.pages[i]);
    }
}

json layout_json(const LaidOutForm& laid) {
    json out;
    json pages = json::array();
    for (const LaidOutPage& page : laid.pages) {
        json items = json::array();
        for (const PageItem& item : page.items) items.push_back(item_json(item));
        pages.push_back({{"width", rounded(page.width)}, {"height", rounded(page.height)}, {"items", items}});
    }
    out["pages"] = pages;
    out["field_count"] = laid.field_count;
    out["warnings"] = laid.warnings;
    return out;
}

// The summary of a layout: its page and field counts, each page's size and items by kind, and the warnings.
void print_layout_summary(const LaidOutForm& laid) {
    std::printf("pages: %zu\nfields: %llu\n", laid.pages.size(), static_cast<unsigned long long>(laid.field_count));
    for (std::size_t i = 0; i < laid.pages.size(); ++i) {
        const LaidOutPage& page = laid.pages[i];
        std::size_t counts[5] = {};
        for (const PageItem& item : page.items) ++counts[item.item.index()];
        std::printf("page %zu: %g x %g, %zu fills, %zu lines, %zu texts, %zu pictures, %zu fields\n", i + 1, page.width,
                    page.height, counts[0], counts[1], counts[2], counts[3], counts[4]);
    }
    for (const std::string& warning : laid.warnings) std::printf("warning: %s\n", warning.c_str());
}

int layout(const std::string& path, const Options& options) {
    auto loaded = load_form(path);
    if (!loaded) return fail(loaded.error());
    const auto laid = lay_out_form(loaded->form, loaded->data ? &*loaded->data : nullptr);
    if (laid && options.svg) write_page_svgs(*laid, *options.svg);
    if (options.json_output) {
        const json out = laid ? layout_json(*laid) : json{{"error", laid.error().message()}};
        std::cout << out.dump(1) << "\n";
    } else if (!laid) {
        std::cout << "layout: " << laid.error().message() << "\n";
    } else {
        print_layout_summary(*laid);
    }
    return laid ? 0 : 1;
}

std::optional<StandardFamily> family_named(std::string_view name) {
    if (name == "helvetica") return StandardFamily::Helvetica;
    if (name == "courier") return StandardFamily::Courier;
    if (name == "times") return StandardFamily::Times;
    return std::nullopt;
}

int text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot read " + path);
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = request_fields(line, 5);
        TextStyle style;
        if (fields[0] == "width") {
            const auto family = family_named(fields[1]);
            if (!family) return fail("unknown family " + fields[1]);
            style.family = *family;
            style.bold = fields[2] == "bold";
            const auto size = tools::parse_value<double>(fields[3]);
            if (!size) return fail("not a font size: " + fields[3]);
            style.size = *size;
            std::printf("%.6f\n", text_run_width(style, fields[4]));
        } else if (fields[0] == "lines") {
            const auto family = family_named(fields[2]);
            if (!family) return fail("unknown family " + fields[2]);
            style.family = *family;
            const auto size = tools::parse_value<double>(fields[3]);
            const auto width = tools::parse_value<double>(fields[1]);
            if (!size) return fail("not a font size: " + fields[3]);
            if (!width) return fail("not a width: " + fields[1]);
            style.size = *size;
            const LaidOutText laid = lay_out_text_lines(plain_text_paragraphs(fields[4]),
                                                        {0, 0, *width, 0}, XfaPara{}, style, {});
            json runs = json::array();
            for (const TextRun& run : laid.runs) runs.push_back({{"text", run.text}, {"x", run.x}, {"y", run.y}});
            std::cout << json{{"height", laid.height}, {"runs", runs}}.dump() << "\n";
        } else {
            return fail("unknown request " + fields[0]);
        }
    }
    return 0;
}

std::expected<cos::Document, std::string> open_pdf(const std::string& path) {
    auto bytes = base::read_file(path);
    if (!bytes) return std::unexpected("cannot read " + path);
    auto document = cos::Document::open_without_password(base::SharedBytes(std::move(*bytes)));
    if (!document) return std::unexpected(document.error().message());
    return std::move(*document);
}

int save_pdf(const cos::Document& document, const std::string& path) {
    auto saved = document.save(cos::SaveOptions::defaults());
    if (!saved) return fail(saved.error().message());
    if (auto written = base::write_file_atomic(path, *saved); !written) return fail(written.error());
    return 0;
}

json summary_json(const XfaLayoutSummary& summary) {
    return json{{"pages", summary.pages}, {"fields", summary.fields}, {"source_bytes", summary.source_bytes},
                {"warnings", summary.warnings}};
}

int convert(const std::string& in, const std::string& out) {
    auto document = open_pdf(in);
    if (!document) return fail(document.error());
    auto summary = convert_xfa(*document);
    if (!summary) return fail(summary.error().message());
    if (int saved = save_pdf(*document, out); saved != 0) return saved;
    std::cout << summary_json(*summary).dump(2) << "\n";
    return 0;
}

int relayout(const std::string& in, const std::string& out) {
    auto document = open_pdf(in);
    if (!document) return fail(document.error());
    auto packets = read_xfa_packets(*document);
    if (!packets) return fail(packets.error().message());
    if (!*packets) return fail(XfaError::not_xfa().message());
    auto form = read_xfa_form((*packets)->text);
    if (!form) return fail(form.error().message());
    // The packets' text (megabytes with a long data packet) goes before the pages are
    // written, which take its memory again instead of more.
    const std::size_t source_bytes = (*packets)->text.size();
    std::string().swap((*packets)->text);
    auto summary = relayout_xfa_form(*document, form->form_template, form->data, source_bytes);
    if (!summary) return fail(summary.error().message());
    if (int saved = save_pdf(*document, out); saved != 0) return saved;
    std::cout << summary_json(*summary).dump(2) << "\n";
    return 0;
}

int export_data(const std::string& in, bool as_xdp, const std::string& out) {
    auto document = open_pdf(in);
    if (!document) return fail(document.error());
    auto text = export_xfa_data(*document, as_xdp, std::filesystem::path(in).filename().string());
    if (!text) return fail(text.error().message());
    if (auto written = base::write_file_atomic(out, base::as_bytes(*text)); !written) return fail(written.error());
    return 0;
}

// The bytes as text when they are UTF-8 that no UTF-16 mark opens, without a leading
// byte order mark; none when they need decoding or are not text.
std::optional<std::string_view> utf8_text(base::ByteView bytes) {
    const auto opens = [&](std::initializer_list<base::Byte> mark) {
        return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
    };
    if (opens({0xFE, 0xFF}) || opens({0xFF, 0xFE}) || opens({0x00, 0x3C}) || opens({0x3C, 0x00})) return std::nullopt;
    if (opens({0xEF, 0xBB, 0xBF})) bytes = bytes.subspan(3);
    if (!base::is_valid_utf8(bytes)) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

int import_data(const std::string& in, const std::string& data, const std::string& out) {
    auto document = open_pdf(in);
    if (!document) return fail(document.error());
    // The form's data root is read from its template only when the file's root must bear
    // its name (an XDP or datasets file needs none).
    const DataRootSource data_root = [&]() -> std::optional<std::string> {
        if (auto form_template = load_xfa_template(*document)) return form_template->root.common.name;
        return std::nullopt;
    };
    auto bytes = base::read_file(data);
    if (!bytes) return fail("cannot read " + data);
    // UTF-8 is read where it lies, without a decoded copy (a data file may be megabytes
    // long); UTF-16 is decoded, and its bytes go once they are.
    std::optional<PacketText> decoded;
    std::string_view text;
    if (std::optional<std::string_view> utf8 = utf8_text(*bytes)) {
        text = *utf8;
    } else {
        decoded = decode_packet_text(*bytes);
        base::ByteVec().swap(*bytes);
        if (!decoded) return fail("the data file is neither UTF-8 nor UTF-16");
        text = decoded->text;
    }
    auto imported = import_xfa_data(*document, text, data_root, std::nullopt);
    if (!imported) return fail(imported.error().message());
    if (int saved = save_pdf(*document, out); saved != 0) return saved;
    std::cout << json{{"elements", imported->elements}, {"warnings", imported->write.warnings}}.dump(2) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    const std::string path = argv[2];
    Options options;
    for (int i = 3; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--json") {
            options.json_output = true;
        } else if (arg == "--xdp") {
            options.xdp = true;
        } else if (arg == "--pictures" && i + 1 < argc) {
            options.pictures = argv[++i];
        } else if (arg == "--svg" && i + 1 < argc) {
            options.svg = argv[++i];
        } else if (arg == "--nodes" && i + 1 < argc) {
            const auto nodes = tools::parse_value<std::uint64_t>(argv[++i]);
            if (!nodes) return usage();
            options.nodes = *nodes;
        } else if (!arg.starts_with("--")) {
            options.positional.emplace_back(arg);
        } else {
            return usage();
        }
    }
    if (command == "convert" && options.positional.size() == 1) return convert(path, options.positional[0]);
    if (command == "relayout" && options.positional.size() == 1) return relayout(path, options.positional[0]);
    if (command == "export" && options.positional.size() == 1) return export_data(path, options.xdp, options.positional[0]);
    if (command == "import" && options.positional.size() == 2)
        return import_data(path, options.positional[0], options.positional[1]);
    if (!options.positional.empty()) return usage();
    if (command == "dump") return dump(path, options);
    if (command == "xml") return xml(path, options);
    if (command == "template") return template_command(path, options);
    if (command == "dates") return dates(path);
    if (command == "picture") return picture(path);
    if (command == "layout") return layout(path, options);
    if (command == "text") return text(path);
    return usage();
}
