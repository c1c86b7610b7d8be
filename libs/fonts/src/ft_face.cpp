#include "ft_face.hpp"

#include <algorithm>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_BBOX_H
#include FT_CID_H
#include FT_OUTLINE_H

namespace zantorel::fonts::detail {

struct FtFace::State {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~State() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

FtFace::FtFace(std::unique_ptr<State> state) : state_(std::move(state)) {}
FtFace::FtFace(FtFace&&) noexcept = default;
FtFace& FtFace::operator=(FtFace&&) noexcept = default;
FtFace::~FtFace() = default;

std::optional<FtFace> FtFace::open(base::ByteView bytes) {
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return std::nullopt;
    auto state = std::make_unique<State>();
    if (FT_Init_FreeType(&state->library) != 0) return std::nullopt;
    if (FT_New_Memory_Face(state->library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &state->face) != 0) {
        state->face = nullptr;
        return std::nullopt;
    }
    return FtFace(std::move(state));
}

namespace {

FlatteningPen& pen_of(void* user) { return *static_cast<FlatteningPen*>(user); }

int move_to(const FT_Vector* to, void* user) {
    pen_of(user).move(static_cast<double>(to->x), static_cast<double>(to->y));
    return 0;
}
int line_to(const FT_Vector* to, void* user) {
    pen_of(user).line(static_cast<double>(to->x), static_cast<double>(to->y));
    return 0;
}
int conic_to(const FT_Vector* c, const FT_Vector* to, void* user) {
    pen_of(user).quad(static_cast<double>(c->x), static_cast<double>(c->y), static_cast<double>(to->x),
                      static_cast<double>(to->y));
    return 0;
}
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    pen_of(user).cubic(static_cast<double>(c1->x), static_cast<double>(c1->y), static_cast<double>(c2->x),
                       static_cast<double>(c2->y), static_cast<double>(to->x), static_cast<double>(to->y));
    return 0;
}

}  // namespace

bool FtFace::draw(std::uint32_t glyph, FlatteningPen& pen) const {
    FT_Face face = state_->face;
    if (glyph >= static_cast<std::uint64_t>(face->num_glyphs)) return false;
    constexpr FT_Int32 flags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM;
    if (FT_Load_Glyph(face, glyph, flags) != 0) return false;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    FT_Outline_Funcs funcs{};
    funcs.move_to = move_to;
    funcs.line_to = line_to;
    funcs.conic_to = conic_to;
    funcs.cubic_to = cubic_to;
    funcs.shift = 0;
    funcs.delta = 0;
    return FT_Outline_Decompose(&face->glyph->outline, &funcs, &pen) == 0;
}

std::optional<std::vector<char32_t>> FtFace::unicode_coverage() const {
    FT_Face face = state_->face;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) return std::nullopt;
    std::vector<char32_t> chars;
    FT_UInt glyph = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0; c = FT_Get_Next_Char(face, c, &glyph))
        chars.push_back(static_cast<char32_t>(c));
    std::ranges::sort(chars);
    return chars;
}

std::vector<std::pair<std::uint32_t, std::string>> FtFace::own_encoding_names() const {
    FT_Face face = state_->face;
    std::vector<std::pair<std::uint32_t, std::string>> names;
    if (!FT_HAS_GLYPH_NAMES(face)) return names;
    const FT_CharMap* own = std::find_if(face->charmaps, face->charmaps + face->num_charmaps, [](FT_CharMap map) {
        return map->encoding == FT_ENCODING_ADOBE_CUSTOM || map->encoding == FT_ENCODING_ADOBE_STANDARD ||
               map->encoding == FT_ENCODING_ADOBE_EXPERT || map->encoding == FT_ENCODING_ADOBE_LATIN_1;
    });
    if (own == face->charmaps + face->num_charmaps || FT_Set_Charmap(face, *own) != 0) return names;
    FT_UInt glyph = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &glyph); glyph != 0 && c <= 0xFF; c = FT_Get_Next_Char(face, c, &glyph)) {
        char name[64] = {};
        if (FT_Get_Glyph_Name(face, glyph, name, sizeof name) != 0 || name[0] == 0) continue;
        names.emplace_back(static_cast<std::uint32_t>(c), name);
    }
    return names;
}

std::uint32_t FtFace::builtin_glyph(std::uint32_t code) const {
    FT_Face face = state_->face;
    for (FT_Int i = 0; i < face->num_charmaps; ++i) {
        const FT_Encoding encoding = face->charmaps[i]->encoding;
        if (encoding != FT_ENCODING_ADOBE_STANDARD && encoding != FT_ENCODING_ADOBE_CUSTOM &&
            encoding != FT_ENCODING_ADOBE_EXPERT && encoding != FT_ENCODING_ADOBE_LATIN_1)
            continue;
        if (FT_Set_Charmap(face, face->charmaps[i]) != 0) continue;
        return FT_Get_Char_Index(face, code);
    }
    return 0;
}

std::uint32_t FtFace::unicode_glyph(char32_t ch) const {
    FT_Face face = state_->face;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) return 0;
    return FT_Get_Char_Index(face, ch);
}

std::uint32_t FtFace::named_glyph(std::string_view name) const {
    FT_Face face = state_->face;
    if (!FT_HAS_GLYPH_NAMES(face) || name.empty()) return 0;
    const std::string text(name);
    return FT_Get_Name_Index(face, text.c_str());
}

std::optional<std::string> FtFace::glyph_name(std::uint32_t glyph) const {
    FT_Face face = state_->face;
    if (!FT_HAS_GLYPH_NAMES(face) || glyph >= static_cast<std::uint64_t>(face->num_glyphs)) return std::nullopt;
    char name[128] = {};
    if (FT_Get_Glyph_Name(face, glyph, name, sizeof name) != 0 || name[0] == 0) return std::nullopt;
    return std::string(name);
}

bool FtFace::cid_keyed() const {
    FT_Bool is_cid = 0;
    return FT_Get_CID_Is_Internally_CID_Keyed(state_->face, &is_cid) == 0 && is_cid;
}

std::unordered_map<std::uint32_t, std::uint32_t> FtFace::glyphs_by_cid(std::uint32_t& count) const {
    FT_Face face = state_->face;
    std::unordered_map<std::uint32_t, std::uint32_t> out;
    count = 0;
    const auto limit = static_cast<FT_UInt>(std::clamp<FT_Long>(face->num_glyphs, 0, 65536));
    for (FT_UInt glyph = 0; glyph < limit; ++glyph) {
        FT_UInt cid = 0;
        if (FT_Get_CID_From_Glyph_Index(face, glyph, &cid) != 0) break;
        out.try_emplace(cid, glyph);
        count = glyph + 1;
    }
    return out;
}

std::uint32_t FtFace::glyph_count() const {
    return static_cast<std::uint32_t>(std::clamp<FT_Long>(state_->face->num_glyphs, 0, 0x7FFFFFFF));
}

std::optional<std::int32_t> FtFace::advance(std::uint32_t index) const {
    FT_Fixed value = 0;
    if (FT_Get_Advance(state_->face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &value) != 0) return std::nullopt;
    return static_cast<std::int32_t>(std::clamp<FT_Fixed>(value, -32768, 32767));
}

std::optional<std::int32_t> FtFace::outline_top(std::uint32_t index) const {
    const std::optional<geom::Rect> box = outline_box(index);
    if (!box) return std::nullopt;
    return static_cast<std::int32_t>(std::clamp(box->y1, -32768.0, 32767.0));
}

std::optional<geom::Rect> FtFace::outline_box(std::uint32_t index) const {
    FT_Face face = state_->face;
    if (index >= static_cast<std::uint64_t>(face->num_glyphs)) return std::nullopt;
    constexpr FT_Int32 flags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM;
    if (FT_Load_Glyph(face, index, flags) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return std::nullopt;
    if (face->glyph->outline.n_points <= 0) return std::nullopt;
    FT_BBox box{};
    if (FT_Outline_Get_BBox(&face->glyph->outline, &box) != 0) return std::nullopt;
    return geom::Rect{static_cast<double>(box.xMin), static_cast<double>(box.yMin), static_cast<double>(box.xMax),
                      static_cast<double>(box.yMax)};
}

std::uint32_t FtFace::units_per_em() const { return state_->face->units_per_EM; }
std::int32_t FtFace::ascender() const { return state_->face->ascender; }
std::int32_t FtFace::descender() const { return state_->face->descender; }

}  // namespace zantorel::fonts::detail
