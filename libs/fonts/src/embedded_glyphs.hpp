// The glyphs a page font's embedded Type 1 or CFF program draws for the font's codes,
// picked as a PDF reader picks them: a Differences name by its name, a code of a font
// without an encoding through the program's own encoding, a CID through the program's
// charset.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ft_face.hpp"
#include "zantorel/base/bytes.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/fonts/encoding.hpp"

namespace zantorel::cos {
class Document;
}

namespace zantorel::fonts {
class PdfFont;
}

namespace zantorel::fonts::detail {

enum class OutlineProgram : std::uint8_t { Type1, Cff, CidCff, CidTrueType };

class EmbeddedGlyphs {
public:
    // The program of a simple font's FontFile or FontFile3 (a bare CFF) or of a Type0
    // font's CID-keyed CFF (its descendant's FontFile3) or TrueType program (FontFile2,
    // its glyphs picked through CIDToGIDMap), decoded and opened. None for other fonts
    // and for programs FreeType can't read.
    static std::optional<EmbeddedGlyphs> open(const cos::Document& document, const cos::Dictionary& font_dictionary);

    OutlineProgram kind() const noexcept { return kind_; }
    base::ByteView program() const noexcept { return base::ByteView(*program_); }
    const FtFace& face() const noexcept { return *face_; }
    // The glyphs of the program, by their place in it.
    std::uint32_t glyph_count() const noexcept { return glyph_count_; }

    // The glyph (its place in the program) that a code of the font selects, 0 for none.
    std::uint32_t glyph_of_code(std::uint32_t code, const PdfFont& font) const;
    // The index FreeType loads the glyph by: a bare CID-keyed program's glyphs go by
    // their CIDs.
    std::uint32_t face_index(std::uint32_t glyph) const;
    // Whether the program's .notdef, which a code without a glyph of its own shows, draws
    // anything (a box in some programs, nothing in most).
    bool notdef_draws_ink() const;
    // A CID-keyed program's CIDs that select a glyph other than .notdef.
    std::unordered_set<std::uint32_t> cids() const;
    // Whether text written with the code shows the character: the code selects a glyph,
    // and, unless the font's ToUnicode map gives the code that character, the glyph's
    // name is the character's.
    bool draws(std::uint32_t code, char32_t ch, const PdfFont& font) const;
    // The same for the letters a ligature glyph stands for ("ffi"): the glyph's name
    // reads as those letters unless the ToUnicode map speaks of the code.
    bool draws_letters(std::uint32_t code, std::u32string_view letters, const PdfFont& font) const;
    // A simple font without an Encoding entry writes with the program's own encoding:
    // gives the font a code for each character (and each ligature's letters) a glyph of
    // that encoding is named after, where the font's ToUnicode map says nothing else of
    // the code and its widths reach it.
    void add_builtin_codes(PdfFont& font) const;

private:
    EmbeddedGlyphs() = default;
    std::uint32_t simple_glyph(std::uint32_t code) const;
    // The text the name of the code's glyph gives, none for an unnamed glyph or a
    // code without one.
    std::optional<std::u32string> named_text(std::uint32_t code, const PdfFont& font) const;

    OutlineProgram kind_ = OutlineProgram::Type1;
    // Held apart so that the face, which reads the bytes in place, survives moves.
    std::unique_ptr<base::ByteVec> program_;
    std::unique_ptr<FtFace> face_;
    std::uint32_t glyph_count_ = 0;
    // Simple fonts: the base encoding the font's Encoding entry names (none: the
    // program's own) and its Differences names by code.
    const EncodingTable* base_encoding_ = nullptr;
    bool builtin_encoding_ = false;
    std::unordered_map<std::uint32_t, std::string> differences_;
    // A TrueType subset keeps the places of the glyphs it leaves out, empty: whether
    // the glyph has an outline.
    bool has_outline(std::uint32_t glyph) const;

    // CID-keyed programs: each CID's glyph, and each glyph's CID.
    std::unordered_map<std::uint32_t, std::uint32_t> glyph_by_cid_;
    std::unordered_map<std::uint32_t, std::uint32_t> cid_by_glyph_;
    // A TrueType program's CIDToGIDMap stream, a glyph for each CID; empty for Identity.
    std::vector<std::uint32_t> glyph_of_cid_;
};

}  // namespace zantorel::fonts::detail
