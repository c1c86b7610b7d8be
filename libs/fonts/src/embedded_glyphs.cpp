#include "embedded_glyphs.hpp"

#include "zantorel/cos/document.hpp"
#include "zantorel/fonts/pdf_font.hpp"

namespace zantorel::fonts::detail {

namespace {

// Embedded programs past this size are not read for their glyphs.
constexpr std::uint64_t kMaxProgramSize = 16777216;

const cos::Object* resolved_entry(const cos::Document& document, const cos::Dictionary& dict, std::string_view key,
                                  cos::ObjectRef& holder) {
    const cos::Object* value = dict.get(key);
    if (!value) return nullptr;
    holder = document.resolve(*value);
    return holder.get();
}

std::optional<base::ByteVec> decoded_program(const cos::Document& document, const cos::Dictionary& descriptor,
                                             std::string_view key, const cos::Dictionary** stream_dict = nullptr) {
    cos::ObjectRef holder;
    const cos::Object* file = resolved_entry(document, descriptor, key, holder);
    const cos::Stream* stream = file ? file->as_stream() : nullptr;
    if (!stream) return std::nullopt;
    if (stream_dict) *stream_dict = &stream->dict;
    auto decoded = stream->decoded_data_limited(kMaxProgramSize);
    if (!decoded || decoded->empty() || decoded->size() > kMaxProgramSize) return std::nullopt;
    return std::move(*decoded);
}

struct FoundProgram {
    OutlineProgram kind;
    base::ByteVec bytes;
    std::vector<std::uint32_t> glyph_of_cid;  // a TrueType program's CIDToGIDMap stream
};

// A CIDToGIDMap stream's glyph for each CID (two bytes each, big-endian); empty for
// Identity or a map that can't be read.
std::vector<std::uint32_t> cid_to_glyph_map(const cos::Document& document, const cos::Dictionary& cid_font) {
    cos::ObjectRef holder;
    const cos::Object* map = resolved_entry(document, cid_font, "CIDToGIDMap", holder);
    const cos::Stream* stream = map ? map->as_stream() : nullptr;
    if (!stream) return {};
    const auto data = stream->decoded_data_limited(2 * 65536);
    if (!data) return {};
    std::vector<std::uint32_t> out;
    for (std::size_t at = 0; at + 1 < data->size(); at += 2) out.push_back(std::uint32_t((*data)[at]) << 8 | (*data)[at + 1]);
    return out;
}

// The outline program of a font resource and its kind, decoded.
std::optional<FoundProgram> outline_program(const cos::Document& document, const cos::Dictionary& font) {
    const std::optional<std::string> subtype = font.get_name("Subtype").transform([](auto n) { return std::string(n); });
    std::optional<cos::Dictionary> holder = font;
    if (subtype == "Type0") {
        holder.reset();
        cos::ObjectRef fonts_ref;
        const cos::Object* fonts = resolved_entry(document, font, "DescendantFonts", fonts_ref);
        const cos::Array* array = fonts ? fonts->as_array() : nullptr;
        if (array && !array->empty()) holder = document.resolved_dictionary(array->front());
        if (!holder) return std::nullopt;
        const auto kind = holder->get_name("Subtype");
        if (kind == "CIDFontType2") {
            const cos::Object* descriptor_value = holder->get("FontDescriptor");
            const std::optional<cos::Dictionary> descriptor =
                descriptor_value ? document.resolved_dictionary(*descriptor_value) : std::nullopt;
            auto bytes = descriptor ? decoded_program(document, *descriptor, "FontFile2") : std::nullopt;
            if (!bytes) return std::nullopt;
            return FoundProgram{OutlineProgram::CidTrueType, std::move(*bytes), cid_to_glyph_map(document, *holder)};
        }
        if (kind != "CIDFontType0") return std::nullopt;
    } else if (subtype && subtype != "Type1" && subtype != "MMType1") {
        return std::nullopt;
    }
    const cos::Object* descriptor_value = holder->get("FontDescriptor");
    const std::optional<cos::Dictionary> descriptor =
        descriptor_value ? document.resolved_dictionary(*descriptor_value) : std::nullopt;
    if (!descriptor) return std::nullopt;
    if (subtype == "Type0") {
        const cos::Dictionary* stream_dict = nullptr;
        auto bytes = decoded_program(document, *descriptor, "FontFile3", &stream_dict);
        if (!bytes || !stream_dict || stream_dict->get_name("Subtype") != "CIDFontType0C") return std::nullopt;
        return FoundProgram{OutlineProgram::CidCff, std::move(*bytes), {}};
    }
    if (auto bytes = decoded_program(document, *descriptor, "FontFile")) return FoundProgram{OutlineProgram::Type1, std::move(*bytes), {}};
    if (auto bytes = decoded_program(document, *descriptor, "FontFile3")) return FoundProgram{OutlineProgram::Cff, std::move(*bytes), {}};
    return std::nullopt;
}

}  // namespace

std::optional<EmbeddedGlyphs> EmbeddedGlyphs::open(const cos::Document& document, const cos::Dictionary& font_dictionary) {
    std::optional<FoundProgram> found = outline_program(document, font_dictionary);
    if (!found) return std::nullopt;
    EmbeddedGlyphs out;
    out.kind_ = found->kind;
    out.program_ = std::make_unique<base::ByteVec>(std::move(found->bytes));
    std::optional<FtFace> face = FtFace::open(base::ByteView(*out.program_));
    if (!face) return std::nullopt;
    out.face_ = std::make_unique<FtFace>(std::move(*face));
    out.glyph_count_ = out.face_->glyph_count();
    if (out.kind_ == OutlineProgram::CidTrueType) {
        out.glyph_of_cid_ = std::move(found->glyph_of_cid);
        return out;
    }
    if (out.kind_ == OutlineProgram::CidCff) {
        if (out.face_->cid_keyed()) {
            out.glyph_by_cid_ = out.face_->glyphs_by_cid(out.glyph_count_);
            for (const auto& [cid, glyph] : out.glyph_by_cid_) out.cid_by_glyph_.emplace(glyph, cid);
        }
        return out;
    }

    cos::ObjectRef encoding_ref;
    const cos::Object* encoding = resolved_entry(document, font_dictionary, "Encoding", encoding_ref);
    const cos::Dictionary* encoding_dict = encoding ? encoding->as_dictionary() : nullptr;
    out.builtin_encoding_ = encoding == nullptr;
    if (encoding && encoding->as_name()) out.base_encoding_ = base_encoding_table(*encoding->as_name());
    if (!encoding_dict) return out;
    if (const auto base = encoding_dict->get_name("BaseEncoding")) out.base_encoding_ = base_encoding_table(*base);
    cos::ObjectRef differences_ref;
    const cos::Object* differences = resolved_entry(document, *encoding_dict, "Differences", differences_ref);
    const cos::Array* items = differences ? differences->as_array() : nullptr;
    if (!items) return out;
    std::optional<std::uint32_t> code;
    for (const cos::Object& item : *items) {
        if (const auto number = item.as_integer()) {
            code = *number >= 0 && *number < 256 ? std::optional<std::uint32_t>(std::uint32_t(*number)) : std::nullopt;
        } else if (const auto name = item.as_name(); name && code) {
            out.differences_.insert_or_assign(*code, std::string(*name));
            code = *code + 1 < 256 ? std::optional<std::uint32_t>(*code + 1) : std::nullopt;
        }
    }
    return out;
}

std::uint32_t EmbeddedGlyphs::simple_glyph(std::uint32_t code) const {
    if (code > 255) return 0;
    if (const auto named = differences_.find(code); named != differences_.end()) return face_->named_glyph(named->second);
    if (base_encoding_ && (*base_encoding_)[code] != 0) return face_->unicode_glyph((*base_encoding_)[code]);
    return face_->builtin_glyph(code);
}

std::uint32_t EmbeddedGlyphs::glyph_of_code(std::uint32_t code, const PdfFont& font) const {
    if (kind_ != OutlineProgram::CidCff && kind_ != OutlineProgram::CidTrueType) return simple_glyph(code);
    const std::uint32_t cid = font.cid_of(code);
    if (cid == 0) return 0;
    if (kind_ == OutlineProgram::CidTrueType) {
        const std::uint32_t glyph = glyph_of_cid_.empty() ? cid : cid < glyph_of_cid_.size() ? glyph_of_cid_[cid] : 0;
        return glyph < glyph_count_ && has_outline(glyph) ? glyph : 0;
    }
    if (glyph_by_cid_.empty()) return cid < glyph_count_ ? cid : 0;
    const auto found = glyph_by_cid_.find(cid);
    return found == glyph_by_cid_.end() ? 0 : found->second;
}

std::uint32_t EmbeddedGlyphs::face_index(std::uint32_t glyph) const {
    if (cid_by_glyph_.empty()) return glyph;
    const auto found = cid_by_glyph_.find(glyph);
    return found == cid_by_glyph_.end() ? 0 : found->second;
}

bool EmbeddedGlyphs::has_outline(std::uint32_t glyph) const {
    // A pen without room for a point stops at the outline's first one.
    FlatteningPen pen;
    return face_->draw(glyph, pen) && pen.overflowed;
}

bool EmbeddedGlyphs::notdef_draws_ink() const { return has_outline(0); }

std::unordered_set<std::uint32_t> EmbeddedGlyphs::cids() const {
    std::unordered_set<std::uint32_t> out;
    if (kind_ == OutlineProgram::CidTrueType) {
        const std::uint32_t count = glyph_of_cid_.empty() ? glyph_count_ : std::uint32_t(glyph_of_cid_.size());
        for (std::uint32_t cid = 1; cid < count; ++cid) {
            const std::uint32_t glyph = glyph_of_cid_.empty() ? cid : glyph_of_cid_[cid];
            if (glyph != 0 && glyph < glyph_count_ && has_outline(glyph)) out.insert(cid);
        }
        return out;
    }
    if (glyph_by_cid_.empty()) {
        for (std::uint32_t cid = 1; cid < glyph_count_; ++cid) out.insert(cid);
        return out;
    }
    for (const auto& [cid, glyph] : glyph_by_cid_)
        if (cid != 0 && glyph != 0) out.insert(cid);
    return out;
}

std::optional<std::u32string> EmbeddedGlyphs::named_text(std::uint32_t code, const PdfFont& font) const {
    const std::uint32_t glyph = glyph_of_code(code, font);
    const std::optional<std::string> name = glyph != 0 ? face_->glyph_name(glyph) : std::nullopt;
    return name ? glyph_name_to_unicode(*name) : std::nullopt;
}

bool EmbeddedGlyphs::draws(std::uint32_t code, char32_t ch, const PdfFont& font) const {
    if (glyph_of_code(code, font) == 0) return false;
    if (kind_ == OutlineProgram::CidCff || kind_ == OutlineProgram::CidTrueType) return true;
    if (font.unicode.singles.contains(code) || font.unicode.winning_run(code)) return true;
    const std::optional<std::u32string> text = named_text(code, font);
    return text && text->size() == 1 && (*text)[0] == ch;
}

bool EmbeddedGlyphs::draws_letters(std::uint32_t code, std::u32string_view letters, const PdfFont& font) const {
    if (glyph_of_code(code, font) == 0) return false;
    if (kind_ == OutlineProgram::CidCff || kind_ == OutlineProgram::CidTrueType) return true;
    if (font.unicode.singles.contains(code) || font.unicode.winning_run(code)) return true;
    const std::optional<std::u32string> text = named_text(code, font);
    return text && ligatures_as_letters(*text) == letters;
}

void EmbeddedGlyphs::add_builtin_codes(PdfFont& font) const {
    if (kind_ == OutlineProgram::CidCff || kind_ == OutlineProgram::CidTrueType || !builtin_encoding_) return;
    for (std::uint32_t code = 0; code < 256; ++code) {
        if (code < font.first_char || code - font.first_char >= font.widths.size()) continue;
        if (font.unicode.singles.contains(code) || font.unicode.winning_run(code)) continue;
        const std::uint32_t glyph = face_->builtin_glyph(code);
        const std::optional<std::string> name = glyph != 0 ? face_->glyph_name(glyph) : std::nullopt;
        const std::optional<std::u32string> text = name ? glyph_name_to_unicode(*name) : std::nullopt;
        if (!text) continue;
        if (text->size() == 1) font.reverse.try_emplace((*text)[0], code);
        if (std::u32string letters = ligatures_as_letters(*text); is_ligature_letters(letters))
            font.ligatures.try_emplace(std::move(letters), code);
    }
}

}  // namespace zantorel::fonts::detail
