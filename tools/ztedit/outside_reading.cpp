#include "outside_reading.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <functional>
#include <map>
#include <ranges>
#include <set>
#include <span>
#include <vector>

#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/kept_breaks.hpp"
#include "zantorel/fonts/unicode_map.hpp"

extern char** environ;

namespace zantorel::tools {

namespace {

// What a tool printed on its standard output; none when it could not start or failed.
std::optional<std::string> tool_output(const std::vector<std::string>& words) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    std::string out;
    if (spawned == 0) {
        char buf[65536];
        for (ssize_t n; (n = ::read(pipe_ends[0], buf, sizeof buf)) != 0;) {
            if (n < 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(pipe_ends[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

using edit::letters_of;

// The letters as mutool reads them where TeX drew a "↦" as its bar with the arrow over
// it: the arrow (the bar has no character).
std::u32string arrows_over_bars(std::u32string letters) {
    for (char32_t& c : letters)
        if (const std::optional<char32_t> arrow = fonts::arrow_under_bar(c)) c = *arrow;
    return letters;
}

// The letters without the `unread` characters.
std::u32string without(std::u32string letters, std::u32string_view unread) {
    std::erase_if(letters, [&](char32_t c) { return unread.find(c) != std::u32string_view::npos; });
    return letters;
}

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// One letter as mutool places it: its box in points from the page's top left.
struct PlacedLetter {
    char32_t c = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int grey = 0;  // the brightness of its colour, 0 black to 255 white
    double x = 0, y = 0;  // the origin of its glyph
    double size = 0;      // of its font
    bool upright = true;  // its line runs along the page's width, left to right
    double advance = 0;   // how far it reaches along its own line (none for the i of an fi)
};

// The brightness of mutool's colour "#rrggbb"; black when it gives none.
int colour_brightness(const std::string& colour) {
    if (colour.size() != 7 || colour[0] != '#') return 0;
    const unsigned long rgb = std::strtoul(colour.c_str() + 1, nullptr, 16);
    const double r = static_cast<double>((rgb >> 16) & 0xFF), g = static_cast<double>((rgb >> 8) & 0xFF),
                 b = static_cast<double>(rgb & 0xFF);
    return static_cast<int>(std::lround(0.299 * r + 0.587 * g + 0.114 * b));
}

std::string xml_unescaped(std::string_view xml) {
    std::string out;
    for (std::size_t i = 0; i < xml.size(); ++i) {
        if (xml[i] != '&') {
            out += xml[i];
            continue;
        }
        const std::size_t end = xml.find(';', i);
        if (end == std::string_view::npos) break;
        const std::string entity(xml.substr(i + 1, end - i - 1));
        if (entity == "amp") out += '&';
        else if (entity == "lt") out += '<';
        else if (entity == "gt") out += '>';
        else if (entity == "quot") out += '"';
        else if (entity == "apos") out += '\'';
        else if (entity.starts_with("#x")) base::append_utf8(out, static_cast<char32_t>(std::strtoul(entity.c_str() + 2, nullptr, 16)));
        else if (entity.starts_with("#")) base::append_utf8(out, static_cast<char32_t>(std::strtoul(entity.c_str() + 1, nullptr, 10)));
        i = end;
    }
    return out;
}

std::string attribute_text(std::string_view tag, std::string_view name) {
    const std::string key = " " + std::string(name) + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string_view::npos) return {};
    const std::size_t start = at + key.size();
    return xml_unescaped(tag.substr(start, tag.find('"', start) - start));
}

// Whether the letter just read and the one before are an accent set as a glyph of
// its own and the letter under it (in either order, their boxes over each other by
// half the narrower one's width, as TeX sets accents): then the one before becomes
// the accented letter, over both boxes; a letter the accent makes no single character
// with is followed by the accent's combining mark over the same boxes, as pdftotext
// writes it.
bool accent_over(std::vector<PlacedLetter>& out, const PlacedLetter& next) {
    PlacedLetter& before = out.back();
    const auto composed = fonts::accent_over_letter({before.c, before.x0, before.x1}, {next.c, next.x0, next.x1});
    if (!composed) return false;
    before = PlacedLetter{composed->accented, std::min(before.x0, next.x0), std::min(before.y0, next.y0),
                          std::max(before.x1, next.x1), std::max(before.y1, next.y1)};
    before.advance = before.x1 - before.x0;  // accents are told over letters along the page's width
    if (composed->mark) {
        PlacedLetter mark = out.back();
        mark.c = composed->mark;
        out.push_back(mark);
    }
    return true;
}

// The letters of mutool's structured text of the page, in its reading order, white
// space left out, ligatures split into letters sharing the ligature's box and accents
// set over their letters read with them. A code
// mutool has no character for (it reads U+FFFD, as for the space of a TeX font that
// has no space glyph) is left out as well.
std::vector<PlacedLetter> mutool_letters(std::string_view xml) {
    std::vector<PlacedLetter> out;
    double size = 0;
    std::size_t font = xml.find("<font ");
    for (std::size_t at = xml.find("<char "); at != std::string_view::npos; at = xml.find("<char ", at + 1)) {
        for (; font < at; font = xml.find("<font ", font + 1))
            size = std::strtod(attribute_text(xml.substr(font, xml.find('>', font) - font), "size").c_str(), nullptr);
        const std::string_view tag = xml.substr(at, xml.find("/>", at) - at);
        double q[8] = {};
        if (std::sscanf(attribute_text(tag, "quad").c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf", &q[0], &q[1], &q[2],
                        &q[3], &q[4], &q[5], &q[6], &q[7]) != 8)
            continue;
        PlacedLetter box;
        box.x0 = std::min({q[0], q[2], q[4], q[6]});
        box.x1 = std::max({q[0], q[2], q[4], q[6]});
        box.y0 = std::min({q[1], q[3], q[5], q[7]});
        box.y1 = std::max({q[1], q[3], q[5], q[7]});
        box.grey = colour_brightness(attribute_text(tag, "color"));
        box.x = std::strtod(attribute_text(tag, "x").c_str(), nullptr);
        box.y = std::strtod(attribute_text(tag, "y").c_str(), nullptr);
        box.size = size;
        box.upright = q[1] == q[3] && q[0] < q[2];
        // The quad's first two points are the top corners at the glyph's start and end, so
        // a letter turned on the page reaches along its line as far as between them.
        box.advance = std::hypot(q[2] - q[0], q[3] - q[1]);
        for (char32_t c : letters_of(base::decode_utf8(attribute_text(tag, "c")))) {
            if (c == 0xFFFD) continue;
            box.c = c;
            if (!out.empty() && accent_over(out, box)) continue;
            out.push_back(box);
        }
    }
    return out;
}

// A grey page image.
struct Grey {
    int width = 0, height = 0;
    double dpi = 0;
    std::string pixels;
    int at(int x, int y) const { return static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * width + x]); }
};

std::optional<Grey> grey_image(const std::string& pgm, double dpi) {
    // P5, width, height, maximum value, then one byte of data per pixel.
    Grey g;
    g.dpi = dpi;
    std::size_t at = 0;
    std::vector<long> fields;
    if (!pgm.starts_with("P5")) return std::nullopt;
    at = 2;
    while (fields.size() < 3 && at < pgm.size()) {
        while (at < pgm.size() && std::isspace(static_cast<unsigned char>(pgm[at]))) ++at;
        if (at < pgm.size() && pgm[at] == '#') {
            while (at < pgm.size() && pgm[at] != '\n') ++at;
            continue;
        }
        long v = 0;
        bool digits = false;
        while (at < pgm.size() && std::isdigit(static_cast<unsigned char>(pgm[at]))) {
            v = v * 10 + (pgm[at++] - '0');
            digits = true;
            if (v > 100000) return std::nullopt;
        }
        if (!digits) return std::nullopt;
        fields.push_back(v);
    }
    if (fields.size() != 3 || fields[2] != 255 || at >= pgm.size()) return std::nullopt;
    g.width = static_cast<int>(fields[0]);
    g.height = static_cast<int>(fields[1]);
    g.pixels = pgm.substr(at + 1);
    if (g.pixels.size() < static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height)) return std::nullopt;
    return g;
}

// Pixels this far apart in brightness or more show that something is drawn there.
constexpr int kInkContrast = 16;

// The darkest and the brightest pixel of a part of the image.
struct Brightness {
    int darkest = 255, brightest = 0;
};

// The brightness of the middle of the letter's box: the middle of its width (so that the
// neighbours' ink, which kerning may bring into it, is not counted), its whole height.
Brightness middle_of_box(const Grey& g, const PlacedLetter& letter) {
    const double k = g.dpi / 72;
    const double w = letter.x1 - letter.x0;
    const int x0 = std::max(0, static_cast<int>((letter.x0 + 0.2 * w) * k));
    const int x1 = std::min(g.width - 1, static_cast<int>((letter.x1 - 0.2 * w) * k));
    const int y0 = std::max(0, static_cast<int>(letter.y0 * k));
    const int y1 = std::min(g.height - 1, static_cast<int>(letter.y1 * k));
    Brightness out;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= std::max(x0, x1) && x < g.width; ++x) {
            out.darkest = std::min(out.darkest, g.at(x, y));
            out.brightest = std::max(out.brightest, g.at(x, y));
        }
    return out;
}

// Whether pixels are apart in brightness by a quarter of what lies between the letter's
// colour and the page around it (a thin dash in grey covers its pixels only in part).
bool shows_letter(const Brightness& b, const PlacedLetter& letter) {
    const int contrast = std::max(std::abs(b.brightest - letter.grey), std::abs(b.darkest - letter.grey));
    return b.brightest - b.darkest >= std::max(kInkContrast, contrast / 4);
}

// Whether something is drawn in the middle of the letter's box, as shows_letter() asks.
// A letter without a glyph leaves its box one colour.
bool drawn(const Grey& g, const PlacedLetter& letter) { return shows_letter(middle_of_box(g, letter), letter); }

// The box of a glyph's outline in its own units: the points of an outline as mutool
// writes it in SVG (absolute M, L, C, H, V and Z commands), the control points of its
// curves with them, which bound the curves.
std::optional<Box> outline_box(std::string_view d) {
    std::optional<Box> out;
    const auto take = [&](std::optional<double> x, std::optional<double> y) {
        if (!out) out = Box{x.value_or(0), y.value_or(0), x.value_or(0), y.value_or(0)};
        if (x) out->x0 = std::min(out->x0, *x), out->x1 = std::max(out->x1, *x);
        if (y) out->y0 = std::min(out->y0, *y), out->y1 = std::max(out->y1, *y);
    };
    const std::string text(d);
    char command = 'M';
    std::optional<double> pending_x;
    for (const char* at = text.c_str(); *at;) {
        if (std::isalpha(static_cast<unsigned char>(*at))) {
            command = *at++;
            pending_x.reset();
            continue;
        }
        char* end = nullptr;
        const double v = std::strtod(at, &end);
        if (end == at) {
            ++at;
            continue;
        }
        at = end;
        if (command == 'H') take(v, std::nullopt);
        else if (command == 'V') take(std::nullopt, v);
        else if (!pending_x) pending_x = v;
        else {
            take(*pending_x, v);
            pending_x.reset();
        }
    }
    return out;
}

// A glyph as mutool draws it: where its origin is and the box its outline inks, in points
// from the page's top left.
struct InkedGlyph {
    double x = 0, y = 0;
    Box ink;
};

// The numbers of an SVG "matrix(a,b,c,d,e,f)".
std::optional<std::array<double, 6>> svg_matrix(const std::string& transform) {
    std::array<double, 6> m{};
    if (std::sscanf(transform.c_str(), "matrix(%lf,%lf,%lf,%lf,%lf,%lf)", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]) != 6)
        return std::nullopt;
    return m;
}

// The glyphs of the page that mutool draws from outlines, read from its SVG drawing of
// it: each glyph one outline it defines once and uses where the text sets it.
std::vector<InkedGlyph> inked_glyphs(std::string_view svg) {
    std::vector<std::pair<std::string, Box>> outlines;
    for (std::size_t at = svg.find("<path id=\""); at != std::string_view::npos; at = svg.find("<path id=\"", at + 1)) {
        const std::string_view tag = svg.substr(at, svg.find('>', at) - at);
        if (std::optional<Box> box = outline_box(attribute_text(tag, "d")))
            outlines.emplace_back(attribute_text(tag, "id"), *box);
    }
    std::ranges::sort(outlines, {}, &std::pair<std::string, Box>::first);
    std::vector<InkedGlyph> out;
    for (std::size_t at = svg.find("<use "); at != std::string_view::npos; at = svg.find("<use ", at + 1)) {
        const std::string_view tag = svg.substr(at, svg.find('>', at) - at);
        std::string id = attribute_text(tag, "xlink:href");
        const std::optional<std::array<double, 6>> m = svg_matrix(attribute_text(tag, "transform"));
        if (!id.starts_with('#') || !m) continue;
        id.erase(0, 1);
        const auto outline = std::ranges::lower_bound(outlines, id, {}, &std::pair<std::string, Box>::first);
        if (outline == outlines.end() || outline->first != id) continue;
        const Box& o = outline->second;
        const auto [a, b, c, d, e, f] = *m;
        const double xs[4] = {a * o.x0 + c * o.y0 + e, a * o.x1 + c * o.y0 + e, a * o.x0 + c * o.y1 + e, a * o.x1 + c * o.y1 + e};
        const double ys[4] = {b * o.x0 + d * o.y0 + f, b * o.x1 + d * o.y0 + f, b * o.x0 + d * o.y1 + f, b * o.x1 + d * o.y1 + f};
        out.push_back({e, f, Box{*std::ranges::min_element(xs), *std::ranges::min_element(ys), *std::ranges::max_element(xs),
                                 *std::ranges::max_element(ys)}});
    }
    return out;
}

// Where the glyphs of a page put their ink, and the letters mutool reads of them, read from
// mutool only when a letter is to be looked at there: a face may draw a glyph off the box
// of its advance (URW Chancery's quote marks lie wholly over the next letter's box, or
// before their own).
class GlyphInk {
public:
    GlyphInk(std::string pdf, std::string number) : pdf_(std::move(pdf)), number_(std::move(number)) {}

    const std::vector<InkedGlyph>& glyphs() {
        if (!glyphs_) {
            const std::optional<std::string> svg = tool_output({"mutool", "draw", "-q", "-F", "svg", "-o", "-", pdf_, number_});
            glyphs_ = svg ? inked_glyphs(*svg) : std::vector<InkedGlyph>();
        }
        return *glyphs_;
    }

    const std::vector<PlacedLetter>& letters() {
        if (!letters_) {
            const std::optional<std::string> xml =
                tool_output({"mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf_, number_});
            letters_ = xml ? mutool_letters(*xml) : std::vector<PlacedLetter>();
        }
        return *letters_;
    }

    // The glyph drawn from the letter's origin (within a hundredth of a point); none where
    // mutool draws no outline there.
    const InkedGlyph* glyph_at(const PlacedLetter& letter) {
        constexpr double kSameOrigin = 0.01;
        const auto own = std::ranges::find_if(glyphs(), [&](const InkedGlyph& glyph) {
            return std::fabs(glyph.x - letter.x) <= kSameOrigin && std::fabs(glyph.y - letter.y) <= kSameOrigin;
        });
        return own == glyphs().end() ? nullptr : &*own;
    }

private:
    std::string pdf_, number_;
    std::optional<std::vector<InkedGlyph>> glyphs_;
    std::optional<std::vector<PlacedLetter>> letters_;
};

bool overlaps(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// Whether the letter's glyph is drawn where its outline puts its ink: the pixels of its
// ink box that no other glyph's ink box reaches (within a pixel) hold pixels apart in
// brightness as drawn() asks of its box. None for a glyph whose ink lies all under other
// glyphs' ink, or one mutool draws no outline for: it cannot be told so.
std::optional<bool> drawn_where_inked(const Grey& g, const PlacedLetter& letter, GlyphInk& ink) {
    const InkedGlyph* own = ink.glyph_at(letter);
    if (!own) return std::nullopt;
    const std::vector<InkedGlyph>& glyphs = ink.glyphs();
    const double k = g.dpi / 72, pixel = 1 / k;
    std::vector<Box> others;
    for (const InkedGlyph& glyph : glyphs)
        if (&glyph != own && overlaps(glyph.ink, Box{own->ink.x0 - pixel, own->ink.y0 - pixel, own->ink.x1 + pixel,
                                                       own->ink.y1 + pixel}))
            others.push_back(Box{glyph.ink.x0 - pixel, glyph.ink.y0 - pixel, glyph.ink.x1 + pixel, glyph.ink.y1 + pixel});
    const int x0 = std::max(0, static_cast<int>(std::floor(own->ink.x0 * k)));
    const int x1 = std::min(g.width - 1, static_cast<int>(std::ceil(own->ink.x1 * k)));
    const int y0 = std::max(0, static_cast<int>(std::floor(own->ink.y0 * k)));
    const int y1 = std::min(g.height - 1, static_cast<int>(std::ceil(own->ink.y1 * k)));
    Brightness b;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double px = (x + 0.5) / k, py = (y + 0.5) / k;
            if (std::ranges::any_of(others, [&](const Box& o) { return px >= o.x0 && px <= o.x1 && py >= o.y0 && py <= o.y1; }))
                continue;
            b.darkest = std::min(b.darkest, g.at(x, y));
            b.brightest = std::max(b.brightest, g.at(x, y));
        }
    if (b.brightest < b.darkest) return std::nullopt;
    return shows_letter(b, letter);
}

// Whether drawn() finds the letter by its own ink. A letter as light as the lightest pixel
// in the middle of its box (white on white paper) shows only against something darker, and
// what drawn() finds apart there may be another glyph's ink reaching into the box: its own
// is looked at where its outline puts it and no other glyph's ink reaches (a glyph that
// cannot be told so keeps drawn()'s verdict).
bool drawn_by_itself(const Grey& g, const PlacedLetter& letter, GlyphInk& ink) {
    const Brightness b = middle_of_box(g, letter);
    if (!shows_letter(b, letter)) return false;
    if (letter.grey + kInkContrast <= b.brightest) return true;
    return drawn_where_inked(g, letter, ink).value_or(true);
}

// Whether the render shows the letter: drawn() finds it by its own ink in the middle of
// its box, or its ink is where its outline puts it, off that box (URW Chancery's quote
// marks, drawn over the next letter's box, leave the middle of their own blank).
bool shows(const Grey& g, const PlacedLetter& letter, GlyphInk& ink) {
    return drawn_by_itself(g, letter, ink) || drawn_where_inked(g, letter, ink).value_or(false);
}

std::string shown_letter(char32_t c) {
    std::string out = "\"";
    base::append_utf8(out, c);
    char code[16];
    std::snprintf(code, sizeof code, "\" (U+%04X)", static_cast<unsigned>(c));
    return out + code;
}

// What the page an edit was made from leaves unseen: its render, and the letters it sets
// that the render does not show (text in the colour of the paper).
struct UnseenBefore {
    Grey image;
    std::vector<PlacedLetter> letters;
    GlyphInk ink;
};

// Whether the page before the edit hid a letter like this one: on its line it set letters
// of its colour without drawing them, and it drew nothing in its box either. A letter that
// drew before, or one on a line the page showed whole, is not excused: a glyph the page
// drew off its box is no hidden letter, so the same glyph covered at the same place is
// not taken for one.
bool unseen_before(UnseenBefore* before, const PlacedLetter& letter) {
    if (!before || shows(before->image, letter, before->ink)) return false;
    const double middle = (letter.y0 + letter.y1) / 2;
    return std::ranges::any_of(before->letters, [&](const PlacedLetter& hidden) {
        return hidden.grey == letter.grey && hidden.y0 <= middle && middle <= hidden.y1;
    });
}

// A run of this many dots or more is a leader, read as one whatever its count: the writer
// fills the width a contents entry's title leaves with as many dots as it takes, not with
// the count the text holds.
constexpr std::size_t kFewestDotsOfALeader = 3;

// How many dots run from `at` on among the characters `c` gives.
template <typename Letters, typename Character>
std::size_t dots_from(const Letters& letters, std::size_t at, Character c) {
    std::size_t end = at;
    while (end < letters.size() && c(letters[end]) == U'.') ++end;
    return end - at;
}

// The places in mutool's reading, from `at` on, of the letters that read the wanted ones
// one by one, a leader's run of dots reading another such run; none when they do not.
std::optional<std::vector<std::size_t>> letters_read_at(const std::vector<PlacedLetter>& placed,
                                                        const std::u32string& wanted, std::size_t at) {
    std::vector<std::size_t> out;
    const auto letter = [](const PlacedLetter& l) { return l.c; };
    const auto character = [](char32_t c) { return c; };
    for (std::size_t i = 0; i < wanted.size();) {
        if (at >= placed.size()) return std::nullopt;
        const std::size_t dots = dots_from(wanted, i, character);
        if (dots >= kFewestDotsOfALeader) {
            const std::size_t read = dots_from(placed, at, letter);
            if (read < kFewestDotsOfALeader) return std::nullopt;
            for (std::size_t k = 0; k < read; ++k) out.push_back(at + k);
            i += dots;
            at += read;
            continue;
        }
        if (placed[at].c != wanted[i]) return std::nullopt;
        out.push_back(at++);
        ++i;
    }
    return out;
}

// The first of the letters that is not drawn, when the text's letters stand in a row
// in mutool's reading; none when all are drawn at one place where they stand, or where
// the page before the edit left them as unseen.
std::optional<std::string> undrawn_letter(const std::vector<PlacedLetter>& placed, const std::u32string& wanted,
                                          const Grey& image, GlyphInk& ink, UnseenBefore* before = nullptr) {
    std::optional<std::string> first_problem;
    for (std::size_t at = 0; at < placed.size(); ++at) {
        const std::optional<std::vector<std::size_t>> read = letters_read_at(placed, wanted, at);
        if (!read) continue;
        std::optional<std::string> problem;
        for (std::size_t i = 0; i < read->size() && !problem; ++i) {
            // A letter without width is drawn by the glyph before it: the i of an fi ligature,
            // the f and i after the first f of an ffi.
            std::size_t drawn_by = (*read)[i];
            while (drawn_by > at && !(placed[drawn_by].advance > 0)) --drawn_by;
            if (!shows(image, placed[drawn_by], ink) && !unseen_before(before, placed[drawn_by]))
                problem = "pdftoppm draws no " + shown_letter(placed[(*read)[i]].c);
        }
        if (!problem) return std::nullopt;
        if (!first_problem) first_problem = problem;
    }
    return first_problem ? first_problem : std::optional<std::string>("mutool does not read the text in one piece");
}

// A word as pdftotext -bbox reads it: its text and its box in points from the page's
// top left.
using edit::BoxedWord;

std::vector<BoxedWord> boxed_words(std::string_view html) {
    std::vector<BoxedWord> out;
    for (std::size_t at = html.find("<word "); at != std::string_view::npos; at = html.find("<word ", at + 1)) {
        const std::size_t close = html.find('>', at);
        const std::size_t end = close == std::string_view::npos ? close : html.find("</word>", close);
        if (end == std::string_view::npos) break;
        const std::string_view tag = html.substr(at, close - at);
        BoxedWord word;
        word.text = xml_unescaped(html.substr(close + 1, end - close - 1));
        word.x0 = std::strtod(attribute_text(tag, "xMin").c_str(), nullptr);
        word.y0 = std::strtod(attribute_text(tag, "yMin").c_str(), nullptr);
        word.x1 = std::strtod(attribute_text(tag, "xMax").c_str(), nullptr);
        word.y1 = std::strtod(attribute_text(tag, "yMax").c_str(), nullptr);
        out.push_back(std::move(word));
    }
    return out;
}

bool within(const Box& inner, const Box& outer, double slack) {
    return inner.x0 >= outer.x0 - slack && inner.y0 >= outer.y0 - slack && inner.x1 <= outer.x1 + slack &&
           inner.y1 <= outer.y1 + slack;
}

// Where two words' boxes meet so that one may be drawn over the other: words of one line
// (overlapping by half the taller one's height or more) when they overlap along it by
// more than a fifth of the lower one's height (a logo's letters are kerned under each
// other), others (words of two lines, a large word drawn across lines) when their boxes
// overlap by more than a tenth of a point both ways.
struct Meeting {
    Box box;
    bool one_line = false;
    std::size_t first = 0, second = 0;  // the words' places in their page's list
};

std::optional<Meeting> meeting(const BoxedWord& a, const BoxedWord& b) {
    const Box m{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    const double lower = std::min(a.y1 - a.y0, b.y1 - b.y0);
    const double height = m.y1 - m.y0;
    const bool one_line = height >= 0.5 * std::max(a.y1 - a.y0, b.y1 - b.y0);
    if (!(m.x1 - m.x0 > (one_line ? 0.2 * lower : 0.1)) || !(height > 0.1)) return std::nullopt;
    return Meeting{m, one_line, 0, 0};
}

struct PixelBox {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

// The pixels of the image a box covers, rounded outwards and clipped to the image.
PixelBox pixels_under(const Grey& g, const Box& b) {
    const double k = g.dpi / 72;
    return {std::max(0, static_cast<int>(std::floor(b.x0 * k))), std::max(0, static_cast<int>(std::floor(b.y0 * k))),
            std::min(g.width - 1, static_cast<int>(std::ceil(b.x1 * k))),
            std::min(g.height - 1, static_cast<int>(std::ceil(b.y1 * k)))};
}

// Whether anything is drawn where two words' boxes meet: the pixels of the meeting
// (rounded outwards), less those whose centre (in points) `left_out` names, apart in
// brightness by 16 or more. Words of two lines whose boxes meet only because one's font
// reaches higher or lower than the line pitch (a face another face's letter was borrowed
// from) leave that part of the page blank.
template <class LeftOut>
bool holds_ink(const Grey& g, const Box& b, LeftOut left_out) {
    const double k = g.dpi / 72;
    const PixelBox p = pixels_under(g, b);
    int darkest = 255, brightest = 0;
    for (int y = p.y0; y <= p.y1; ++y)
        for (int x = p.x0; x <= p.x1; ++x) {
            if (left_out((x + 0.5) / k, (y + 0.5) / k)) continue;
            darkest = std::min(darkest, g.at(x, y));
            brightest = std::max(brightest, g.at(x, y));
        }
    return brightest - darkest >= kInkContrast;
}

// Whether the new page draws the box as the old one did, every pixel within the ink
// contrast: a word of another line whose box reaches over a word kept where it was (a
// symbol font's tall box, the NTS logo's) adds no ink of its own there.
bool drawn_as_before(const Grey& before, const Grey& after, const Box& b) {
    if (before.width != after.width || before.height != after.height) return false;
    const PixelBox p = pixels_under(after, b);
    for (int y = p.y0; y <= p.y1; ++y)
        for (int x = p.x0; x <= p.x1; ++x)
            if (std::abs(before.at(x, y) - after.at(x, y)) >= kInkContrast) return false;
    return true;
}

bool holds_ink(const Grey& g, const Box& b) {
    return holds_ink(g, b, [](double, double) { return false; });
}

// Whether the old page had the meeting already: words of one line met there; or words of
// two lines met as far across within 15 points above or below (the boxes of a font taller
// than its line pitch); or a word of the two that the edit kept (`kept`: its place in the
// old page's list; a large word drawn across lines, such as a watermark) met the old words
// of those lines as far along.
bool met_before(const Meeting& m, std::span<const Meeting> old, std::span<const std::size_t> kept) {
    constexpr double kSlack = 0.5, kBand = 15;
    if (m.one_line) return std::ranges::any_of(old, [&](const Meeting& o) { return within(m.box, o.box, kSlack); });
    if (std::ranges::any_of(old, [&](const Meeting& o) {
            return !o.one_line && o.box.y1 - o.box.y0 >= m.box.y1 - m.box.y0 - 0.25 && o.box.y1 > m.box.y0 - kBand &&
                   o.box.y0 < m.box.y1 + kBand;
        }))
        return true;
    for (std::size_t word : kept) {
        std::optional<Box> reach;
        for (const Meeting& o : old) {
            if ((o.first != word && o.second != word) || !(o.box.y1 > m.box.y0) || !(o.box.y0 < m.box.y1)) continue;
            reach = reach ? Box{std::min(reach->x0, o.box.x0), std::min(reach->y0, o.box.y0), std::max(reach->x1, o.box.x1),
                                std::max(reach->y1, o.box.y1)}
                          : o.box;
        }
        if (reach && within(m.box, *reach, kSlack)) return true;
    }
    return false;
}

// Whether two words of one line meet as the same two words met on the old page, as far
// along and as high, wherever the edit set them: the letters of a logo kerned under each
// other, moved with the line they are in.
bool met_elsewhere(const Meeting& m, const BoxedWord& a, const BoxedWord& b, std::span<const Meeting> old,
                   std::span<const BoxedWord> was) {
    constexpr double kSlack = 0.5;
    if (!m.one_line) return false;
    return std::ranges::any_of(old, [&](const Meeting& o) {
        const bool same_words = (was[o.first].text == a.text && was[o.second].text == b.text) ||
                                (was[o.first].text == b.text && was[o.second].text == a.text);
        return o.one_line && same_words && std::fabs((o.box.x1 - o.box.x0) - (m.box.x1 - m.box.x0)) <= kSlack &&
               std::fabs((o.box.y1 - o.box.y0) - (m.box.y1 - m.box.y0)) <= kSlack;
    });
}

// The same word at the same place: an edit that kept it drew it where it was.
bool same_place(const BoxedWord& a, const BoxedWord& b) {
    constexpr double kSame = 0.01;
    return a.text == b.text && std::fabs(a.x0 - b.x0) <= kSame && std::fabs(a.y0 - b.y0) <= kSame &&
           std::fabs(a.x1 - b.x1) <= kSame && std::fabs(a.y1 - b.y1) <= kSame;
}

bool inside(double x, double y, const BoxedWord& w, double slack) {
    return x >= w.x0 - slack && x <= w.x1 + slack && y >= w.y0 - slack && y <= w.y1 + slack;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The words of the page as pdftotext reads them and the page as pdftoppm draws it.
struct ReadPage {
    std::vector<BoxedWord> words;
    Grey image;
};

constexpr double kCompareDpi = 144;

std::expected<ReadPage, std::string> read_page(const std::string& pdf, const std::string& number) {
    const std::optional<std::string> html = tool_output({"pdftotext", "-f", number, "-l", number, "-bbox", pdf, "-"});
    if (!html) return std::unexpected("pdftotext could not read the page of " + pdf);
    const std::optional<std::string> pgm =
        tool_output({"pdftoppm", "-gray", "-r", "144", "-f", number, "-l", number, "-singlefile", pdf});
    std::optional<Grey> image = pgm ? grey_image(*pgm, kCompareDpi) : std::nullopt;
    if (!image) return std::unexpected("pdftoppm could not draw the page of " + pdf);
    return ReadPage{boxed_words(*html), std::move(*image)};
}

// Whether a word's box hangs from the line of a box: its top within half the box's height
// of the box's top and its foot at or below the box's. pdftotext boxes a word by its font's
// descent and ascent, and a font whose descriptor gives its glyphs' whole box as these (a
// pdftocairo copy's CMSY10, 960 units deep) has it reach far below the row the word stands
// on, its centre under the row's foot.
bool hangs_from_line_of(const BoxedWord& w, const PageBox& b) {
    const double half = 0.5 * (b.y1 - b.y0);
    return std::fabs(w.y0 - b.y0) <= half && w.y1 >= b.y1;
}

bool centred_in(const BoxedWord& w, std::span<const PageBox> boxes) {
    const double cx = (w.x0 + w.x1) / 2, cy = (w.y0 + w.y1) / 2;
    return std::ranges::any_of(boxes, [&](const PageBox& b) {
        return cx >= b.x0 && cx <= b.x1 && ((cy >= b.y0 && cy <= b.y1) || hangs_from_line_of(w, b));
    });
}

// The old page's word a word of the new page was drawn from: the one it keeps where it
// was, else the nearest of the same text and size (within a tenth of a point: a logo set
// again may have its kerns fitted a little) the edit did not keep, as the words of a row
// set again are; none for a word the old page lacks.
std::optional<std::size_t> drawn_from(const BoxedWord& w, std::optional<std::size_t> kept_place,
                                      const std::vector<BoxedWord>& was, const std::vector<bool>& stays) {
    constexpr double kSame = 0.1;
    if (kept_place) return kept_place;
    std::optional<std::size_t> out;
    double nearest = 0;
    for (std::size_t j = 0; j < was.size(); ++j) {
        const BoxedWord& o = was[j];
        if (stays[j] || o.text != w.text || std::fabs((o.x1 - o.x0) - (w.x1 - w.x0)) > kSame ||
            std::fabs((o.y1 - o.y0) - (w.y1 - w.y0)) > kSame)
            continue;
        const double d = std::hypot(o.x0 - w.x0, o.y0 - w.y0);
        if (!out || d < nearest) {
            out = j;
            nearest = d;
        }
    }
    return out;
}

// Whether a word may have ink in a box of the new page: where the old page drew the word
// (`from`), whether that page had ink in the box moved with it, the pixels within half a
// point of its other words left out. A word the old page lacks may.
bool word_ink_in(const Grey& old_image, const std::vector<BoxedWord>& was, std::optional<std::size_t> from,
                 const BoxedWord& now, const Box& b) {
    constexpr double kNear = 0.5;
    if (!from) return true;
    const double dx = was[*from].x0 - now.x0, dy = was[*from].y0 - now.y0;
    return holds_ink(old_image, Box{b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy}, [&](double x, double y) {
        for (std::size_t k = 0; k < was.size(); ++k)
            if (k != *from && inside(x, y, was[k], kNear)) return true;
        return false;
    });
}

// How many pixels of a part of a word's box the new page draws apart from the old (by 64
// or more of brightness), away from the words the edit took away or drew again (their ink
// went with them), and how many it holds.
struct DrawnApart {
    std::size_t differing = 0, pixels = 0;

    // Fewer than 2 % are a glyph of the text after the edit set a fraction of a pixel
    // over, which the rasteriser may do when that text's position is reached another way.
    bool over() const { return differing >= 4 && 50 * differing > pixels; }
};

template <class Counted>
DrawnApart drawn_apart(const ReadPage& before, const ReadPage& after, const std::vector<bool>& redrawn,
                       const PixelBox& p, Counted counted) {
    constexpr double kInside = 0.5;
    const double k = kCompareDpi / 72;
    DrawnApart out;
    for (int y = p.y0; y <= p.y1; ++y)
        for (int x = p.x0; x <= p.x1; ++x) {
            const double px = (x + 0.5) / k, py = (y + 0.5) / k;
            if (!counted(px, py)) continue;
            ++out.pixels;
            if (std::abs(before.image.at(x, y) - after.image.at(x, y)) < 64) continue;
            bool where_text_went = false;
            for (std::size_t j = 0; j < before.words.size() && !where_text_went; ++j)
                where_text_went = redrawn[j] && inside(px, py, before.words[j], kInside);
            if (!where_text_went) ++out.differing;
        }
    return out;
}

// Where a word of a line has its letters, when some are set off its line (a logo's lowered
// E or raised A, a superscript: a baseline a tenth of their size or more from the one most
// of its letters share): its box without what those letters add to it above or below the
// letters on the line (as mutool places them all), half a point in from its edges, and the
// box of each such letter's ink, where its font reaches further than its ink. None for a
// word without such letters, one not set along the page's width, or one with such a letter
// mutool draws no outline for.
std::optional<std::vector<Box>> boxes_of_letters_off_line(const BoxedWord& w, GlyphInk& page) {
    constexpr double kInside = 0.5, kSameBaseline = 0.05, kOffLine = 0.1, kSlack = 0.05;
    std::vector<const PlacedLetter*> letters;
    for (const PlacedLetter& l : page.letters())
        if (l.x >= w.x0 - kSlack && l.x < w.x1 && l.y >= w.y0 && l.y <= w.y1) letters.push_back(&l);
    if (letters.size() < 2 || !std::ranges::all_of(letters, &PlacedLetter::upright)) return std::nullopt;
    const auto sharing = [&](const PlacedLetter* l) {
        return std::ranges::count_if(letters, [&](const PlacedLetter* o) { return std::fabs(o->y - l->y) <= kSameBaseline; });
    };
    const double line = (*std::ranges::max_element(letters, {}, sharing))->y;
    std::optional<Box> on_line, off_line;
    std::vector<Box> out;
    const auto widen = [](std::optional<Box>& b, const PlacedLetter& l) {
        b = b ? Box{std::min(b->x0, l.x0), std::min(b->y0, l.y0), std::max(b->x1, l.x1), std::max(b->y1, l.y1)}
              : Box{l.x0, l.y0, l.x1, l.y1};
    };
    for (const PlacedLetter* l : letters) {
        if (std::fabs(l->y - line) < kOffLine * l->size) {
            widen(on_line, *l);
            continue;
        }
        const InkedGlyph* glyph = page.glyph_at(*l);
        if (!glyph) return std::nullopt;
        widen(off_line, *l);
        out.push_back(glyph->ink);
    }
    if (!on_line || !off_line) return std::nullopt;
    const double above = std::max(0.0, on_line->y0 - off_line->y0), below = std::max(0.0, off_line->y1 - on_line->y1);
    out.push_back(Box{w.x0 + kInside, w.y0 + above + kInside, w.x1 - kInside, w.y1 - below - kInside});
    return out;
}

// The first word of the page's other text drawn over by something new: more than 2 % of
// the pixels inside it (half a point in from its edges) differ, away from the words the
// edit took away or drew again. A word with letters set off its line is looked at where
// it has its letters: the box pdftotext gives it reaches as far below or above its line as
// the font of such a letter does, over the tops of the next row's letters (TeX's lowered
// E). The words inside the edited boxes are the edit's own, kept ones too: their letters
// may be set a fraction of a point from where they were, inside the box of a word of the
// row above that reaches into theirs.
std::optional<std::string> drawn_over(const ReadPage& before, const ReadPage& after, const std::vector<bool>& kept,
                                      const std::vector<bool>& stays, std::span<const PageBox> edited, GlyphInk& ink) {
    constexpr double kInside = 0.5;
    const double k = kCompareDpi / 72;
    std::vector<bool> redrawn(before.words.size());
    for (std::size_t j = 0; j < before.words.size(); ++j) redrawn[j] = !stays[j] || centred_in(before.words[j], edited);
    for (std::size_t i = 0; i < after.words.size(); ++i) {
        if (!kept[i]) continue;
        const BoxedWord& w = after.words[i];
        if (centred_in(w, edited)) continue;
        const PixelBox inner{std::max(0, static_cast<int>(std::ceil((w.x0 + kInside) * k))),
                             std::max(0, static_cast<int>(std::ceil((w.y0 + kInside) * k))),
                             std::min(after.image.width - 1, static_cast<int>((w.x1 - kInside) * k)),
                             std::min(after.image.height - 1, static_cast<int>((w.y1 - kInside) * k))};
        if (!drawn_apart(before, after, redrawn, inner, [](double, double) { return true; }).over()) continue;
        if (const std::optional<std::vector<Box>> boxes = boxes_of_letters_off_line(w, ink)) {
            Box all = boxes->front();
            for (const Box& b : *boxes)
                all = Box{std::min(all.x0, b.x0), std::min(all.y0, b.y0), std::max(all.x1, b.x1), std::max(all.y1, b.y1)};
            const auto in_boxes = [&](double x, double y) {
                return std::ranges::any_of(*boxes, [&](const Box& b) { return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1; });
            };
            if (!drawn_apart(before, after, redrawn, pixels_under(after.image, all), in_boxes).over()) continue;
        }
        return "pdftoppm draws over " + quoted(w.text);
    }
    return std::nullopt;
}

// The first word of what the edit wrote (inside the edited boxes) that the page held at
// the same place and that pdftoppm draws lighter than the page did: 3 pixels or more
// inside it (half a point in from its edges) 64 or more of brightness lighter, and the
// brightness its pixels gained more than four times what they lost, away from the words
// the edit took away or wrote anew (their ink went, or came, with them). A row set again
// where it stood draws its words as the page did, or with a stem a pixel or two over
// where its letters stand a few thousandths of a point off (as much ink lost as gained);
// where later painting of the page covers them (a white line under a key stroked after
// them, through their feet), some of their ink is gone.
std::optional<std::string> own_word_painted_over(const ReadPage& before, const ReadPage& after,
                                                 const std::vector<bool>& kept, const std::vector<bool>& stays,
                                                 std::span<const PageBox> edited) {
    constexpr double kInside = 0.5;
    constexpr int kLighter = 64;
    constexpr std::size_t kFewest = 3;
    const double k = kCompareDpi / 72;
    std::vector<const BoxedWord*> changed;
    for (std::size_t j = 0; j < before.words.size(); ++j)
        if (!stays[j]) changed.push_back(&before.words[j]);
    for (std::size_t i = 0; i < after.words.size(); ++i)
        if (!kept[i]) changed.push_back(&after.words[i]);
    for (std::size_t i = 0; i < after.words.size(); ++i) {
        const BoxedWord& w = after.words[i];
        if (!kept[i] || !centred_in(w, edited)) continue;
        const PixelBox inner{std::max(0, static_cast<int>(std::ceil((w.x0 + kInside) * k))),
                             std::max(0, static_cast<int>(std::ceil((w.y0 + kInside) * k))),
                             std::min(after.image.width - 1, static_cast<int>((w.x1 - kInside) * k)),
                             std::min(after.image.height - 1, static_cast<int>((w.y1 - kInside) * k))};
        std::size_t lighter = 0;
        long gained = 0, lost = 0;
        for (int y = inner.y0; y <= inner.y1; ++y)
            for (int x = inner.x0; x <= inner.x1; ++x) {
                const double px = (x + 0.5) / k, py = (y + 0.5) / k;
                if (std::ranges::any_of(changed, [&](const BoxedWord* o) { return inside(px, py, *o, 0); })) continue;
                const int change = after.image.at(x, y) - before.image.at(x, y);
                if (change >= kLighter) ++lighter;
                (change > 0 ? gained : lost) += std::abs(change);
            }
        if (lighter >= kFewest && gained > 4 * lost)
            return "pdftoppm draws the paragraph's " + quoted(w.text) + " lighter than the page did";
    }
    return std::nullopt;
}

// The text's words, split at white space.
std::vector<std::string_view> text_words(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::string_view word : base::split_at_any(text, " \t\r\n"))
        if (!word.empty()) out.push_back(word);
    return out;
}

// Whether a word of the text is one that may go unread.
bool may_go_unread(const std::vector<bool>& unread_words, std::size_t word) {
    return word < unread_words.size() && unread_words[word];
}

// A word of the text that pdftotext is to read, by its letters; `optional` when it may go
// unread, wholly or in part (a word set past the page's edge).
struct WantedWord {
    std::u32string letters;
    bool optional = false;
};

// Whether pdftotext's word reads the wanted one: the same letters, or, for a word that
// may go unread, the part of it the page's edge leaves (its start or its end).
bool reads_word(std::u32string_view read, const WantedWord& wanted) {
    if (read == wanted.letters) return true;
    const std::u32string_view letters = wanted.letters;
    return wanted.optional && !read.empty() && (letters.starts_with(read) || letters.ends_with(read));
}

// The words of the page from `at` on that read the wanted ones from `next` on, one by one,
// a word that may go unread read or not; none when they do not. `failed` holds the pairs
// of places already found not to.
bool words_read_from(std::span<const std::u32string> read, std::size_t at, std::span<const WantedWord> wanted,
                     std::size_t next, std::vector<std::size_t>& matched,
                     std::vector<std::pair<std::size_t, std::size_t>>& failed) {
    if (next == wanted.size()) return true;
    if (std::ranges::find(failed, std::pair{at, next}) != failed.end()) return false;
    if (wanted[next].optional && words_read_from(read, at, wanted, next + 1, matched, failed)) return true;
    if (at < read.size() && reads_word(read[at], wanted[next])) {
        matched.push_back(at);
        if (words_read_from(read, at + 1, wanted, next + 1, matched, failed)) return true;
        matched.pop_back();
    }
    failed.emplace_back(at, next);
    return false;
}

// Why the text's words are not drawn where pdftotext reads them in a row: the first of
// them with its box one colour; none when they all are drawn, empty when pdftotext does
// not read them in a row. A word `unread_words` marks may be missing from the row, or
// read in part.
std::optional<std::string> undrawn_word(const std::vector<BoxedWord>& words, std::string_view text, const Grey& image,
                                        std::u32string_view unread, const std::vector<bool>& unread_words) {
    std::vector<WantedWord> wanted;
    const std::vector<std::string_view> split = text_words(text);
    for (std::size_t i = 0; i < split.size(); ++i)
        if (std::u32string letters = without(letters_of(base::decode_utf8(split[i])), unread); !letters.empty())
            wanted.push_back({std::move(letters), may_go_unread(unread_words, i)});
    if (std::ranges::all_of(wanted, &WantedWord::optional)) return std::nullopt;
    std::vector<std::u32string> read;
    for (const BoxedWord& w : words) read.push_back(without(letters_of(base::decode_utf8(w.text)), unread));
    for (std::size_t at = 0; at < words.size(); ++at) {
        std::vector<std::size_t> matched;
        std::vector<std::pair<std::size_t, std::size_t>> failed;
        if (!words_read_from(read, at, wanted, 0, matched, failed) || matched.empty() || matched.front() != at)
            continue;
        for (std::size_t i : matched) {
            const BoxedWord& w = words[i];
            if (!drawn(image, PlacedLetter{0, w.x0, w.y0, w.x1, w.y1, 0}))
                return "pdftoppm draws no " + quoted(w.text);
        }
        return std::nullopt;
    }
    return std::optional<std::string>();
}

}  // namespace

namespace {

std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t') {
            if (!word.empty()) out.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

// Whether the word is a page number: arabic or lower-case roman digits.
bool page_number(std::string_view word) {
    const auto all_of = [&](std::string_view digits) {
        return !word.empty() && word.find_first_not_of(digits) == std::string_view::npos;
    };
    return all_of("0123456789") || all_of("ivxlcdm");
}

constexpr std::size_t kFewestLeaderDots = 4;

// Whether the word is a run of leader dots set without spaces, as groff sets them.
bool unspaced_leaders(std::string_view word) {
    return word.size() >= kFewestLeaderDots && word.find_first_not_of('.') == std::string_view::npos;
}

// How many dots end the word where they are leader dots run on from a title without a
// space ("program......", as groff sets a title its leaders begin right after): none
// when fewer than leaders take, or when the word is all dots.
std::size_t glued_leader_dots(std::string_view word) {
    const std::size_t kept = word.find_last_not_of('.');
    if (kept == std::string_view::npos) return 0;
    const std::size_t dots = word.size() - kept - 1;
    return dots >= kFewestLeaderDots ? dots : 0;
}

// The words with leader dots run on from the word before them parted from it, as the
// writer parts them: the dots a word of their own.
std::vector<std::string> glued_leaders_apart(std::span<const std::string> words) {
    std::vector<std::string> out;
    for (const std::string& word : words) {
        const std::size_t dots = glued_leader_dots(word);
        out.push_back(word.substr(0, word.size() - dots));
        if (dots > 0) out.push_back(word.substr(word.size() - dots));
    }
    return out;
}

// Where the leader dots of an entry of a table of contents begin in its words (each dot
// a word of its own, as TeX spaces them, or one word of dots run together, then the page
// number); none when the words do not end so.
std::optional<std::size_t> leaders_of(std::span<const std::string> words) {
    if (words.size() < 2 || !page_number(words.back())) return std::nullopt;
    if (words.size() > 2 && unspaced_leaders(words[words.size() - 2])) return words.size() - 2;
    std::size_t at = words.size() - 1;
    while (at > 0 && words[at - 1] == ".") --at;
    if (at == 0 || words.size() - 1 - at < kFewestLeaderDots) return std::nullopt;
    return at;
}

// The letters of the page in pdftotext's reading order; none when it cannot read it.
std::optional<std::u32string> page_letters(const std::string& pdf, const std::string& number) {
    const std::optional<std::string> read = tool_output({"pdftotext", "-raw", "-f", number, "-l", number, pdf, "-"});
    if (!read) return std::nullopt;
    return letters_of(base::decode_utf8(*read));
}

}  // namespace

std::u32string unread_characters(const std::string& before, std::uint64_t page, std::string_view old_text,
                                 std::string_view new_text) {
    const std::optional<std::u32string> read = page_letters(before, std::to_string(page));
    if (!read) return {};
    const std::u32string was = letters_of(base::decode_utf8(old_text)), is = letters_of(base::decode_utf8(new_text));
    std::u32string out;
    for (char32_t c : was)
        if (read->find(c) == std::u32string::npos && out.find(c) == std::u32string::npos &&
            std::ranges::count(is, c) <= std::ranges::count(was, c))
            out.push_back(c);
    // A contents entry's title, grown, clears the leader dots it reaches: the new text
    // holds more of them than are drawn (where its cells stand, cell_row_problem judges).
    if (leaders_of(glued_leaders_apart(words_of(old_text))) && leaders_of(glued_leaders_apart(words_of(new_text))) &&
        out.find(U'.') == std::u32string::npos)
        out.push_back(U'.');
    return out;
}

namespace {

bool ascii_letter(char32_t c) { return c < 128 && std::isalpha(static_cast<int>(c)) != 0; }

// Whether the text holds the word around a hyphen that ends a line with the hyphen: the
// letters `before` it on its line and `after` it on the next, joined by a hyphen ("d-"
// over "direction", "right-" over "to-left"), a hyphen of the text's own.
bool text_keeps_hyphen(std::string_view text, std::string_view before, std::string_view after) {
    return text.find(std::string(before) + "-" + std::string(after)) != std::string_view::npos;
}

// The reading without the hyphens that end a line inside a word going on at the next
// line's start in a small letter: TeX's breaks, which a rewrite keeps where the page had
// them. A hyphen the text holds there stays.
std::string without_row_hyphens(std::string_view read, std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < read.size(); ++i) {
        const bool breaks = read[i] == '-' && i > 0 && std::isalpha(static_cast<unsigned char>(read[i - 1])) &&
                            i + 2 < read.size() && read[i + 1] == '\n' &&
                            std::islower(static_cast<unsigned char>(read[i + 2]));
        if (breaks) {
            std::size_t start = i, end = i + 2;
            while (start > 0 && std::isalpha(static_cast<unsigned char>(read[start - 1]))) --start;
            while (end < read.size() && std::isalpha(static_cast<unsigned char>(read[end]))) ++end;
            if (!text_keeps_hyphen(text, read.substr(start, i - start), read.substr(i + 2, end - i - 2))) continue;
        }
        out += read[i];
    }
    return out;
}

// The letters without those hyphens (without_row_hyphens): a hyphen ending a line, the
// next letter lower on the page and further left, a small letter, after a letter.
std::vector<PlacedLetter> without_row_hyphens(std::span<const PlacedLetter> placed, std::string_view text) {
    std::vector<PlacedLetter> out;
    for (std::size_t k = 0; k < placed.size(); ++k) {
        const PlacedLetter& l = placed[k];
        const auto small = [](char32_t c) { return c < 128 && std::islower(static_cast<int>(c)) != 0; };
        const bool breaks = l.c == U'-' && k > 0 && k + 1 < placed.size() && ascii_letter(placed[k - 1].c) &&
                            small(placed[k + 1].c) && placed[k + 1].x0 < l.x0 &&
                            placed[k + 1].y0 >= l.y1 - 0.5 * (l.y1 - l.y0);
        if (breaks) {
            std::string before, after;
            for (std::size_t b = k; b > 0 && ascii_letter(placed[b - 1].c); --b)
                before.insert(before.begin(), static_cast<char>(placed[b - 1].c));
            for (std::size_t a = k + 1; a < placed.size() && ascii_letter(placed[a].c); ++a)
                after += static_cast<char>(placed[a].c);
            if (!text_keeps_hyphen(text, before, after)) continue;
        }
        out.push_back(l);
    }
    return out;
}

// What a letter of the text asks of the reading: to be read; to be read or left out
// (a letter of a word set past the page's edge); or to stand for any one character of
// the reading or for none (a character pdftotext reads nowhere on the page).
enum class Need { Read, ReadOrNot, AnyOrNone };

struct WantedLetter {
    char32_t c = 0;
    Need need = Need::Read;
};

// The text's letters with what each asks of the reading.
std::vector<WantedLetter> wanted_letters(std::string_view text, std::u32string_view unread,
                                         const std::vector<bool>& unread_words) {
    std::vector<WantedLetter> out;
    const std::vector<std::string_view> split = text_words(text);
    for (std::size_t i = 0; i < split.size(); ++i)
        for (char32_t c : letters_of(base::decode_utf8(split[i]))) {
            // A "↦" is drawn as TeX's bar with the arrow over it: the arrow is read, and
            // the bar, which has no name pdftotext knows, as a letter of its own or not.
            if (const std::optional<char32_t> arrow = fonts::arrow_under_bar(c)) {
                out.push_back({c, Need::AnyOrNone});
                c = *arrow;
            }
            out.push_back({c, unread.find(c) != std::u32string_view::npos ? Need::AnyOrNone
                              : may_go_unread(unread_words, i)             ? Need::ReadOrNot
                                                                           : Need::Read});
        }
    // A text that ends in a word TeX broke, going on in the next column ("box reg-"), ends
    // in a hyphen the reading without row hyphens joins to the word's rest.
    const auto letter = [](char32_t c) { return c < 128 && std::isalpha(static_cast<int>(c)) != 0; };
    if (out.size() >= 2 && out.back().c == U'-' && out.back().need == Need::Read && letter(out[out.size() - 2].c))
        out.back().need = Need::ReadOrNot;
    return out;
}

// The reading with each leader's run of dots read as one dot.
std::u32string leaders_as_one(std::u32string_view read) {
    std::u32string out;
    for (std::size_t i = 0; i < read.size();) {
        const std::size_t dots = dots_from(read, i, [](char32_t c) { return c; });
        if (dots >= kFewestDotsOfALeader) {
            out.push_back(U'.');
            i += dots;
        } else {
            out.push_back(read[i++]);
        }
    }
    return out;
}

// The text's letters with each leader's run of dots one dot, read as the run's dots ask
// (to be read when any of them is).
std::vector<WantedLetter> leaders_as_one(std::span<const WantedLetter> letters) {
    std::vector<WantedLetter> out;
    for (std::size_t i = 0; i < letters.size();) {
        const std::size_t dots = dots_from(letters, i, [](const WantedLetter& l) { return l.c; });
        if (dots < kFewestDotsOfALeader) {
            out.push_back(letters[i++]);
            continue;
        }
        WantedLetter dot = letters[i];
        for (std::size_t k = i; k < i + dots; ++k)
            if (letters[k].need == Need::Read) dot.need = Need::Read;
        out.push_back(dot);
        i += dots;
    }
    return out;
}

// Whether the reading holds the letters in a row somewhere, each as it asks: pdftotext
// reads a symbol it knows no name for as a letter of its own (TeX's angle brackets as "h"
// and "i"), or not at all. The letters are followed through the reading at once, from
// every place (`at`: how many of them can have been read up to the reading's character).
bool reads(std::u32string_view read, std::span<const WantedLetter> letters) {
    const std::size_t n = letters.size();
    std::vector<char> at(n + 1), next(n + 1);
    const auto pass_over = [&](std::vector<char>& reached) {
        reached[0] = 1;
        for (std::size_t i = 0; i < n; ++i)
            if (reached[i] && letters[i].need != Need::Read) reached[i + 1] = 1;
    };
    const auto matches = [&](std::size_t i, char32_t c) { return letters[i].need == Need::AnyOrNone || letters[i].c == c; };
    pass_over(at);
    if (at[n]) return true;
    for (char32_t c : read) {
        std::ranges::fill(next, 0);
        for (std::size_t i = 0; i < n; ++i)
            if (at[i] && matches(i, c)) next[i + 1] = 1;
        pass_over(next);
        if (next[n]) return true;
        std::swap(at, next);
    }
    return false;
}

}  // namespace

namespace {

// Whether pdfinfo names groff as the program that made the file.
bool made_by_groff(const std::string& pdf) {
    const std::optional<std::string> info = tool_output({"pdfinfo", pdf});
    if (!info) return false;
    for (std::string_view line : base::split_at_any(*info, "\n"))
        if ((line.starts_with("Creator:") || line.starts_with("Producer:")) && line.find("groff") != line.npos)
            return true;
    return false;
}

// A word without the punctuation that ends a sentence or clause after it.
std::string_view without_closing_marks(std::string_view word) {
    while (!word.empty() && std::string_view(".,;:!?)").find(word.back()) != std::string_view::npos)
        word.remove_suffix(1);
    return word;
}

// The words of a reading's lines, each line's in order.
std::vector<std::vector<std::string_view>> line_words(std::string_view read) {
    std::vector<std::vector<std::string_view>> out;
    for (std::string_view line : base::split_at_any(read, "\n\f")) {
        std::vector<std::string_view> words = text_words(line);
        if (!words.empty()) out.push_back(std::move(words));
    }
    return out;
}

// groff breaks a word at a row's end with a hyphen of its own, also inside a word with
// hyphens ("un-com-" over "ment"). Where the page edited from (`original`, made by groff)
// reads such a break, and the edited one reads the word with that hyphen inside a row
// ("un-com-ment"), the rewrite set the break hyphen as a letter of the word. A word that
// goes on with a hyphen of its own after the break ("right-" over "to-left") broke at its
// hyphen and is left alone, and so is a word the original page also reads whole.
std::optional<std::string> break_hyphen_inside_row(const std::string& original, const std::string& pdf,
                                                   const std::string& number) {
    if (!made_by_groff(original)) return std::nullopt;
    const std::optional<std::string> was = tool_output({"pdftotext", "-raw", "-f", number, "-l", number, original, "-"});
    const std::optional<std::string> is = tool_output({"pdftotext", "-raw", "-f", number, "-l", number, pdf, "-"});
    if (!was || !is) return std::nullopt;
    const std::vector<std::vector<std::string_view>> before = line_words(*was), after = line_words(*is);
    std::set<std::string> whole_before, broken;
    for (const auto& line : before)
        for (std::string_view word : line) whole_before.insert(std::string(without_closing_marks(word)));
    for (std::size_t i = 0; i + 1 < before.size(); ++i) {
        const std::string_view end = before[i].back(), next = without_closing_marks(before[i + 1].front());
        const bool breaks = end.size() >= 3 && end.back() == '-' && std::isalpha(static_cast<unsigned char>(end[end.size() - 2])) &&
                            !next.empty() && std::islower(static_cast<unsigned char>(next.front())) &&
                            next.find('-') == std::string_view::npos;
        if (breaks && !whole_before.contains(std::string(end) + std::string(next)))
            broken.insert(std::string(end) + std::string(next));
    }
    for (const auto& line : after)
        for (std::string_view read : line)
            if (const std::string word(without_closing_marks(read)); broken.contains(word))
                return "pdftotext reads \"" + word + "\" inside a row, with the hyphen groff set only to break it at a row's end";
    return std::nullopt;
}

// The page's text in its render: mutool's letters and pdftoppm's grey image.
struct RenderedPage {
    std::vector<PlacedLetter> letters;
    Grey image;
};

constexpr double kDpi = 144;

std::expected<RenderedPage, std::string> rendered_page(const std::string& pdf, const std::string& number) {
    const std::optional<std::string> xml = tool_output({"mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf, number});
    if (!xml) return std::unexpected("mutool could not read the page");
    const std::optional<std::string> pgm =
        tool_output({"pdftoppm", "-gray", "-r", "144", "-f", number, "-l", number, "-singlefile", pdf});
    std::optional<Grey> image = pgm ? grey_image(*pgm, kDpi) : std::nullopt;
    if (!image) return std::unexpected("pdftoppm could not draw the page");
    return RenderedPage{mutool_letters(*xml), std::move(*image)};
}

// The letters the page sets that its render does not show.
UnseenBefore unseen_on(RenderedPage page, GlyphInk ink) {
    std::vector<PlacedLetter> hidden;
    for (const PlacedLetter& letter : page.letters)
        if (letter.advance > 0 && !shows(page.image, letter, ink)) hidden.push_back(letter);
    return UnseenBefore{std::move(page.image), std::move(hidden), std::move(ink)};
}

}  // namespace

bool outside_readers_open(const std::string& pdf) { return tool_output({"pdfinfo", pdf}).has_value(); }

bool write_rebuilt_copy(const std::string& pdf, const std::string& copy) {
    return tool_output({"mutool", "clean", pdf, copy}).has_value() && outside_readers_open(copy);
}

std::optional<std::string> outside_reading_problem(const std::string& pdf, std::uint64_t page, std::string_view text,
                                                   std::u32string_view unread, const std::vector<bool>& unread_words,
                                                   const std::string& original) {
    const std::u32string letters = arrows_over_bars(letters_of(base::decode_utf8(text)));
    const std::u32string wanted = without(letters, unread);
    if (wanted.empty()) return std::nullopt;
    const std::vector<WantedLetter> asked = leaders_as_one(wanted_letters(text, unread, unread_words));
    const std::string number = std::to_string(page);
    // In its reading order, its layout order, or in the order the page draws its text:
    // the layout puts words of a font with other line metrics (a fallback face's) on
    // lines of their own, and the drawing order is the visual one for right-to-left words.
    bool read_somehow = false;
    for (const char* order : {"-layout", "-raw", "-nopgbrk"}) {
        const std::optional<std::string> read = tool_output({"pdftotext", order, "-f", number, "-l", number, pdf, "-"});
        if (!read) return "pdftotext could not read the page";
        for (const std::string& reading : {*read, without_row_hyphens(*read, text)})
            read_somehow =
                read_somehow || reads(leaders_as_one(without(letters_of(base::decode_utf8(reading)), unread)), asked);
    }
    if (!read_somehow) return "pdftotext does not read the text on the page";
    if (!original.empty())
        if (std::optional<std::string> problem = break_hyphen_inside_row(original, pdf, number)) return problem;
    auto rendered = rendered_page(pdf, number);
    if (!rendered) return rendered.error();
    std::optional<UnseenBefore> before;
    if (!original.empty()) {
        auto was = rendered_page(original, number);
        if (!was) return was.error() + " it was edited from";
        before = unseen_on(std::move(*was), GlyphInk(original, number));
    }
    UnseenBefore* hidden = before ? &*before : nullptr;
    const Grey* image = &rendered->image;
    GlyphInk ink(pdf, number);
    // mutool reads right-to-left text as it is drawn, from the left.
    std::vector<PlacedLetter>& placed = rendered->letters;
    std::erase_if(placed, [&](const PlacedLetter& l) { return unread.find(l.c) != std::u32string_view::npos; });
    std::optional<std::string> problem = undrawn_letter(placed, wanted, *image, ink, hidden);
    if (problem) {
        const std::u32string drawn_order(wanted.rbegin(), wanted.rend());
        if (std::optional<std::string> reversed = undrawn_letter(placed, drawn_order, *image, ink, hidden); !reversed)
            return reversed;
        if (std::optional<std::string> broken =
                undrawn_letter(without_row_hyphens(placed, text), wanted, *image, ink, hidden);
            !broken)
            return broken;
    }
    if (problem && problem->starts_with("mutool")) {
        // mutool reads the lines of a text in another order (a line of one column
        // beside one of the next): its words as pdftotext places them, each drawn.
        const std::optional<std::string> html = tool_output({"pdftotext", "-f", number, "-l", number, "-bbox", pdf, "-"});
        const std::optional<std::string> word =
            html ? undrawn_word(boxed_words(*html), text, *image, unread, unread_words) : problem;
        if (!word || !word->empty()) return word;
    }
    return problem;
}

namespace {

// Whether a word stands on the line of a box: its bottom within half the box's height of
// the box's (a tall glyph of the row above or below only reaches into the line), or its
// box hanging from the line as a deep font's does.
bool on_line_of(const BoxedWord& w, const PageBox& b) {
    const double cy = (w.y0 + w.y1) / 2;
    return (cy >= b.y0 && cy <= b.y1 && std::fabs(w.y1 - b.y1) <= 0.5 * (b.y1 - b.y0)) || hangs_from_line_of(w, b);
}

// A word the boxes on its line cover end to end, but for gaps narrower than a space: a
// word set in two runs ("boxing" and a typewriter "{text}") may have its centre between
// them. A word narrower than such a gap (a joiner that draws nothing, a broken bar) is
// covered only by a box it meets.
bool covered_by(const BoxedWord& w, std::span<const PageBox> boxes) {
    constexpr double kGap = 1.5;
    std::vector<PageBox> on_line;
    for (const PageBox& b : boxes)
        if (on_line_of(w, b) && b.x1 >= w.x0 && b.x0 <= w.x1) on_line.push_back(b);
    if (on_line.empty()) return false;
    std::ranges::sort(on_line, {}, &PageBox::x0);
    double reached = w.x0;
    for (const PageBox& b : on_line) {
        if (b.x0 > reached + kGap) break;
        reached = std::max(reached, b.x1);
    }
    return reached >= w.x1 - kGap;
}

bool read_in(const BoxedWord& w, std::span<const PageBox> boxes) { return centred_in(w, boxes) || covered_by(w, boxes); }

bool kept_at_place(const BoxedWord& was, const BoxedWord& is) {
    constexpr double kSame = 0.1;
    return was.text == is.text && std::fabs(was.x0 - is.x0) <= kSame && std::fabs(was.y0 - is.y0) <= kSame &&
           std::fabs(was.x1 - is.x1) <= kSame && std::fabs(was.y1 - is.y1) <= kSame;
}

std::string placed(const BoxedWord& w) {
    char at[64];
    std::snprintf(at, sizeof at, " at %.1f, %.1f", w.x0, w.y0);
    return quoted(w.text) + at;
}

}  // namespace

std::optional<std::string> outside_change_problem(const std::string& before, const std::string& after,
                                                  std::uint64_t page, std::span<const PageBox> edited,
                                                  std::string_view text) {
    const std::string number = std::to_string(page);
    const std::optional<std::string> old_html = tool_output({"pdftotext", "-f", number, "-l", number, "-bbox", before, "-"});
    const std::optional<std::string> new_html = tool_output({"pdftotext", "-f", number, "-l", number, "-bbox", after, "-"});
    if (!old_html || !new_html) return "pdftotext could not read the page";
    const std::vector<BoxedWord> was = boxed_words(*old_html), is = boxed_words(*new_html);
    // A word the new text runs into (pdftotext reads the two as one) is not read as before.
    const auto accounted = [](const BoxedWord& a, const BoxedWord& b) { return kept_at_place(a, b); };
    for (const BoxedWord& w : was) {
        if (read_in(w, edited)) continue;
        if (std::ranges::none_of(is, [&](const BoxedWord& v) { return accounted(w, v); }))
            return "pdftotext no longer reads " + placed(w) + " outside the rewritten text";
    }
    // A word read anew outside the old lines is one of the new text's, which may grow
    // past them.
    const std::u32string written = letters_of(base::decode_utf8(text));
    for (const BoxedWord& v : is) {
        if (read_in(v, edited) || std::ranges::any_of(was, [&](const BoxedWord& w) { return accounted(w, v); }))
            continue;
        const std::u32string letters = letters_of(base::decode_utf8(v.text));
        if (letters.empty() || written.find(letters) == std::u32string::npos)
            return "pdftotext reads " + placed(v) + " that was not on the page";
    }
    return std::nullopt;
}

namespace {

// The words pdftotext reads inside the boxes, in rows by their baselines top down, each
// row left to right.
std::vector<std::vector<BoxedWord>> rows_read_in(std::vector<BoxedWord> words, std::span<const PageBox> edited) {
    constexpr double kSameLine = 1;
    std::erase_if(words, [&](const BoxedWord& w) { return !read_in(w, edited); });
    std::ranges::stable_sort(words, {}, &BoxedWord::y1);
    std::vector<std::vector<BoxedWord>> rows;
    for (BoxedWord& w : words) {
        if (rows.empty() || std::fabs(w.y1 - rows.back().front().y1) > kSameLine) rows.emplace_back();
        rows.back().push_back(std::move(w));
    }
    for (auto& row : rows) std::ranges::sort(row, {}, &BoxedWord::x0);
    return rows;
}

// The middle of the whites between a row's words, read left to right; none for a row of
// fewer than three words.
std::optional<double> middle_white(const std::vector<BoxedWord>& row) {
    if (row.size() < 3) return std::nullopt;
    std::vector<double> whites;
    for (std::size_t i = 1; i < row.size(); ++i) whites.push_back(row[i].x0 - row[i - 1].x1);
    std::ranges::nth_element(whites, whites.begin() + static_cast<std::ptrdiff_t>(whites.size() / 2));
    return whites[whites.size() / 2];
}

// Whether rows read so are ragged: three at least, their words set the same white apart
// (the middle white of each row of three words or more, two such rows at least, alike:
// the stretch of justified rows differs from row to row), no two ending together (the
// last too: rows set out to a common end), and none before the last ending at the right
// edge of the page's text (`edge`, where its furthest word ends), as a justified row does.
bool ragged_rows(std::span<const std::vector<BoxedWord>> rows, double edge) {
    constexpr double kSameEnd = 0.3, kAtEdge = 0.5, kSameWhite = 0.1;
    if (rows.size() < 3) return false;
    std::vector<double> whites;
    for (const std::vector<BoxedWord>& row : rows)
        if (const std::optional<double> white = middle_white(row)) whites.push_back(*white);
    if (whites.size() < 2 || std::ranges::max(whites) - std::ranges::min(whites) > kSameWhite) return false;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        if (rows[i].back().x1 >= edge - kAtEdge) return false;
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            if (std::fabs(rows[i].back().x1 - rows[j].back().x1) <= kSameEnd) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> kept_lead_problem(const std::string& before, const std::string& after, std::uint64_t page,
                                             std::span<const PageBox> edited, std::string_view old_text,
                                             std::string_view text) {
    const std::string number = std::to_string(page);
    const std::optional<std::string> old_html = tool_output({"pdftotext", "-f", number, "-l", number, "-bbox", before, "-"});
    const std::optional<std::string> new_html = tool_output({"pdftotext", "-f", number, "-l", number, "-bbox", after, "-"});
    if (!old_html || !new_html) return "pdftotext could not read the page";
    const std::vector<BoxedWord> page_words = boxed_words(*old_html);
    double edge = 0;
    for (const BoxedWord& w : page_words) edge = std::max(edge, w.x1);
    const std::vector<std::vector<BoxedWord>> rows = rows_read_in(page_words, edited);
    if (!ragged_rows(rows, edge)) return std::nullopt;
    // The letters of the words both texts begin with.
    const std::vector<std::string> was = words_of(old_text), is = words_of(text);
    std::u32string lead;
    for (std::size_t i = 0; i < was.size() && i < is.size() && was[i] == is[i]; ++i)
        lead += letters_of(base::decode_utf8(was[i]));
    const std::vector<BoxedWord> now = boxed_words(*new_html);
    const auto kept = [&](const BoxedWord& w) {
        return std::ranges::any_of(now, [&](const BoxedWord& v) { return kept_at_place(w, v); });
    };
    const auto letters_read = [](const BoxedWord& w) { return letters_of(base::decode_utf8(w.text)); };
    // The words read ahead of the change, as long as their letters follow the text's.
    std::size_t read = 0;
    for (const std::vector<BoxedWord>& row : rows) {
        std::size_t in_row = 0;
        for (const BoxedWord& w : row) in_row += letters_read(w).size();
        // A row with the change that moved as a whole: nothing after it stands ahead.
        if (read + in_row > lead.size() && !kept(row.front())) return std::nullopt;
        for (const BoxedWord& w : row) {
            const std::u32string letters = letters_read(w);
            if (read + letters.size() > lead.size() || lead.compare(read, letters.size(), letters) != 0)
                return std::nullopt;
            read += letters.size();
            if (!kept(w)) return "pdftotext no longer reads " + placed(w) + " ahead of the words the rewrite changed";
        }
    }
    return std::nullopt;
}

std::optional<std::string> moved_lead_note(const std::string& before, const std::string& after, std::uint64_t page,
                                           std::span<const PageBox> edited, std::string_view old_text,
                                           std::string_view text) {
    constexpr double kSameLine = 1;
    const std::string number = std::to_string(page);
    const std::optional<std::string> old_html = tool_output({"pdftotext", "-f", number, "-l", number, "-bbox", before, "-"});
    const std::optional<std::string> new_html = tool_output({"pdftotext", "-f", number, "-l", number, "-bbox", after, "-"});
    if (!old_html || !new_html) return std::nullopt;
    const std::vector<std::vector<BoxedWord>> rows = rows_read_in(boxed_words(*old_html), edited);
    // The letters of the words both texts begin with.
    const std::vector<std::string> was = words_of(old_text), is = words_of(text);
    std::u32string lead;
    for (std::size_t i = 0; i < was.size() && i < is.size() && was[i] == is[i]; ++i)
        lead += letters_of(base::decode_utf8(was[i]));
    const std::vector<BoxedWord> now = boxed_words(*new_html);
    const auto letters_read = [](const BoxedWord& w) { return letters_of(base::decode_utf8(w.text)); };
    std::vector<BoxedWord> moved;
    std::size_t read = 0;
    bool ahead = true;
    for (const std::vector<BoxedWord>& row : rows) {
        if (!ahead) break;
        std::size_t in_row = 0;
        for (const BoxedWord& w : row) in_row += letters_read(w).size();
        // The row of the first change may be set again along its line (its spaces stretched anew).
        const bool changed_row = read + in_row > lead.size();
        for (const BoxedWord& w : row) {
            const std::u32string letters = letters_read(w);
            ahead = read + letters.size() <= lead.size() && lead.compare(read, letters.size(), letters) == 0;
            if (!ahead) break;
            read += letters.size();
            const auto kept = [&](const BoxedWord& v) {
                return kept_at_place(w, v) || (changed_row && v.text == w.text && std::fabs(v.y1 - w.y1) <= kSameLine);
            };
            if (std::ranges::none_of(now, kept)) moved.push_back(w);
        }
        ahead = ahead && !changed_row;
    }
    if (moved.empty()) return std::nullopt;
    // Where the new page reads the first of them: the same word nearest its old place.
    const BoxedWord& first = moved.front();
    const BoxedWord* found = nullptr;
    const auto distance = [&](const BoxedWord& v) { return std::hypot(v.x0 - first.x0, v.y0 - first.y0); };
    for (const BoxedWord& v : now)
        if (v.text == first.text && (!found || distance(v) < distance(*found))) found = &v;
    char was_at[64];
    std::snprintf(was_at, sizeof was_at, "%.1f, %.1f", first.x0, first.y0);
    std::string note = "pdftotext reads " + (found ? placed(*found) : quoted(first.text) + " nowhere") +
                       ", no longer at " + was_at + ", ahead of the words the rewrite changed";
    if (moved.size() > 1) note += " (and " + std::to_string(moved.size() - 1) + " more such words)";
    return note;
}

namespace {

// The words of the new page that a rewrite wrote: those read inside the `edited` boxes
// and those read anywhere that the old page did not read at their place outside them.
std::vector<BoxedWord> rewritten_words(std::span<const BoxedWord> was, std::vector<BoxedWord> is,
                                       std::span<const PageBox> edited) {
    std::erase_if(is, [&](const BoxedWord& v) {
        return !read_in(v, edited) && std::ranges::any_of(was, [&](const BoxedWord& w) {
            return !read_in(w, edited) && kept_at_place(w, v);
        });
    });
    return is;
}

}  // namespace

std::optional<std::string> kept_break_problem(const std::string& before, const std::string& after, std::uint64_t page,
                                              std::span<const PageBox> edited, std::string_view old_text,
                                              std::string_view text, std::span<const std::string> rows,
                                              std::span<const std::size_t> ended) {
    if (ended.empty()) return std::nullopt;
    const std::string number = std::to_string(page);
    const std::optional<std::string> old_html = tool_output({"pdftotext", "-f", number, "-l", number, "-bbox", before, "-"});
    const std::optional<std::string> new_html = tool_output({"pdftotext", "-f", number, "-l", number, "-bbox", after, "-"});
    if (!old_html || !new_html) return "pdftotext could not read the page";
    const std::vector<BoxedWord> old_words = boxed_words(*old_html);
    std::vector<BoxedWord> was = old_words;
    std::erase_if(was, [&](const BoxedWord& w) { return !read_in(w, edited); });
    const std::vector<BoxedWord> is = rewritten_words(old_words, boxed_words(*new_html), edited);
    if (const std::optional<edit::RunOnRow> run_on = edit::run_on_row(was, is, old_text, text, rows, ended))
        return "pdftotext reads " + placed(run_on->first) + " on the line of " + quoted(run_on->after.text) +
               ": the rewrite ran the row its author ended into the next";
    return std::nullopt;
}

namespace {

// The pairs of places at which two lists of words hold the same letters, in order, as
// many as can be (the longest common run of words, gaps allowed).
std::vector<std::pair<std::size_t, std::size_t>> common_words(std::span<const std::u32string> a,
                                                              std::span<const std::u32string> b) {
    std::vector<std::vector<std::size_t>> longest(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = a.size(); i-- > 0;)
        for (std::size_t j = b.size(); j-- > 0;)
            longest[i][j] = a[i] == b[j] ? longest[i + 1][j + 1] + 1 : std::max(longest[i + 1][j], longest[i][j + 1]);
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i] == b[j]) out.emplace_back(i++, j++);
        else if (longest[i + 1][j] >= longest[i][j + 1]) ++i;
        else ++j;
    }
    return out;
}

std::vector<std::u32string> word_letters(std::string_view text) {
    std::vector<std::u32string> out;
    for (std::string_view word : text_words(text)) out.push_back(letters_of(base::decode_utf8(word)));
    return out;
}

// The size of the page pdftotext reads, in points; none when it gives none.
std::optional<PageBox> read_page_box(std::string_view html) {
    const std::size_t at = html.find("<page ");
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view tag = html.substr(at, html.find('>', at) - at);
    const double width = std::strtod(attribute_text(tag, "width").c_str(), nullptr);
    const double height = std::strtod(attribute_text(tag, "height").c_str(), nullptr);
    if (!(width > 0) || !(height > 0)) return std::nullopt;
    return PageBox{0, 0, width, height};
}

}  // namespace

std::vector<bool> words_past_the_page(const std::string& before, std::uint64_t page, std::span<const PageBox> edited,
                                      std::string_view old_text, std::string_view new_text) {
    // Beyond a point past the edge: a letter's box may reach a little over it.
    constexpr double kPast = 1;
    const std::vector<std::u32string> was = word_letters(old_text), is = word_letters(new_text);
    std::vector<bool> out(is.size());
    const std::string number = std::to_string(page);
    const std::optional<std::string> html =
        tool_output({"pdftotext", "-f", number, "-l", number, "-bbox", before, "-"});
    const std::optional<PageBox> sheet = html ? read_page_box(*html) : std::nullopt;
    if (!sheet || std::ranges::none_of(edited, [&](const PageBox& b) {
            return b.x0 < sheet->x0 - kPast || b.y0 < sheet->y0 - kPast || b.x1 > sheet->x1 + kPast ||
                   b.y1 > sheet->y1 + kPast;
        }))
        return out;
    std::vector<std::u32string> read;
    for (const BoxedWord& w : boxed_words(*html))
        if (read_in(w, edited)) read.push_back(letters_of(base::decode_utf8(w.text)));
    std::vector<bool> read_before(was.size());
    for (const auto& [old_word, read_word] : common_words(was, read)) read_before[old_word] = true;
    for (const auto& [old_word, new_word] : common_words(was, is)) out[new_word] = !read_before[old_word];
    return out;
}

namespace {

// The cell of each word of a row read left to right: a new cell begins where the white
// before a word is wider than the row's height (a word space takes about a third of it).
std::vector<std::size_t> cells_of(std::span<const BoxedWord> row) {
    std::vector<std::size_t> cells;
    for (std::size_t i = 0; i < row.size(); ++i)
        cells.push_back(i == 0 ? 0 : cells.back() + (row[i].x0 - row[i - 1].x1 > row[i].y1 - row[i].y0 ? 1 : 0));
    return cells;
}

// The cells of a contents entry's words, its leader dots beginning at `leaders`: the
// number and the title as any row's, then the dots, then the page number.
std::vector<std::size_t> entry_cells(std::span<const BoxedWord> row, std::size_t leaders) {
    std::vector<std::size_t> cells = cells_of(row.first(leaders));
    cells.insert(cells.end(), row.size() - 1 - leaders, cells.back() + 1);
    cells.push_back(cells.back() + 1);
    return cells;
}

// Whether a row read left to right is one of table cells: the white between its words
// on average wider than twice the row is high (a line of text keeps it under half).
bool spread_into_cells(std::span<const BoxedWord> row) {
    constexpr double kWidestMeanGap = 2;
    if (row.size() < 2) return false;
    double white = 0;
    for (std::size_t i = 1; i < row.size(); ++i) white += std::max(row[i].x0 - row[i - 1].x1, 0.0);
    return white > kWidestMeanGap * (row.front().y1 - row.front().y0) * static_cast<double>(row.size() - 1);
}

// The words with each word that touches the one before it on its line joined to it, their
// boxes made one: pdftotext reads a raised mark ("Lots" and "1" of "Lots1") as a word of
// its own.
std::vector<BoxedWord> joined_marks(std::vector<BoxedWord> words) {
    constexpr double kTouching = 0.3;  // points
    std::vector<BoxedWord> out;
    for (BoxedWord& w : words) {
        if (!out.empty()) {
            BoxedWord& last = out.back();
            if (std::fabs(w.x0 - last.x1) <= kTouching && w.y0 < last.y1 && w.y1 > last.y0) {
                last.text += w.text;
                last.x1 = std::max(last.x1, w.x1);
                last.y0 = std::min(last.y0, w.y0);
                last.y1 = std::max(last.y1, w.y1);
                continue;
            }
        }
        out.push_back(std::move(w));
    }
    return out;
}

// The words pdftotext reads on the page (1-based) of the file with a title's last word
// and the leader dots run on from it parted, at the first of those dots as mutool places
// it: pdftotext reads the two as one word. A word whose dots mutool does not place so
// stays whole.
std::vector<BoxedWord> glued_leaders_apart(std::vector<BoxedWord> words, const std::string& pdf,
                                           const std::string& number) {
    constexpr double kSlack = 0.1;
    if (std::ranges::none_of(words, [](const BoxedWord& w) { return glued_leader_dots(w.text) > 0; })) return words;
    const std::optional<std::string> xml = tool_output({"mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf, number});
    const std::vector<PlacedLetter> letters = xml ? mutool_letters(*xml) : std::vector<PlacedLetter>();
    std::vector<BoxedWord> out;
    for (BoxedWord& w : words) {
        const std::size_t dots = glued_leader_dots(w.text);
        std::vector<const PlacedLetter*> inside;
        for (const PlacedLetter& l : letters) {
            const double cy = (l.y0 + l.y1) / 2;
            if (cy > w.y0 && cy < w.y1 && l.x0 >= w.x0 - kSlack && l.x1 <= w.x1 + kSlack) inside.push_back(&l);
        }
        std::ranges::sort(inside, {}, &PlacedLetter::x0);
        const bool placed = dots > 0 && inside.size() > dots &&
                            std::all_of(inside.end() - static_cast<std::ptrdiff_t>(dots), inside.end(),
                                        [](const PlacedLetter* l) { return l->c == U'.'; }) &&
                            inside[inside.size() - dots - 1]->c != U'.';
        if (!placed) {
            out.push_back(std::move(w));
            continue;
        }
        BoxedWord title = w, leaders = w;
        title.text = w.text.substr(0, w.text.size() - dots);
        title.x1 = inside[inside.size() - dots - 1]->x1;
        leaders.text = w.text.substr(w.text.size() - dots);
        leaders.x0 = inside[inside.size() - dots]->x0;
        out.push_back(std::move(title));
        out.push_back(std::move(leaders));
    }
    return out;
}

// The indices of the words of the text that meet one of the byte ranges.
std::vector<std::size_t> words_meeting(std::string_view text, std::span<const std::pair<std::size_t, std::size_t>> ranges) {
    std::vector<std::size_t> out;
    std::size_t word = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto white = [&](std::size_t at) { return text[at] == ' ' || text[at] == '\n' || text[at] == '\t'; };
        if (white(i)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !white(end)) ++end;
        if (std::ranges::any_of(ranges, [&](const auto& r) { return r.first < end && r.second > i; })) out.push_back(word);
        ++word;
        i = end;
    }
    return out;
}

// The first and last cell of the row whose words the new text changes: those after the
// words both texts begin with and before those they end with, and those of the words
// given a style (`restyled`, indices of the new words), written anew though they read the same.
std::pair<std::size_t, std::size_t> changed_cells(std::span<const std::string> was, std::span<const std::string> is,
                                                  std::span<const std::size_t> cells,
                                                  std::span<const std::size_t> restyled) {
    std::size_t head = 0, tail = 0;
    while (head < was.size() && head < is.size() && was[head] == is[head]) ++head;
    while (tail + head < was.size() && tail + head < is.size() && was[was.size() - 1 - tail] == is[is.size() - 1 - tail])
        ++tail;
    std::optional<std::pair<std::size_t, std::size_t>> changed;
    if (head + tail < was.size()) changed = {cells[head], cells[was.size() - 1 - tail]};
    for (std::size_t k : restyled) {
        if (k >= is.size() || (k >= head && k < is.size() - tail)) continue;  // a new word: in the change already
        const std::size_t at = cells[k < head ? k : k - is.size() + was.size()];
        changed = changed ? std::pair{std::min(changed->first, at), std::max(changed->second, at)} : std::pair{at, at};
    }
    if (!changed) {  // words only added: to the cell of the word before them
        const std::size_t at = cells[head > 0 ? head - 1 : 0];
        return {at, at};
    }
    return *changed;
}

// What became of a contents entry's leader dots run together (the word `leaders` of the
// row read before the rewrite): pdftotext reads a run of dots on the row's line that ends
// where they ended and starts on their grid (a title that grew clears the dots it
// reaches, one that shrank is led to by more); none when it does.
std::optional<std::string> unspaced_leaders_problem(std::span<const BoxedWord> row, std::size_t leaders,
                                                    std::span<const BoxedWord> now) {
    constexpr double kSame = 0.1;
    const BoxedWord& lead = row[leaders];
    const double pitch = (lead.x1 - lead.x0) / static_cast<double>(lead.text.size());
    const auto ends_as_before = [&](const BoxedWord& v) {
        const double steps = std::round((lead.x0 - v.x0) / pitch);
        return unspaced_leaders(v.text) && std::fabs(v.x1 - lead.x1) <= kSame && std::fabs(v.y0 - lead.y0) <= kSame &&
               std::fabs(v.y1 - lead.y1) <= kSame && std::fabs(lead.x0 - steps * pitch - v.x0) <= kSame;
    };
    if (std::ranges::any_of(now, ends_as_before)) return std::nullopt;
    char at[64];
    std::snprintf(at, sizeof at, "%.1f, %.1f", lead.x1, lead.y0);
    return std::string("pdftotext no longer reads the rewritten row's leader dots ending at ") + at + " on their grid";
}

}  // namespace

std::optional<std::string> cell_row_problem(const std::string& before, const std::string& after, std::uint64_t page,
                                            std::span<const PageBox> edited, std::string_view old_text,
                                            std::string_view text,
                                            std::span<const std::pair<std::size_t, std::size_t>> restyled,
                                            PageShift moved) {
    constexpr double kSameLine = 1;
    const std::string number = std::to_string(page);
    const std::optional<std::string> old_html = tool_output({"pdftotext", "-f", number, "-l", number, "-bbox", before, "-"});
    const std::optional<std::string> new_html = tool_output({"pdftotext", "-f", number, "-l", number, "-bbox", after, "-"});
    if (!old_html || !new_html) return "pdftotext could not read the page";
    std::vector<BoxedWord> row;
    for (BoxedWord& w : joined_marks(boxed_words(*old_html)))
        if (read_in(w, edited)) row.push_back(std::move(w));
    row = glued_leaders_apart(std::move(row), before, number);
    const std::vector<std::string> was = glued_leaders_apart(words_of(old_text)),
                                   is = glued_leaders_apart(words_of(text));
    // One line: the words stand on one baseline, a raised mark reaching above the others.
    const bool one_line = std::ranges::all_of(
        row, [&](const BoxedWord& w) { return std::fabs(w.y1 - row.front().y1) <= kSameLine; });
    // Only a row whose words pdftotext reads one for one, in one line, is judged by its cells.
    if (row.empty() || !one_line || row.size() != was.size()) return std::nullopt;
    std::ranges::sort(row, {}, &BoxedWord::x0);
    std::vector<std::string> read;
    for (const BoxedWord& w : row) read.push_back(w.text);
    // An entry of a table of contents: its number, title and page number stand as cells do.
    const std::optional<std::size_t> leaders = leaders_of(read);
    if (!leaders && !spread_into_cells(row)) return std::nullopt;
    const std::vector<std::size_t> cells = leaders ? entry_cells(row, *leaders) : cells_of(row);
    if (cells.back() == 0) return std::nullopt;
    const auto [first, last] = changed_cells(was, is, cells, words_meeting(text, restyled));
    const std::vector<BoxedWord> now = glued_leaders_apart(joined_marks(boxed_words(*new_html)), after, number);
    // Where the row was moved, its words are judged at their new places.
    for (BoxedWord& w : row) {
        w.x0 += moved.dx;
        w.x1 += moved.dx;
        w.y0 += moved.dy;
        w.y1 += moved.dy;
    }
    const auto is_leader = [&](std::size_t i) { return leaders && i >= *leaders && i + 1 < row.size(); };
    // A contents entry's words before the first one changed stay where they were: its
    // title keeps its start, whatever its number shares a cell with.
    const auto kept_start = [&, head = std::ranges::mismatch(was, is).in1 - was.begin()](std::size_t i) {
        return leaders && static_cast<std::ptrdiff_t>(i) < head;
    };
    for (std::size_t i = 0; i < row.size(); ++i) {
        // A title that grew clears the leader dots it reaches; those left stay (below).
        if ((cells[i] >= first && cells[i] <= last && !kept_start(i)) || is_leader(i)) continue;
        if (std::ranges::none_of(now, [&](const BoxedWord& v) { return kept_at_place(row[i], v); }))
            return "pdftotext no longer reads " + placed(row[i]) + " in its cell of the rewritten row";
    }
    if (leaders && unspaced_leaders(row[*leaders].text)) return unspaced_leaders_problem(row, *leaders, now);
    if (!leaders || row.size() - *leaders < 3) return std::nullopt;
    // The dots stand where dots stood, or on their grid before the first (a title that
    // shrank is led to by more).
    const BoxedWord& lead = row[*leaders];
    const double pitch = row[*leaders + 1].x0 - lead.x0;
    const auto on_grid = [&](const BoxedWord& v) {
        constexpr double kSame = 0.1;
        const double steps = std::round((lead.x0 - v.x0) / pitch);
        return v.x0 < lead.x0 && pitch > 0 && std::fabs(lead.x0 - steps * pitch - v.x0) <= kSame &&
               std::fabs(v.y0 - lead.y0) <= kSame && std::fabs(v.y1 - lead.y1) <= kSame;
    };
    for (const BoxedWord& v : now) {
        const bool dot_of_row = v.text == "." && std::fabs(v.y1 - row.front().y1) <= kSameLine && v.x0 > row.front().x0 &&
                                v.x1 < row.back().x0;
        if (dot_of_row && !on_grid(v) &&
            std::ranges::none_of(std::span(row).subspan(*leaders), [&](const BoxedWord& w) { return kept_at_place(w, v); }))
            return "pdftotext reads " + placed(v) + ", a leader dot off the grid of the row's dots";
    }
    return std::nullopt;
}

std::optional<std::string> overprint_problem(const std::string& before, const std::string& after, std::uint64_t page,
                                             std::span<const PageBox> edited, Slant slant, OwnWords own) {
    const std::string number = std::to_string(page);
    const auto old_page = read_page(before, number);
    if (!old_page) return old_page.error();
    const auto new_page = read_page(after, number);
    if (!new_page) return new_page.error();
    const std::vector<BoxedWord>& was = old_page->words;
    const std::vector<BoxedWord>& is = new_page->words;
    std::vector<std::optional<std::size_t>> old_place(is.size());  // of the words the edit kept
    std::vector<bool> kept(is.size()), stays(was.size());
    for (std::size_t i = 0; i < is.size(); ++i)
        for (std::size_t j = 0; j < was.size() && !kept[i]; ++j)
            if (!stays[j] && same_place(is[i], was[j])) {
                kept[i] = stays[j] = true;
                old_place[i] = j;
            }
    // Words of two lines whose boxes meet overprint only where both have ink: a box reaches
    // further than its ink (a lowered letter's takes its font's whole descent below it).
    const auto inked_by_both = [&](const Meeting& m, std::size_t a, std::size_t b) {
        return holds_ink(new_page->image, m.box) &&
               word_ink_in(old_page->image, was, drawn_from(is[a], old_place[a], was, stays), is[a], m.box) &&
               word_ink_in(old_page->image, was, drawn_from(is[b], old_place[b], was, stays), is[b], m.box);
    };
    std::vector<Meeting> met;
    for (std::size_t i = 0; i < was.size(); ++i)
        for (std::size_t j = i + 1; j < was.size(); ++j)
            if (auto m = meeting(was[i], was[j])) {
                m->first = i;
                m->second = j;
                met.push_back(*m);
            }
    for (std::size_t i = 0; i < is.size(); ++i)
        for (std::size_t j = i + 1; j < is.size(); ++j) {
            if (kept[i] && kept[j]) continue;
            // The boxes pdftotext gives words set at a slant stand square around them, so
            // that the words of neighbouring lines meet by their corners: two words of
            // what the edit wrote (inside its old lines, or read anew) are not judged by
            // them.
            const auto written = [&](std::size_t k) { return !kept[k] || centred_in(is[k], edited); };
            if (slant == Slant::Slanted && written(i) && written(j)) continue;
            const auto m = meeting(is[i], is[j]);
            std::vector<std::size_t> kept_of_two;
            for (const std::optional<std::size_t>& place : {old_place[i], old_place[j]})
                if (place) kept_of_two.push_back(*place);
            const bool kept_one = kept[i] || kept[j];
            if (!m || (!m->one_line && !inked_by_both(*m, i, j)) ||
                (!m->one_line && kept_one && drawn_as_before(old_page->image, new_page->image, m->box)) ||
                met_before(*m, met, kept_of_two) ||
                met_elsewhere(*m, is[i], is[j], met, was))
                continue;
            return "pdftotext reads " + quoted(is[i].text) + " over " + quoted(is[j].text);
        }
    if (old_page->image.width != new_page->image.width || old_page->image.height != new_page->image.height)
        return "pdftoppm draws the page at another size";
    GlyphInk ink(after, number);
    if (auto problem = drawn_over(*old_page, *new_page, kept, stays, edited, ink)) return problem;
    if (own == OwnWords::AsOnThePage) return own_word_painted_over(*old_page, *new_page, kept, stays, edited);
    return std::nullopt;
}

namespace {

// A word's extent across the rows of its paragraph and along them, as the page is shown.
struct Extent {
    double across0 = 0, across1 = 0, along0 = 0, along1 = 0;
};

Extent extent_of(const BoxedWord& w, RowDirection direction) {
    return direction == RowDirection::Across ? Extent{w.y0, w.y1, w.x0, w.x1} : Extent{w.x0, w.x1, w.y0, w.y1};
}

// A row of words as pdftotext places them: its extent and its words.
struct WordRow {
    Extent extent;
    std::vector<const BoxedWord*> words;

    double middle() const { return (extent.along0 + extent.along1) / 2; }
};

// The words in rows: a word whose extent across overlaps the row before by more than
// half the thinner of the two is of that row (a raised mark is of the row it is set in).
std::vector<WordRow> word_rows(std::vector<const BoxedWord*> words, RowDirection direction) {
    std::ranges::sort(words, {}, [&](const BoxedWord* w) { return extent_of(*w, direction).across0; });
    std::vector<WordRow> rows;
    for (const BoxedWord* w : words) {
        const Extent e = extent_of(*w, direction);
        if (!rows.empty()) {
            Extent& r = rows.back().extent;
            const double overlap = std::min(r.across1, e.across1) - std::max(r.across0, e.across0);
            if (overlap > 0.5 * std::min(r.across1 - r.across0, e.across1 - e.across0)) {
                r = {std::min(r.across0, e.across0), std::max(r.across1, e.across1), std::min(r.along0, e.along0),
                     std::max(r.along1, e.along1)};
                rows.back().words.push_back(w);
                continue;
            }
        }
        rows.push_back({e, {w}});
    }
    // The words of a row in pdftotext's reading order, the order of the page's words.
    for (WordRow& row : rows) std::ranges::sort(row.words, std::less<>{});
    return rows;
}

std::string row_text(const WordRow& row) {
    std::string out;
    for (const BoxedWord* w : row.words) out += (out.empty() ? "" : " ") + w->text;
    return out;
}

// The first words of a row, as far as a few words go, "…" after them where the row goes on.
std::string row_start(const WordRow& row) {
    constexpr std::size_t kShown = 4;
    std::string out;
    for (std::size_t i = 0; i < row.words.size() && i < kShown; ++i) out += (i == 0 ? "" : " ") + row.words[i]->text;
    return row.words.size() > kShown ? out + " \u2026" : out;
}

// How far apart the rows' values of `of` lie: the largest less the smallest.
template <typename Of>
double spread(std::span<const WordRow> rows, Of of) {
    const auto [lo, hi] = std::ranges::minmax(rows | std::views::transform(of));
    return hi - lo;
}

}  // namespace

std::optional<std::string> centred_rows_problem(const std::string& before, const std::string& after,
                                                std::uint64_t page, std::span<const PageBox> edited,
                                                RowDirection direction, double size) {
    constexpr double kOneAxis = 0.2, kEdgesApart = 0.5, kOffAxis = 0.1;
    const std::string number = std::to_string(page);
    const std::optional<std::string> old_html = tool_output({"pdftotext", "-f", number, "-l", number, "-bbox", before, "-"});
    const std::optional<std::string> new_html = tool_output({"pdftotext", "-f", number, "-l", number, "-bbox", after, "-"});
    if (!old_html || !new_html) return "pdftotext could not read the page";
    const std::vector<BoxedWord> was = boxed_words(*old_html), is = boxed_words(*new_html);
    std::vector<const BoxedWord*> old_words, new_words;
    for (const BoxedWord& w : was)
        if (read_in(w, edited)) old_words.push_back(&w);
    const std::vector<WordRow> old_rows = word_rows(std::move(old_words), direction);
    if (old_rows.size() < 2) return std::nullopt;
    const auto middle = [](const WordRow& row) { return row.middle(); };
    const bool centred = spread(old_rows, middle) <= kOneAxis * size &&
                         spread(old_rows, [](const WordRow& row) { return row.extent.along0; }) > kEdgesApart &&
                         spread(old_rows, [](const WordRow& row) { return row.extent.along1; }) > kEdgesApart;
    if (!centred) return std::nullopt;
    const auto [lowest, highest] = std::ranges::minmax(old_rows | std::views::transform(middle));
    for (const BoxedWord& v : is)
        if (std::ranges::none_of(was, [&](const BoxedWord& w) { return !read_in(w, edited) && kept_at_place(w, v); }))
            new_words.push_back(&v);
    for (const WordRow& row : word_rows(std::move(new_words), direction)) {
        const double off = std::max(lowest - row.middle(), row.middle() - highest);
        if (!(off > kOffAxis * size)) continue;
        char by[96];
        std::snprintf(by, sizeof by, " %.1f pt off the axis its centred rows stood on, at %.1f", off,
                      (lowest + highest) / 2);
        return "pdftotext reads the new row " + quoted(row_text(row)) + by;
    }
    return std::nullopt;
}

namespace {

// Where a row of words ends along its direction, and a box's far side there: right for
// rows read left to right, left for rows read the other way (text turned upside down),
// up or down the page for rows turned a quarter, counted so that further on is more.
struct RowEnds {
    RowDirection direction = RowDirection::Across;
    bool forward = true;  // the words run towards the larger coordinate

    double of(const Extent& e) const { return forward ? e.along1 : -e.along0; }
    template <typename Boxed>
    double of_box(const Boxed& b) const {
        return of(direction == RowDirection::Across ? Extent{b.y0, b.y1, b.x0, b.x1} : Extent{b.x0, b.x1, b.y0, b.y1});
    }
    double shown(double end) const { return forward ? end : -end; }
};

// Which way the words of the rows run: as most rows of two words or more have their first
// word (in pdftotext's reading order) before their last; none when no row has two.
std::optional<RowEnds> row_ends(std::span<const WordRow> rows, RowDirection direction) {
    std::ptrdiff_t forward = 0;
    for (const WordRow& row : rows) {
        if (row.words.size() < 2) continue;
        const Extent first = extent_of(*row.words.front(), direction), last = extent_of(*row.words.back(), direction);
        forward += first.along0 + first.along1 < last.along0 + last.along1 ? 1 : -1;
    }
    if (forward == 0) return std::nullopt;
    return RowEnds{direction, forward > 0};
}

// Whether TeX hangs the character past the column's edge when it ends a row (microtype's
// protrusion): stops, commas, dashes, closing brackets and quotes.
bool hangs_into_margin(char32_t c) {
    return std::u32string_view(U".,;:!?-)]\u2010\u2011\u2013\u2014\u2019\u201D\u2026").find(c) != std::u32string_view::npos;
}

// The character a word ends in; none for an empty one.
std::optional<char32_t> last_character(const BoxedWord& w) {
    const std::u32string text = base::decode_utf8(w.text);
    if (text.empty()) return std::nullopt;
    return text.back();
}

// Where the page's rows ending in each mark TeX hangs stop furthest, of the rows that end
// within `reach` of the paragraph's right edge `edge` (its column's; a row of another
// column ends far from it): the words of the page that no other word of their row follows
// within `size` along it (a word whose extent across overlaps theirs by more than half the
// thinner of the two is of their row).
std::map<char32_t, double> hung_mark_ends(std::span<const BoxedWord> words, const RowEnds& ends, double edge,
                                          double reach, double size) {
    std::map<char32_t, double> out;
    for (const BoxedWord& w : words) {
        const std::optional<char32_t> last = last_character(w);
        const double end = ends.of_box(w);
        if (!last || !hangs_into_margin(*last) || !(end > edge - reach) || !(end < edge + reach)) continue;
        const Extent e = extent_of(w, ends.direction);
        const bool followed = std::ranges::any_of(words, [&](const BoxedWord& v) {
            if (&v == &w) return false;
            const Extent f = extent_of(v, ends.direction);
            const double overlap = std::min(e.across1, f.across1) - std::max(e.across0, f.across0);
            const double start = ends.forward ? f.along0 : -f.along1;
            return overlap > 0.5 * std::min(e.across1 - e.across0, f.across1 - f.across0) && start > end - size &&
                   start < end + size && ends.of(f) > end;
        });
        if (followed) continue;
        const auto [at, added] = out.emplace(*last, end);
        if (!added) at->second = std::max(at->second, end);
    }
    return out;
}

// The lines of the page's words outside the `edited` boxes that run in `direction`: the
// words of a row parted where white wider than the row is high stands between two (the
// gutter between two columns), so that each line is of one column.
std::vector<WordRow> column_lines(std::span<const BoxedWord> was, std::span<const PageBox> edited,
                                  RowDirection direction) {
    constexpr double kGutter = 0.8;  // of a row's height: wider white parts a row into lines
    std::vector<const BoxedWord*> words;
    for (const BoxedWord& w : was)
        if (!read_in(w, edited)) words.push_back(&w);
    std::vector<WordRow> lines;
    for (WordRow& row : word_rows(std::move(words), direction)) {
        std::ranges::sort(row.words, {}, [&](const BoxedWord* w) { return extent_of(*w, direction).along0; });
        const double gutter = kGutter * (row.extent.across1 - row.extent.across0);
        const std::size_t first = lines.size();
        for (const BoxedWord* w : row.words) {
            const Extent e = extent_of(*w, direction);
            if (lines.size() == first || e.along0 - lines.back().extent.along1 > gutter) {
                lines.push_back({{row.extent.across0, row.extent.across1, e.along0, e.along1}, {w}});
                continue;
            }
            lines.back().extent.along1 = std::max(lines.back().extent.along1, e.along1);
            lines.back().words.push_back(w);
        }
    }
    return lines;
}

// right_edge_problem for a paragraph of one row, read left to right across the page,
// which has no second row to show its edge: the edge is the column's, where the most of
// the page's lines that span the row end (two at least, as a justified column's do),
// else where the widest of them ends, the row's own end where it reaches further. None
// where no line spans the row.
std::optional<std::string> column_edge_problem(std::span<const BoxedWord> was, std::span<const BoxedWord> is,
                                               std::span<const PageBox> edited, const PageBox& sheet,
                                               const WordRow& old_row, RowDirection direction) {
    constexpr double kOneEdge = 0.5, kPast = 0.5;
    if (direction != RowDirection::Across || old_row.words.empty()) return std::nullopt;
    if (old_row.words.size() >= 2 && old_row.words.front()->x0 > old_row.words.back()->x0) return std::nullopt;
    if (std::ranges::any_of(edited, [&](const PageBox& b) { return b.x1 > sheet.x1 + kOneEdge; })) return std::nullopt;
    const double tolerance = 0.25 * (old_row.extent.across1 - old_row.extent.across0);
    std::vector<double> ends;
    for (const WordRow& line : column_lines(was, edited, direction))
        if (line.extent.along0 <= old_row.extent.along0 + tolerance &&
            line.extent.along1 >= old_row.extent.along1 - tolerance)
            ends.push_back(line.extent.along1);
    if (ends.empty()) return std::nullopt;
    std::optional<double> shared;
    std::ptrdiff_t most = 0;
    for (double end : ends) {
        const auto ending = std::ranges::count_if(ends, [&](double e) { return std::fabs(e - end) <= kOneEdge; });
        if (ending > most || (ending == most && end > *shared)) {
            most = ending;
            shared = end;
        }
    }
    const double edge = std::max(most >= 2 ? *shared : std::ranges::max(ends), old_row.extent.along1);
    std::vector<const BoxedWord*> new_words;
    for (const BoxedWord& v : is)
        if (std::ranges::none_of(was, [&](const BoxedWord& w) { return !read_in(w, edited) && kept_at_place(w, v); }))
            new_words.push_back(&v);
    for (const WordRow& row : word_rows(std::move(new_words), direction)) {
        const double past = row.extent.along1 - edge;
        if (!(past > kPast)) continue;
        char by[96];
        std::snprintf(by, sizeof by, " %.2f pt past the right edge of its column, at %.2f", past, edge);
        return "pdftotext reads the new row " + quoted(row_start(row)) + by;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> right_edge_problem(const std::string& before, const std::string& after,
                                              std::uint64_t page, std::span<const PageBox> edited,
                                              RowDirection direction, double size) {
    constexpr double kOneEdge = 0.5, kPast = 0.5, kReach = 0.3;
    const std::string number = std::to_string(page);
    const std::optional<std::string> old_html = tool_output({"pdftotext", "-f", number, "-l", number, "-bbox", before, "-"});
    const std::optional<std::string> new_html = tool_output({"pdftotext", "-f", number, "-l", number, "-bbox", after, "-"});
    if (!old_html || !new_html) return "pdftotext could not read the page";
    const std::optional<PageBox> sheet = read_page_box(*old_html);
    if (!sheet) return "pdftotext could not read the page's size";
    const std::vector<BoxedWord> was = boxed_words(*old_html), is = boxed_words(*new_html);
    std::vector<const BoxedWord*> old_words, new_words;
    for (const BoxedWord& w : was)
        if (read_in(w, edited)) old_words.push_back(&w);
    const std::vector<WordRow> old_rows = word_rows(std::move(old_words), direction);
    if (old_rows.size() == 1) return column_edge_problem(was, is, edited, *sheet, old_rows.front(), direction);
    const std::optional<RowEnds> ends = old_rows.size() >= 2 ? row_ends(old_rows, direction) : std::nullopt;
    if (!ends) return std::nullopt;
    // Rows set on past the paper's edge (hvfloat's caption beside its picture, too wide
    // for the room) read only as far as the edge: their end is the paper's, not the
    // paragraph's.
    if (std::ranges::any_of(edited, [&](const PageBox& b) { return ends->of_box(b) > ends->of_box(*sheet) + kOneEdge; }))
        return std::nullopt;
    const auto end_of = [&](const WordRow& row) { return ends->of(row.extent); };
    const double edge = std::ranges::max(old_rows | std::views::transform(end_of));
    if (std::ranges::count_if(old_rows, [&](const WordRow& row) { return edge - end_of(row) <= kOneEdge; }) < 2)
        return std::nullopt;
    for (const BoxedWord& v : is)
        if (std::ranges::none_of(was, [&](const BoxedWord& w) { return !read_in(w, edited) && kept_at_place(w, v); }))
            new_words.push_back(&v);
    // A page that hangs marks past its column's edge lets a row ending in one reach where
    // the page's rows ending in it reach.
    const std::map<char32_t, double> hung = hung_mark_ends(was, *ends, edge, kReach * std::max(size, 1.0), size);
    for (const WordRow& row : word_rows(std::move(new_words), direction)) {
        const std::optional<char32_t> last = last_character(
            **std::ranges::max_element(row.words, {}, [&](const BoxedWord* w) { return ends->of_box(*w); }));
        const auto mark = last ? hung.find(*last) : hung.end();
        const double reached = mark == hung.end() ? edge : std::max(edge, mark->second);
        const double past = end_of(row) - reached;
        if (!(past > kPast)) continue;
        char by[96];
        std::snprintf(by, sizeof by, " %.2f pt past the paragraph's right edge, at %.2f", past, ends->shown(reached));
        return "pdftotext reads the new row " + quoted(row_start(row)) + by;
    }
    return std::nullopt;
}

}  // namespace zantorel::tools
