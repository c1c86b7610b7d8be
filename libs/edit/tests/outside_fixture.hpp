// Helpers of the tests that check our output with outside tools: page images
// compared pixel by pixel, and the files the tools read.
#pragma once

#include <algorithm>
#include <cmath>
#include <set>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "edit_fixture.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/edit/text_runs.hpp"
#include "zantorel/fonts/unicode_map.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::edit::testing {

inline bool tools_present() {
    for (const char* tool : {"qpdf", "pdftoppm", "pdftotext", "mutool", "pdffonts"})
        if (!has_tool(tool)) return false;
    return true;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A grey page image at 36 dpi (one pixel per two points).
struct Grey {
    int width = 0, height = 0;
    std::string pixels;
};

inline Grey render(const TempDir& dir, const std::string& pdf, int page, const std::string& tool = "pdftoppm") {
    const std::string out = dir.file("render");
    if (tool == "pdftoppm")
        run("pdftoppm -gray -r 36 -f " + std::to_string(page) + " -l " + std::to_string(page) + " -singlefile '" + pdf +
            "' '" + out + "'");
    else
        run("mutool draw -q -r 36 -c gray -o '" + out + ".pgm' '" + pdf + "' " + std::to_string(page));
    const std::string data = read_file(out + ".pgm");
    std::istringstream in(data);
    std::string magic;
    int maxval = 0;
    Grey g;
    in >> magic >> g.width >> g.height >> maxval;
    in.get();
    g.pixels = data.substr(static_cast<std::size_t>(in.tellg()));
    std::filesystem::remove(out + ".pgm");
    return g;
}

// A box of a page image in pixels, x0 and y0 from the top left.
struct PixelBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A box of user space (y up) on a page of the given height in the 36 dpi image.
inline PixelBox pixel_box(const geom::Rect& r, double page_height) {
    return {r.x0 / 2, (page_height - r.y1) / 2, r.x1 / 2, (page_height - r.y0) / 2};
}

// Pixels that differ outside every one of the boxes, each grown by a margin of two pixels.
inline int differing_outside_boxes(const Grey& a, const Grey& b, const std::vector<PixelBox>& boxes) {
    if (a.width != b.width || a.height != b.height) return -1;
    int count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const bool inside = std::ranges::any_of(boxes, [&](const PixelBox& p) {
                return x >= p.x0 - 2 && x <= p.x1 + 2 && y >= p.y0 - 2 && y <= p.y1 + 2;
            });
            const std::size_t i = static_cast<std::size_t>(y) * a.width + x;
            if (!inside && a.pixels[i] != b.pixels[i]) ++count;
        }
    return count;
}

inline int differing_outside(const Grey& a, const Grey& b, double x0, double y0, double x1, double y1) {
    return differing_outside_boxes(a, b, {PixelBox{x0, y0, x1, y1}});
}

// Inked pixels inside a box: darker than light grey (small text at 36 dpi is
// drawn in greys).
inline int inked_pixels_in(const Grey& g, const PixelBox& p) {
    int count = 0;
    for (int y = std::max(0, int(p.y0)); y < std::min(g.height, int(p.y1) + 1); ++y)
        for (int x = std::max(0, int(p.x0)); x < std::min(g.width, int(p.x1) + 1); ++x)
            if (static_cast<unsigned char>(g.pixels[static_cast<std::size_t>(y) * g.width + x]) < 192) ++count;
    return count;
}

inline int dark_pixels(const Grey& g) {
    return static_cast<int>(std::ranges::count_if(g.pixels, [](char c) { return static_cast<unsigned char>(c) < 128; }));
}

inline std::string save_to(const TempDir& dir, const cos::Document& doc, const std::string& name) {
    return dir.write(name, saved(doc));
}

// Runs of white space as one space, none at the ends.
inline std::string squeezed(std::string_view text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// pdftotext's reading of an accent set over a letter (the letter, then the combining
// accent) as the accented letter.
inline std::string composed(std::string_view text) {
    std::u32string letters;
    base::for_each_utf8(text, [&](char32_t c) {
        const auto accented = letters.empty() || c < U'\u0300' || c > U'\u036F'
                                  ? std::nullopt
                                  : fonts::accented_letter(letters.back(), c);
        if (accented) letters.back() = *accented;
        else letters.push_back(c);
    });
    std::string out;
    for (char32_t c : letters) base::append_utf8(out, c);
    return out;
}

inline std::string unescaped(std::string_view xml) {
    std::string out;
    for (std::size_t i = 0; i < xml.size(); ++i) {
        if (xml[i] != '&') {
            out += xml[i];
            continue;
        }
        const std::size_t end = xml.find(';', i);
        const std::string_view entity = xml.substr(i + 1, end - i - 1);
        if (entity == "amp") out += '&';
        else if (entity == "lt") out += '<';
        else if (entity == "gt") out += '>';
        else if (entity == "quot") out += '"';
        else if (entity == "apos") out += '\'';
        else if (entity.starts_with("#x")) base::append_utf8(out, static_cast<char32_t>(std::stoul(std::string(entity.substr(2)), nullptr, 16)));
        else if (entity.starts_with("#")) base::append_utf8(out, static_cast<char32_t>(std::stoul(std::string(entity.substr(1)))));
        i = end;
    }
    return out;
}

inline double attribute(std::string_view tag, std::string_view name) {
    const std::size_t at = tag.find(std::string(name) + "=\"");
    return at == std::string_view::npos ? NAN : std::atof(std::string(tag.substr(at + name.size() + 2)).c_str());
}

inline std::string text_attribute(std::string_view tag, std::string_view name) {
    const std::size_t at = tag.find(std::string(name) + "=\"");
    if (at == std::string_view::npos) return {};
    const std::size_t start = at + name.size() + 2;
    return unescaped(tag.substr(start, tag.find('"', start) - start));
}

// A line as an extractor reports it, in user space.
struct Line {
    std::string text;
    geom::Rect box;
    double baseline = NAN;
};

inline std::vector<Line> poppler_lines(const std::string& pdf, int page, double height) {
    const std::string xml = run("pdftotext -bbox-layout -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                " '" + pdf + "' -").output;
    std::vector<Line> out;
    for (std::size_t at = xml.find("<line "); at != std::string::npos; at = xml.find("<line ", at + 1)) {
        const std::string_view tag(xml.data() + at, xml.find('>', at) - at);
        Line line{{}, {attribute(tag, "xMin"), height - attribute(tag, "yMax"), attribute(tag, "xMax"), height - attribute(tag, "yMin")}};
        const std::size_t end = xml.find("</line>", at);
        for (std::size_t w = xml.find("<word ", at); w < end; w = xml.find("<word ", w + 1)) {
            const std::size_t open = xml.find('>', w) + 1;
            if (!line.text.empty()) line.text += ' ';
            line.text += unescaped(std::string_view(xml).substr(open, xml.find("</word>", open) - open));
        }
        out.push_back(std::move(line));
    }
    return out;
}

inline std::vector<Line> mupdf_lines(const std::string& pdf, int page, double height) {
    const std::string xml = run("mutool draw -q -F stext -o - '" + pdf + "' " + std::to_string(page)).output;
    std::vector<Line> out;
    for (std::size_t at = xml.find("<line "); at != std::string::npos; at = xml.find("<line ", at + 1)) {
        const std::string_view tag(xml.data() + at, xml.find('>', at) - at);
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        std::sscanf(std::string(tag).c_str(), "<line bbox=\"%lf %lf %lf %lf\"", &x0, &y0, &x1, &y1);
        Line line{{}, {x0, height - y1, x1, height - y0}};
        const std::size_t end = xml.find("</line>", at);
        for (std::size_t c = xml.find("<char ", at); c < end; c = xml.find("<char ", c + 1)) {
            const std::string_view ch(xml.data() + c, xml.find("/>", c) - c);
            if (std::isnan(line.baseline)) line.baseline = height - attribute(ch, "y");
            line.text += text_attribute(ch, "c");
        }
        line.text = squeezed(line.text);
        out.push_back(std::move(line));
    }
    return out;
}

// The words pdftotext -bbox reads on a page, with their boxes (y from the page's top).
struct Word {
    std::string text;
    geom::Rect box;
};

inline std::vector<Word> poppler_words(const std::string& pdf, int page) {
    const std::string html =
        run("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' -").output;
    std::vector<Word> out;
    for (std::size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
        const std::size_t open = html.find('>', at), close = html.find("</word>", at);
        if (open == std::string::npos || close == std::string::npos) break;
        const std::string_view tag(html.data() + at, open - at);
        out.push_back({unescaped(std::string_view(html).substr(open + 1, close - open - 1)),
                       {attribute(tag, "xMin"), attribute(tag, "yMin"), attribute(tag, "xMax"), attribute(tag, "yMax")}});
    }
    return out;
}

inline double page_height(const cos::Document& doc, std::uint64_t page) {
    return content::page_crop_box(content::page_at(doc, page)->dict, doc).y1;
}

// The text with the Latin ligatures written out, as Poppler writes them.
inline std::string without_ligatures(std::string_view text) {
    static const std::pair<std::string_view, std::string_view> kLigatures[] = {
        {"\uFB00", "ff"}, {"\uFB01", "fi"}, {"\uFB02", "fl"}, {"\uFB03", "ffi"}, {"\uFB04", "ffl"}};
    std::string out(text);
    for (const auto& [ligature, letters] : kLigatures)
        for (std::size_t at = out.find(ligature); at != std::string::npos; at = out.find(ligature, at))
            out.replace(at, ligature.size(), letters);
    return out;
}

struct Agreement {
    std::size_t runs = 0;   // runs with text
    std::size_t found = 0;  // found in a line of the extractor at their place
    std::vector<std::string> misplaced;  // a line of exactly a run's text, its box off by more than a point
    std::vector<std::string> missing;    // runs not found
};

inline std::string without_spaces(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

// Each run's text in the lines of an extractor that lie across it at its height
// (inside them, or with the same vertical centre within a point: the extractors take
// ascents and descents from elsewhere when a font gives none), read from left to
// right, the run within a point of their extent across. The extractors cut lines
// where we do not, at wide gaps, so several lines may hold one run. Spaces are not
// compared: each reader decides them by its own gaps. A line whose text is exactly a
// run's must have its x extent within a point of the run's.
inline Agreement agreement(const std::vector<Line>& lines, const std::vector<TextRun>& runs) {
    Agreement out;
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1; };
    for (const TextRun& run : runs) {
        const std::string text = without_spaces(without_ligatures(run.text));
        if (text.empty()) continue;
        ++out.runs;
        std::vector<const Line*> across;
        for (const Line& line : lines) {
            const geom::Rect& b = line.box;
            const bool inside = run.bbox.y0 >= b.y0 - 1 && run.bbox.y1 <= b.y1 + 1;
            const bool centred = near((run.bbox.y0 + run.bbox.y1) / 2, (b.y0 + b.y1) / 2);
            if ((inside || centred) && b.x1 >= run.bbox.x0 - 1 && b.x0 <= run.bbox.x1 + 1) across.push_back(&line);
        }
        std::ranges::sort(across, {}, [](const Line* l) { return l->box.x0; });
        std::string joined;
        geom::Rect extent{INFINITY, 0, -INFINITY, 0};
        for (const Line* line : across) {
            joined += without_spaces(without_ligatures(line->text));
            extent.x0 = std::min(extent.x0, line->box.x0);
            extent.x1 = std::max(extent.x1, line->box.x1);
            const bool exact = squeezed(line->text) == squeezed(run.text) && squeezed(run.text) == run.text;
            if (exact && !(near(run.bbox.x0, line->box.x0) && near(run.bbox.x1, line->box.x1)))
                out.misplaced.push_back(run.text);
        }
        const bool found = joined.find(text) != std::string::npos && run.bbox.x0 >= extent.x0 - 1 &&
                           run.bbox.x1 <= extent.x1 + 1;
        if (found) ++out.found;
        else out.missing.push_back(run.text + " | " + joined);
    }
    return out;
}

// One letter as mutool's structured text places it: its font and its box in points
// from the page's top left.
struct PlacedLetter {
    std::string letter;
    std::string font;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The letters of a page in mutool's reading order, without white space.
inline std::vector<PlacedLetter> mupdf_letters(const std::string& pdf, int page) {
    const std::string xml = run("mutool draw -q -F stext -o - '" + pdf + "' " + std::to_string(page)).output;
    std::vector<PlacedLetter> out;
    std::string font;
    for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        const std::string_view tag(xml.data() + at, xml.find('>', at) - at);
        if (tag.starts_with("<font ")) font = text_attribute(tag, "name");
        if (!tag.starts_with("<char ")) continue;
        PlacedLetter p{text_attribute(tag, "c"), font};
        double q[8] = {};
        std::sscanf(text_attribute(tag, "quad").c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf", &q[0], &q[1], &q[2], &q[3],
                    &q[4], &q[5], &q[6], &q[7]);
        p.x0 = std::min({q[0], q[2], q[4], q[6]});
        p.x1 = std::max({q[0], q[2], q[4], q[6]});
        p.y0 = std::min({q[1], q[3], q[5], q[7]});
        p.y1 = std::max({q[1], q[3], q[5], q[7]});
        if (squeezed(p.letter).empty() || p.letter == "\uFFFD") continue;
        out.push_back(std::move(p));
    }
    return out;
}

// The letters of `text` (white space left out) as mutool reads them on the page, in a
// row, in its order or reversed (right-to-left text as drawn); empty when they are not.
// A hyphen of the page that ends a line inside a word of the text, the word going on at
// the next line's start (TeX's break), is passed over.
inline std::vector<PlacedLetter> letters_of_text(const std::vector<PlacedLetter>& page, std::string_view text) {
    std::vector<std::string> wanted;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = base::decode_utf8(text, i).length;
        const std::string letter(text.substr(i, length));
        if (!squeezed(letter).empty()) wanted.push_back(letter);
        i += length;
    }
    const auto row_hyphen = [&](std::size_t k) {
        return k > 0 && k + 1 < page.size() && page[k].letter == "-" && page[k + 1].x0 < page[k].x0 &&
               page[k + 1].y0 >= page[k].y1 - 0.5 * (page[k].y1 - page[k].y0);
    };
    for (const bool reversed : {false, true}) {
        if (reversed) std::ranges::reverse(wanted);
        for (std::size_t at = 0; at + wanted.size() <= page.size() && !wanted.empty(); ++at) {
            std::vector<PlacedLetter> found;
            for (std::size_t i = 0, k = at; i < wanted.size() && k < page.size(); ++k) {
                if (page[k].letter == wanted[i]) {
                    found.push_back(page[k]);
                    ++i;
                } else if (reversed || found.empty() || !row_hyphen(k)) {
                    break;
                }
            }
            if (found.size() == wanted.size()) return found;
        }
    }
    return {};
}

// The letters of `text` on the page that pdftoppm draws nothing for: in the middle of
// each letter's box (the neighbours' ink kept out) no pixel stands out from the rest.
// A letter mutool gives no width where the one before it ends is drawn by that one's
// glyph (the i of an "fi" ligature) and is looked for there. Every letter is named when
// mutool does not read the text in a row.
inline std::vector<std::string> undrawn_letters(const TempDir& dir, const std::string& pdf, int page,
                                                std::string_view text) {
    const std::vector<PlacedLetter> letters = letters_of_text(mupdf_letters(pdf, page), text);
    if (letters.empty()) return {"the whole text: mutool does not read it in a row"};
    const std::string out = dir.file("letters");
    run("pdftoppm -gray -r 144 -f " + std::to_string(page) + " -l " + std::to_string(page) + " -singlefile '" + pdf +
        "' '" + out + "'");
    const std::string data = read_file(out + ".pgm");
    std::istringstream in(data);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    in >> magic >> width >> height >> maxval;
    in.get();
    const std::string pixels = data.substr(static_cast<std::size_t>(in.tellg()));
    std::vector<std::string> undrawn;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const PlacedLetter& l = letters[i];
        const double w = l.x1 - l.x0;
        if (i > 0 && std::fabs(w) < 0.01 && std::fabs(l.x0 - letters[i - 1].x1) < 0.01) continue;
        int darkest = 255, brightest = 0;
        for (int y = std::max(0, int(l.y0 * 2)); y <= std::min(height - 1, int(l.y1 * 2)); ++y)
            for (int x = std::max(0, int((l.x0 + 0.2 * w) * 2)); x <= std::min(width - 1, int((l.x1 - 0.2 * w) * 2)); ++x) {
                const int v = static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * width + x]);
                darkest = std::min(darkest, v);
                brightest = std::max(brightest, v);
            }
        if (brightest - darkest < 64) undrawn.push_back(l.letter);
    }
    return undrawn;
}

// The lines of one page as pdffonts lists them: name, type, embedded, Unicode map.
inline std::multiset<std::string> font_lines(const std::string& pdf, int page) {
    const std::string out = run("pdffonts -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "'").output;
    std::multiset<std::string> lines;
    std::istringstream in(out);
    std::string line;
    for (int i = 0; std::getline(in, line); ++i) {
        if (i < 2 || line.size() < 80) continue;
        std::istringstream fields(line.substr(0, 36));
        std::string name;
        fields >> name;
        std::string type = line.substr(37, 17);
        while (!type.empty() && type.back() == ' ') type.pop_back();
        lines.insert(name + "|" + type + "|" + line.substr(72, 3) + "|" + line.substr(80, 3));
    }
    return lines;
}

}  // namespace zantorel::edit::testing
