// Baking the interface fonts into the toolkit's font atlas.
//
// The toolkit draws text from bitmaps baked per (family, size), so every size the
// interface draws is baked at the current pixels per point, with the toolkit's FreeType
// rasteriser. A family's faces are merged into one font: each character comes from the
// first face that has it. Large scripts are never baked whole: every font gets the
// Latin and punctuation ranges, the characters of the interface language's catalogue
// and the characters interface code was asked to draw but lacked (`Context::note_text`),
// and the atlas grows between frames while it fits the renderer's largest texture.
// The window's first atlas holds less: only the ranges its first frames draw.
// Characters above U+FFFF are drawn as the replacement glyph: the toolkit keeps 16-bit
// characters.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/theme/fonts.hpp"

struct ImFont;
struct ImFontAtlas;

namespace zantorel::gui {

// The characters every font of an atlas holds besides its extra ones.
enum class BakeRanges : std::uint8_t {
    // Latin, punctuation, currency signs, arrows, shapes and the shortcut symbols.
    Base,
    // What the window's first frames draw: ASCII, Latin-1 and the punctuation of the
    // program's own texts, all in the built-in faces. The rest follows after the first frame.
    FirstFrames,
};

// What one atlas holds.
struct FontBake {
    float pixels_per_point = 1;
    bool light_gamma = false;       // glyph coverage turned into alpha with a gamma of 0.75
    std::vector<FontId> fonts;      // the (family, size) pairs, in order
    std::set<char32_t> glyphs;      // characters beyond the ranges
    // Those of `glyphs` that texts drew (the rest: the language's catalogue, baked ahead).
    // When all of `glyphs` would pass the largest texture, these alone are baked.
    std::set<char32_t> drawn;
    BakeRanges ranges = BakeRanges::Base;
    // What the document's own faces (those named "pdf-source-" and a number) hold: only
    // these characters, the text their page shows; their families' other faces fill in.
    std::set<char32_t> document_glyphs;
    friend bool operator==(const FontBake&, const FontBake&) = default;
};

// The (family, size) pairs baked before any is asked for: the text styles and the
// sizes of the shared widgets.
std::vector<FontId> default_font_sizes();

struct BakedFonts {
    std::vector<std::pair<FontId, ImFont*>> fonts;
    bool glyphs_dropped = false;  // the extra characters did not fit the largest texture
    bool drawn_only = false;      // of them, only the drawn ones were baked
    int width = 0;
    int height = 0;
    std::shared_ptr<const void> keep_alive;  // what the atlas refers to: keep it while the atlas lives
};
// Clears `atlas` and bakes `set` into it as `bake` says; textures larger than
// `max_texture_size` are avoided by baking only the drawn characters of the extra ones,
// and when even those pass it, none of them.
BakedFonts bake_fonts(ImFontAtlas& atlas, const FontSet& set, const FontBake& bake, int max_texture_size);
// Whether the built-in faces alone draw every character of `bake` as the full set would:
// each family's built-in faces come before the system's, and each character is drawn from
// the first face that has it.
bool built_in_faces_cover(const FontBake& bake);
// Raises the atlas's glyph pixels (8-bit coverage) through a gamma curve: coverage c
// becomes c^gamma, so a gamma below 1 makes text heavier.
void apply_glyph_gamma(ImFontAtlas& atlas, float gamma);
inline constexpr float light_glyph_gamma = 0.75f;

// The font programs of the page whose text is being edited, as faces "pdf-source-n"
// and families of the same names (each followed by the proportional family's faces),
// with the characters they are to hold. Handed to the
// interface fonts, which put them in place of the earlier document's and bake them
// between frames; an offer equal to the one in use changes nothing.
struct DocumentFontOffer {
    std::vector<FontFace> faces;
    std::vector<FontFamily> families;
    std::set<char32_t> glyphs;
};
void offer_document_fonts(Context& ctx, DocumentFontOffer offer);
// The toolkit sizes a font by its full height (ascender to descender) rather than its
// em: a document family's full height in ems, to draw its text at the page's size;
// 1 for every other family.
float document_font_em_height(Context& ctx, std::string_view family);
// Whether the rasteriser opens the program as a face with a Unicode character map and
// draws every one of `glyphs` it maps without an error: page fonts are outside input.
bool document_face_draws(base::ByteView program, const std::set<char32_t>& glyphs);

struct MadeAtlas;
struct OffThreadWork;

// The first fonts of a window, made on a kept thread while the window and its renderer
// start: the atlas of `guess`, the first frame's bake as far as it is known before the
// settings are read (`first_font_bake`), from the built-in faces when they cover it, else
// from the font set of `kind` (its system faces looked up first). `InterfaceFonts::take_early`
// takes them; a set of the built-in faces alone is completed after the first frame. The
// destructor waits for the thread: the lookup must not outlive the process's font configuration.
class EarlyFonts {
public:
    EarlyFonts(InterfaceFontKind kind, FontBake guess, std::function<FontSet()> make_set);
    ~EarlyFonts();
    EarlyFonts(const EarlyFonts&) = delete;
    EarlyFonts& operator=(const EarlyFonts&) = delete;
    InterfaceFontKind kind() const { return kind_; }
    // Waits until the thread has ended.
    void wait() const;

private:
    friend class InterfaceFonts;
    InterfaceFontKind kind_;
    std::shared_ptr<MadeAtlas> made_;
    std::unique_ptr<OffThreadWork> work_;
};
// The first frame's bake for an interface language before the settings and the window
// are known: the default sizes at 1 pixel per point, light, with the first frames' ranges
// and the catalogue's characters.
FontBake first_font_bake(std::string_view language_code);
// `EarlyFonts` for the language, with the system's fallback faces.
std::unique_ptr<EarlyFonts> begin_early_fonts(std::string_view language_code);

// The interface fonts of one window. `update` runs once per frame on the interface
// thread. When the font set's kind, the language, the pixels per point, the appearance
// (glyph gamma), a size asked for or a character drawn calls for a new atlas, the atlas
// is baked on a kept thread while the frames go on drawing with the one in use; an
// atlas job puts the new one in place between frames once it is made (the first fonts
// are waited for: there is nothing to draw with before them). One bake runs at a time:
// what was asked for meanwhile is baked next. The set of a new kind (the system's
// fallback faces for another script) is looked up and read on a kept thread too.
// The fonts made ahead hold only what the first frames draw; the rest of the ranges, and
// the system faces when the first atlas needed none, are looked up and baked once the
// first frame is on screen (a frame is asked for), unless the first atlas was not the
// one wanted anyway. A character drawn meanwhile that the first atlas lacks is noted and
// baked as any other.
class InterfaceFonts {
public:
    InterfaceFonts();
    ~InterfaceFonts();
    InterfaceFonts(const InterfaceFonts&) = delete;
    InterfaceFonts& operator=(const InterfaceFonts&) = delete;

    // The set is built for `kind` on the first call and rebuilt (off the frame) only when
    // it changes.
    void update(Context& ctx, InterfaceFontKind kind, std::string_view language_code);
    // The same with a set given by the caller (tests, benchmarks); `kind` only tells
    // sets apart.
    void update_with(Context& ctx, InterfaceFontKind kind, std::string_view language_code,
                     const std::function<FontSet()>& make_set);
    // The set and the first atlas made ahead, taken by the first update.
    void take_early(std::unique_ptr<EarlyFonts> early) { early_ = std::move(early); }
    // Where bakes run: on a kept thread unless a test holds them back to run them later.
    using BakeRunner = std::function<void(std::function<void()> task)>;
    void set_bake_runner(BakeRunner runner) { bake_runner_ = std::move(runner); }

    const FontSet* font_set() const { return set_.get(); }
    // Whether the set of another kind is still being looked up.
    bool set_coming() const { return lookup_ != nullptr; }
    // Whether an atlas is being baked.
    bool atlas_coming() const;
    std::size_t builds_requested() const { return builds_requested_; }
    const FontBake& wanted() const { return wanted_; }

private:
    void take_language(std::string_view language_code);
    void take_misses(Context& ctx, const std::function<FontSet()>& make_set);
    void seek_faces_covering(Context& ctx, std::vector<char32_t> uncovered, const std::function<FontSet()>& make_set);
    void take_last_bake();
    void take_document_fonts(Context& ctx);
    void add_document_fonts();
    void request_build(Context& ctx);
    void look_up_set(Context& ctx, InterfaceFontKind kind, const std::function<FontSet()>& make_set);
    void take_set(Context& ctx, std::shared_ptr<const FontSet> set, InterfaceFontKind kind);
    void take_early_set(Context& ctx);
    void take_ready_lookup(Context& ctx);
    bool rest_waits_for_first_frame(const Context& ctx) const;
    void start_lookup(Context& ctx, InterfaceFontKind kind, const std::function<FontSet()>& make_set);

    struct Lookup;
    std::shared_ptr<const FontSet> set_;
    std::unique_ptr<Lookup> lookup_;
    std::unique_ptr<EarlyFonts> early_;
    std::unique_ptr<OffThreadWork> baking_;
    BakeRunner bake_runner_;
    std::optional<InterfaceFontKind> kind_;
    bool built_in_only_ = false;  // the set is the built-in faces of the first atlas, its system faces still to come
    // The system's fallback faces of the other scripts were looked through once for
    // characters drawn that no face of this kind's set has (a language's own name in the
    // language chooser).
    bool faces_sought_ = false;
    std::string language_;
    std::set<char32_t> language_glyphs_;
    std::set<char32_t> drawn_glyphs_;
    // Every character texts drew that the fonts in use lacked, kept across sets; those
    // still to be looked up in the faces of a set just taken.
    std::set<char32_t> noted_glyphs_;
    std::vector<char32_t> glyphs_to_look_up_;
    // The language's characters with the drawn ones passed the largest texture for this
    // set and scale: only the drawn ones are asked for, each baked when a text needs it.
    bool catalogue_too_large_ = false;
    std::shared_ptr<MadeAtlas> last_made_;
    std::shared_ptr<const DocumentFontOffer> document_fonts_;  // the document faces in the set
    FontBake wanted_;
    std::optional<FontBake> requested_;
    std::size_t builds_requested_ = 0;
};

}  // namespace zantorel::gui
