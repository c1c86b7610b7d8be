// Type 3 fonts under redaction. A glyph of such a font is drawn by a content stream of
// its own, which may show text of its own: removing the glyph from the page leaves
// that procedure, and what it shows, in the font. A content that lost glyphs of a
// Type 3 font gets a copy of the font with only the procedures of the codes it still
// shows, under a fresh name that its Tf operations use; the font itself is never
// changed here, as other contents may still show those glyphs.
#include <unordered_set>
#include <utility>

#include "run.hpp"
#include "zantorel/fonts/encoding.hpp"
#include "zantorel/fonts/unicode_map.hpp"

namespace zantorel::redact {

namespace {

using cos::Dictionary;
using cos::Object;

// Code -> glyph name as the font's Differences give them. Codes they leave out
// (which a base encoding would name) are absent.
std::unordered_map<std::uint32_t, std::string> differences_names(const cos::Document& document,
                                                                 const Dictionary& font) {
    std::unordered_map<std::uint32_t, std::string> out;
    const Object* value = font.get("Encoding");
    const auto encoding = value ? document.resolved_dictionary(*value) : std::nullopt;
    const Object* differences_value = encoding ? encoding->get("Differences") : nullptr;
    const cos::ObjectRef differences = differences_value ? document.resolve(*differences_value) : cos::ObjectRef();
    const cos::Array* items = differences_value ? differences->as_array() : nullptr;
    if (!items) return out;
    std::int64_t code = 0;
    for (const Object& item : *items) {
        if (item.kind() == cos::ObjectKind::Integer) {
            code = item.as_integer().value_or(0);
        } else if (const auto name = item.as_name()) {
            if (code >= 0 && code <= 0xFFFF) out.insert_or_assign(static_cast<std::uint32_t>(code), std::string(*name));
            ++code;
        }
    }
    return out;
}

// The base table of the font's encoding: its Encoding's BaseEncoding, or the name it
// is; the standard table when it names none. Null for a name with no table known.
const fonts::EncodingTable* base_table(const cos::Document& document, const Dictionary& font) {
    const Object* value = font.get("Encoding");
    const cos::ObjectRef resolved = value ? document.resolve(*value) : cos::ObjectRef();
    std::optional<std::string_view> name = value ? resolved->as_name() : std::nullopt;
    if (const Dictionary* encoding = value ? resolved->as_dictionary() : nullptr) name = encoding->get_name("BaseEncoding");
    if (!name) return &fonts::standard_encoding_table();
    return fonts::base_encoding_table(*name);
}

geom::Matrix font_matrix(const cos::Document& document, const Dictionary& font) {
    constexpr geom::Matrix kThousandth{0.001, 0, 0, 0.001, 0, 0};
    const Object* value = font.get("FontMatrix");
    const cos::ObjectRef resolved = value ? document.resolve(*value) : cos::ObjectRef();
    const cos::Array* items = value ? resolved->as_array() : nullptr;
    if (!items) return kThousandth;
    return content::matrix_from_operands(*items).value_or(kThousandth);
}

}  // namespace

std::optional<std::unordered_set<std::string>> type3_glyphs_of_codes(const cos::Document& document,
                                                                    const Dictionary& font, const Dictionary& procs,
                                                                    const std::unordered_set<std::uint32_t>& codes) {
    const std::unordered_map<std::uint32_t, std::string> names = differences_names(document, font);
    const fonts::EncodingTable* table = nullptr;
    bool table_read = false;
    std::unordered_set<std::string> out;
    for (const std::uint32_t code : codes) {
        if (const auto found = names.find(code); found != names.end()) {
            out.insert(found->second);
            continue;
        }
        if (!table_read) table = base_table(document, font), table_read = true;
        if (!table) return std::nullopt;
        const char32_t c = code < table->size() ? (*table)[code] : 0;
        if (c == 0) continue;
        for (const auto& [glyph, value] : procs)
            if (fonts::glyph_name_to_unicode(glyph) == std::u32string(1, c)) out.insert(glyph);
    }
    return out;
}

namespace detail {

bool ContentRun::type3_procedure_reaches(std::uint32_t code, const geom::Matrix& rendering) {
    if (interp_.areas.empty() && !interp_.page_area) return false;
    const Object* entry = fonts_.get(*state_.text.type3);
    const auto font = entry ? document_.resolved_dictionary(*entry) : std::nullopt;
    const Object* procs_value = font ? font->get("CharProcs") : nullptr;
    const auto procs = procs_value ? document_.resolved_dictionary(*procs_value) : std::nullopt;
    if (!procs) return false;
    const auto glyphs = type3_glyphs_of_codes(document_, *font, *procs, {code});
    if (!glyphs) return false;
    const geom::Matrix ctm = geom::Matrix::multiply(font_matrix(document_, *font), rendering);
    const auto own_resources =
        font->get("Resources") ? document_.resolved_dictionary(*font->get("Resources")) : std::nullopt;
    const cos::Dictionary& resources = own_resources ? *own_resources : resources_;
    for (const std::string& glyph : *glyphs) {
        const auto id = procs->get_reference(glyph);
        // A procedure that draws its own glyph is drawn once.
        if (!id || interp_.is_open(*id)) continue;
        // One nested too deeply to be read goes with its glyph.
        if (interp_.depth >= kMaxFormDepth) return true;
        const cos::ObjectRef object = document_.get_object(id->number);
        const cos::Stream* procedure = object->as_stream();
        auto decoded = procedure ? procedure->decoded_data_strict_limited(document_.decode_limit())
                                 : cos::CosResult<base::ByteVec>(base::ByteVec());
        if (!decoded) continue;
        auto set_aside = std::move(interp_.font_cache);
        interp_.font_cache.clear();
        const bool count_only = std::exchange(interp_.count_only, true);
        const bool judging = std::exchange(interp_.judging_procedure, true);
        const auto first_hit = interp_.first_hit;
        interp_.open(*id);
        const ContentRewrite drawn = interp_.rewrite(document_, std::span(&*decoded, 1), resources, ctm);
        interp_.close();
        interp_.count_only = count_only;
        interp_.judging_procedure = judging;
        if (!count_only) interp_.first_hit = first_hit;
        interp_.font_cache = std::move(set_aside);
        if (drawn.hits > 0) return true;
    }
    return false;
}

void ContentRun::strip_type3_procedures() {
    if (interp_.count_only) return;
    for (const auto& [name, removed] : type3_removed_) {
        const Object* entry = fonts_.get(name);
        const auto font = entry ? document_.resolved_dictionary(*entry) : std::nullopt;
        const Object* procs_value = font ? font->get("CharProcs") : nullptr;
        const auto font_procs = procs_value ? document_.resolved_dictionary(*procs_value) : std::nullopt;
        if (!font_procs) continue;
        auto procs = font_procs;
        const auto kept = type3_kept_.find(name);
        const auto shown = type3_glyphs_of_codes(
            document_, *font, *procs, kept == type3_kept_.end() ? std::unordered_set<std::uint32_t>() : kept->second);
        if (!shown) continue;
        std::vector<std::string> gone;
        for (const auto& [glyph, value] : *procs)
            if (!shown->contains(glyph)) gone.push_back(glyph);
        bool stripped = false;
        for (const std::string& glyph : gone) stripped = procs->remove(glyph).has_value() || stripped;
        if (!stripped) continue;
        if (const auto font_id = entry->as_reference())
            if (const auto drawn = type3_glyphs_of_codes(document_, *font, *font_procs, removed)) {
                Type3Removal removal{*font_id, {}};
                for (const std::string& glyph : *drawn)
                    if (!shown->contains(glyph)) removal.glyphs.push_back(glyph);
                if (!removal.glyphs.empty()) interp_.type3_removals.push_back(std::move(removal));
            }
        Dictionary copy = *font;
        copy.set("CharProcs", Object::from_dictionary(std::move(*procs)));
        const auto id = document_.add_dictionary(std::move(copy));
        if (!id) {
            interp_.failed = true;
            return;
        }
        const std::string fresh = fresh_redacted_name(interp_, fonts_);
        fonts_.set(fresh, Object::reference(*id));
        result_.added_fonts.emplace_back(fresh, *id);
        for (std::size_t p = 0; p < outputs_.size(); ++p)
            for (content::Operation& op : outputs_[p])
                if (op.is("Tf") && op.name_operand(0) == name) {
                    op.operands[0] = Object::name(fresh);
                    changed_[p] = true;
                }
    }
}

}  // namespace detail

}  // namespace zantorel::redact
