// Shaped Thai and Arabic lines of added text: Type3 fonts made from the shaping
// faces' outlines, and the text object that draws the lines through them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "../lib/objects.hpp"
#include "content_text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/edit/added_text.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/fonts/type0.hpp"

namespace zantorel::edit {

namespace {

using cos::Dictionary;
using cos::Object;

std::string hex_byte(std::size_t value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(value & 0xFF));
    return buf;
}

std::string n(double x) { return format_number(x); }

void append_line(std::string& out, std::initializer_list<std::string_view> tokens) {
    bool first = true;
    for (std::string_view token : tokens) {
        if (!first) out += ' ';
        out += token;
        first = false;
    }
    out += '\n';
}

struct GlyphBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool drawn = false;
};

// The glyph program's path lines and the box of what they draw, in glyph space.
GlyphBox glyph_paths(const fonts::ShapedCluster& cluster, const OutlineTable& outlines, std::string& paths) {
    GlyphBox box;
    for (const fonts::ClusterGlyph& placement : cluster.glyphs) {
        auto it = outlines.find({cluster.face, placement.glyph});
        if (it == outlines.end()) continue;
        const fonts::GlyphOutline& outline = it->second;
        for (const fonts::OutlineContour& contour : outline.paths) {
            for (std::size_t i = 0; i < contour.size(); ++i)
                append_line(paths, {n((contour[i].x + placement.x) * 1000), n((contour[i].y + placement.y) * 1000),
                                    i == 0 ? "m" : "l"});
            append_line(paths, {"h"});
        }
        const double x0 = outline.min_x + placement.x, y0 = outline.min_y + placement.y;
        const double x1 = outline.max_x + placement.x, y1 = outline.max_y + placement.y;
        if (!box.drawn) {
            box = {x0, y0, x1, y1, true};
        } else {
            box.x0 = std::min(box.x0, x0);
            box.y0 = std::min(box.y0, y0);
            box.x1 = std::max(box.x1, x1);
            box.y1 = std::max(box.y1, y1);
        }
    }
    return box;
}

std::string to_unicode_map(const std::vector<std::string>& entries) {
    std::string out =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CMapType 2 def\n1 begincodespacerange\n"
        "<01> <FF>\nendcodespacerange\n";
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        const std::size_t count = std::min<std::size_t>(100, entries.size() - i);
        out += std::to_string(count) + " beginbfchar\n";
        for (std::size_t k = i; k < i + count; ++k) out += entries[k];
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return out;
}

// One showing operation of a line: its font and what follows the font's Tf.
struct ShowPiece {
    std::string font;
    std::string body;
};

std::string face_name(std::span<const fonts::ShapedCluster> clusters, const ScriptFaces& faces) {
    if (clusters.empty()) return "Zantorel Shaped Text";
    const ShapingFace face = clusters.front().face;
    if (std::ranges::any_of(clusters, [&](const auto& c) { return c.face != face; })) return "Zantorel Shaped Text";
    if (auto family = faces.family_name(face)) return *family;
    return face == ShapingFace::Thai ? "Thai" : "Arabic";
}

Object real_array(std::initializer_list<double> values) {
    cos::Array out;
    for (double v : values) out.push_back(Object::real(v));
    return Object::array(std::move(out));
}

// Two clusters draw the same when glyphs, placements, text, advance and face agree
// (where in the text they came from does not count).
std::string cluster_key(const fonts::ShapedCluster& cluster) {
    std::string key;
    const auto put = [&](const void* p, std::size_t size) { key.append(static_cast<const char*>(p), size); };
    put(&cluster.face, sizeof cluster.face);
    put(&cluster.advance, sizeof cluster.advance);
    const std::size_t text_size = cluster.text.size();
    put(&text_size, sizeof text_size);
    key += cluster.text;
    for (const fonts::ClusterGlyph& g : cluster.glyphs) {
        put(&g.glyph, sizeof g.glyph);
        put(&g.x, sizeof g.x);
        put(&g.y, sizeof g.y);
    }
    return key;
}

EditError outline_error(fonts::ShapingFaceOutlineError error, const fonts::ShapedCluster& cluster) {
    ShapingFailure kind = ShapingFailure::TooComplex;
    if (error == fonts::ShapingFaceOutlineError::FaceAbsent) kind = ShapingFailure::FaceMissing;
    if (error == fonts::ShapingFaceOutlineError::BadGlyph) kind = ShapingFailure::CannotShow;
    return cluster.face == ShapingFace::Thai ? thai_text_error(kind, cluster.text)
                                             : arabic_text_error(kind, cluster.text);
}



}  // namespace

std::string standard_font_resource_name(fonts::StandardFont font) {
    std::string name = "ZTF";
    for (char c : fonts::standard_font_name(font))
        if (c != '-') name += c;
    return name;
}

EditResult<cos::ObjectId> build_shaped_type3_font(cos::Document& document, std::span<const fonts::ShapedCluster> clusters,
                                                  const OutlineTable& outlines, const ScriptFaces& faces) {
    Dictionary char_procs;
    cos::Array differences{Object::from_i64(1)};
    cos::Array widths;
    std::vector<std::string> unicode_entries;
    double box_x0 = 0, box_y0 = 0, box_x1 = 0, box_y1 = 0;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        const fonts::ShapedCluster& cluster = clusters[i];
        const std::size_t code = i + 1;
        std::string paths;
        const GlyphBox drawn = glyph_paths(cluster, outlines, paths);
        double llx = 0, lly = 0, urx = 0, ury = 0;
        if (drawn.drawn) {
            llx = std::floor(drawn.x0 * 1000);
            lly = std::floor(drawn.y0 * 1000);
            urx = std::ceil(drawn.x1 * 1000);
            ury = std::ceil(drawn.y1 * 1000);
        }
        std::string program;
        append_line(program, {n(cluster.advance * 1000), "0", n(llx), n(lly), n(urx), n(ury), "d1"});
        if (!paths.empty()) {
            program += paths;
            append_line(program, {"f"});
        }
        auto stream = detail::add_new_object(
            document, Object::stream(cos::Stream::new_flate(Dictionary(), base::as_bytes(std::string_view(program)))));
        if (!stream) return std::unexpected(stream.error());
        const std::string glyph_name = "g" + hex_byte(code);
        char_procs.set(glyph_name, Object::reference(*stream));
        differences.push_back(Object::name(glyph_name));
        widths.push_back(Object::real(std::round(cluster.advance * 1000)));
        if (!cluster.text.empty())
            unicode_entries.push_back("<" + hex_byte(code) + "> <" + fonts::utf16_hex(cluster.text) + ">\n");
        box_x0 = std::min(box_x0, llx);
        box_y0 = std::min(box_y0, lly);
        box_x1 = std::max(box_x1, urx);
        box_y1 = std::max(box_y1, ury);
    }
    const std::string cmap = to_unicode_map(unicode_entries);
    auto to_unicode = detail::add_new_object(
        document, Object::stream(cos::Stream::new_flate(Dictionary(), base::as_bytes(std::string_view(cmap)))));
    if (!to_unicode) return std::unexpected(to_unicode.error());

    const std::string name = face_name(clusters, faces);
    std::string compact;
    for (char c : name)
        if (c != ' ') compact += c;
    Dictionary descriptor;
    descriptor.set("Type", Object::name("FontDescriptor"));
    descriptor.set("FontName", Object::name(compact));
    descriptor.set("FontFamily", Object::string(cos::PdfString::literal(name)));
    descriptor.set("Flags", Object::from_i64(4));
    descriptor.set("ItalicAngle", Object::from_i64(0));
    auto descriptor_id = detail::add_new_object(document, Object::from_dictionary(std::move(descriptor)));
    if (!descriptor_id) return std::unexpected(descriptor_id.error());

    Dictionary encoding;
    encoding.set("Type", Object::name("Encoding"));
    encoding.set("Differences", Object::array(std::move(differences)));
    Dictionary font;
    font.set("Type", Object::name("Font"));
    font.set("Subtype", Object::name("Type3"));
    font.set("FontDescriptor", Object::reference(*descriptor_id));
    font.set("FontBBox", real_array({box_x0, box_y0, box_x1, box_y1}));
    font.set("FontMatrix", Object::array({Object::real(0.001), Object::from_i64(0), Object::from_i64(0),
                                          Object::real(0.001), Object::from_i64(0), Object::from_i64(0)}));
    font.set("FirstChar", Object::from_i64(1));
    font.set("LastChar", Object::from_i64(static_cast<std::int64_t>(clusters.size())));
    font.set("Widths", Object::array(std::move(widths)));
    font.set("Encoding", Object::from_dictionary(std::move(encoding)));
    font.set("CharProcs", Object::from_dictionary(std::move(char_procs)));
    font.set("ToUnicode", Object::reference(*to_unicode));
    return detail::add_new_object(document, Object::from_dictionary(std::move(font)));
}

EditResult<void> write_shaped_added_text(cos::Document& document, const AddedText& item,
                                         std::span<const ShapedLine> lines, const Dictionary& used_font_names,
                                         Dictionary& font_dictionary, std::string& content, const ScriptFaces& faces) {
    // The distinct clusters in the order first met.
    std::vector<fonts::ShapedCluster> distinct;
    std::unordered_map<std::string, std::size_t> index_of;
    for (const ShapedLine& line : lines)
        for (const LineSegment& segment : line.segments)
            if (const auto* clusters = std::get_if<ShapedClusters>(&segment))
                for (const fonts::ShapedCluster& cluster : *clusters)
                    if (index_of.emplace(cluster_key(cluster), distinct.size()).second) distinct.push_back(cluster);

    OutlineTable outlines;
    for (const fonts::ShapedCluster& cluster : distinct)
        for (const fonts::ClusterGlyph& glyph : cluster.glyphs) {
            if (outlines.contains({cluster.face, glyph.glyph})) continue;
            auto outline = faces.outline(cluster.face, glyph.glyph);
            if (!outline) return std::unexpected(outline_error(outline.error(), cluster));
            outlines.emplace(std::make_pair(cluster.face, glyph.glyph), std::move(*outline));
        }

    const auto taken = [&](const std::string& name) {
        return used_font_names.contains_key(name) || font_dictionary.contains_key(name);
    };
    std::vector<std::string> chunk_names;
    for (std::size_t first = 0; first < distinct.size(); first += kMaxClustersPerShapedFont) {
        const std::size_t count = std::min(kMaxClustersPerShapedFont, distinct.size() - first);
        auto font = build_shaped_type3_font(document, std::span(distinct).subspan(first, count), outlines, faces);
        if (!font) return std::unexpected(font.error());
        const std::string base = "ZTAr" + std::to_string(font->number);
        std::string name = base;
        for (std::uint64_t k = 1; taken(name); ++k) name = base + "_" + std::to_string(k);
        font_dictionary.set(name, Object::reference(*font));
        chunk_names.push_back(std::move(name));
    }

    const double left = std::min(item.rect.x0, item.rect.x1), right = std::max(item.rect.x0, item.rect.x1);
    const double top = std::max(item.rect.y0, item.rect.y1), box_width = right - left;
    const std::string standard = standard_font_resource_name(item.standard_font());
    const std::string size = n(item.size);
    content += "BT " + detail::colour_operands(item.color) + " rg\n";
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const ShapedLine& line = lines[j];
        const auto spaces = static_cast<double>(std::ranges::count(line.text, ' '));
        const bool last = j + 1 == lines.size();
        const double ws = item.align == 3 && !last && spaces > 0 ? std::max(box_width - line.width, 0.0) / spaces : 0;
        double x = left;
        if (item.align == 1) x = left + (box_width - line.width) * 0.5;
        if (item.align == 2) x = right - line.width;
        if (item.align == 3 && line.right_to_left) x = right - line.width - spaces * ws;
        const double y = top - (1.2 * static_cast<double>(j) + 0.95) * item.size;
        std::vector<ShowPiece> pieces;
        for (const LineSegment& segment : line.segments) {
            if (const auto* plain = std::get_if<std::string>(&segment)) {
                pieces.push_back({standard, n(ws) + " Tw 1 0 0 1 " + n(x) + " " + n(y) + " Tm " +
                                                detail::literal_text(fonts::encode_win_ansi(*plain)) + " Tj\n"});
                x += fonts::standard_font_text_width(item.standard_font(), *plain, item.size) +
                     static_cast<double>(std::ranges::count(*plain, ' ')) * ws;
                continue;
            }
            for (const fonts::ShapedCluster& cluster : std::get<ShapedClusters>(segment)) {
                const std::size_t i = index_of.at(cluster_key(cluster));
                const char code = static_cast<char>(i % kMaxClustersPerShapedFont + 1);
                pieces.push_back({chunk_names[i / kMaxClustersPerShapedFont],
                                  "1 0 0 1 " + n(x) + " " + n(y) + " Tm " + detail::literal_text(std::string_view(&code, 1)) +
                                      " Tj\n"});
                x += cluster.advance * item.size + (cluster.text == " " ? ws : 0);
            }
        }
        // A right-to-left line is shown from its right end, so that text extraction
        // that follows the drawing order reads it in reading order; it carries no
        // ActualText, which extractors lay out left to right and then reverse.
        if (line.right_to_left) {
            std::ranges::reverse(pieces);
            content += "/Span BMC\n";
        } else {
            content += "/Span <</ActualText <FEFF" + fonts::utf16_hex(line.text) + ">>> BDC\n";
        }
        std::string current;  // no font is current at the start of a line
        for (const ShowPiece& piece : pieces) {
            // A text run always sets its font with its word spacing.
            if (piece.font == standard || piece.font != current) content += "/" + piece.font + " " + size + " Tf ";
            current = piece.font;
            content += piece.body;
        }
        content += "EMC\n";
    }
    content += "ET\n";
    return {};
}

}  // namespace zantorel::edit
