#include "zantorel/edit/lib.hpp"

#include "zantorel/base/utf8.hpp"
#include "zantorel/fonts/bidi.hpp"
#include "zantorel/fonts/builtin.hpp"
#include "zantorel/fonts/pdf_font.hpp"

namespace zantorel::edit {

EditResult<content::PageRef> page_entry_at(const cos::Document& document, std::uint64_t index) {
    std::optional<content::PageRef> page = content::page_at(document, index);
    if (!page) return std::unexpected(EditError::page_missing(index));
    return std::move(*page);
}

bool font_name_matches(const cos::Document& document, std::string_view wanted, const cos::Object& font) {
    const std::optional<cos::Dictionary> dict = document.resolved_dictionary(font);
    const fonts::PdfFont loaded = fonts::PdfFont::load(document, dict ? *dict : cos::Dictionary());
    return fonts::font_name_key(loaded.name) == fonts::font_name_key(wanted);
}

void collect_referenced_ids(std::unordered_set<cos::ObjectId>& ids, const cos::Object& object) {
    if (const auto id = object.as_reference()) ids.insert(*id);
}

void reverse_mirrored(std::string_view text, std::string& out) {
    const std::u32string chars = base::decode_utf8(text);
    out.reserve(out.size() + text.size());
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) base::append_utf8(out, fonts::mirrored_char(*it));
}

}  // namespace zantorel::edit
