// The fonts of a page the text tools offer, and a user's font loaded into a page.
#include <algorithm>

#include "../lib/objects.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/edit/text_fonts.hpp"
#include "zantorel/fonts/admission.hpp"
#include "zantorel/fonts/type0.hpp"

namespace zantorel::edit {

namespace {

std::string after_last_plus(std::string_view name) {
    const std::size_t plus = name.rfind('+');
    return std::string(plus == std::string_view::npos ? name : name.substr(plus + 1));
}

// Embedded Type 1 programs past this size are not offered.
constexpr std::uint64_t kMaxType1ProgramSize = 16777216;

// The embedded Type 1 program of a simple font (its FontFile), which the interface can
// draw the font's letters with though shapers and font writers can't take it: a TeX
// document's text stays in its own face while it is edited.
std::optional<base::ByteVec> type1_program(const cos::Document& document, const cos::Dictionary& font) {
    if (font.get("DescendantFonts")) return std::nullopt;
    const cos::Object* descriptor_value = font.get("FontDescriptor");
    const std::optional<cos::Dictionary> descriptor =
        descriptor_value ? document.resolved_dictionary(*descriptor_value) : std::nullopt;
    const cos::Object* file = descriptor ? descriptor->get("FontFile") : nullptr;
    const cos::ObjectRef resolved = file ? document.resolve(*file) : nullptr;
    const cos::Stream* stream = resolved ? resolved->as_stream() : nullptr;
    if (!stream) return std::nullopt;
    auto decoded = stream->decoded_data_limited(kMaxType1ProgramSize);
    if (!decoded || decoded->size() < 2 || decoded->size() > kMaxType1ProgramSize) return std::nullopt;
    const bool text_start = (*decoded)[0] == '%' && (*decoded)[1] == '!';
    const bool segment_start = (*decoded)[0] == 0x80 && (*decoded)[1] == 0x01;
    if (!text_start && !segment_start) return std::nullopt;
    return std::move(*decoded);
}

}  // namespace

EditResult<std::vector<PageFontEntry>> page_fonts_for_editing(const cos::Document& document, std::uint64_t page) {
    auto entry = page_entry_at(document, page);
    if (!entry) return std::unexpected(entry.error());
    const cos::Dictionary resources = detail::page_resources_copy(document, entry->dict);
    const cos::Dictionary fonts = detail::dictionary_copy(document, resources.get("Font"));
    std::uint64_t budget = kMaxEditingFontBytes;
    std::vector<PageFontEntry> out;
    std::size_t examined = 0;
    for (const auto& [name, value] : fonts) {
        if (examined++ >= kMaxEditingFontEntries) break;
        const std::optional<cos::Dictionary> dict = document.resolved_dictionary(value);
        if (!dict) continue;
        std::optional<base::ByteVec> program = fonts::load_font_for_editing(document, *dict);
        if (!program) program = type1_program(document, *dict);
        if (!program || program->size() > budget) continue;
        budget -= program->size();
        out.push_back({base::utf8_lossy(name), after_last_plus(fonts::PdfFont::load(document, *dict).name),
                       base::SharedBytes(std::move(*program))});
    }
    const std::size_t page_entries = out.size();
    for (std::size_t i = 0; i < page_entries; ++i) {
        const std::string display = out[i].display_name;
        for (const fonts::BuiltinFont& face : fonts::builtin_fonts_matching(display)) {
            if (face.face.bytes.size() > budget) continue;
            std::string name = std::string(kApprovedFontPrefix) + fonts::join_font_name(face.family, face.style);
            if (std::ranges::any_of(out, [&](const PageFontEntry& e) { return e.resource == name; })) continue;
            budget -= face.face.bytes.size();
            out.push_back({std::move(name), display, face.face.bytes});
        }
    }
    return out;
}

EditResult<std::string> load_document_font(cos::Document& document, std::uint64_t page, base::ByteView font) {
    if (auto admitted = fonts::admit_user_font(font); !admitted) return edit_failure(admitted.error());
    auto names = fonts::load_embeddable_font(font);
    if (!names) return edit_failure(names.error());
    auto entry = page_entry_at(document, page);
    if (!entry) return std::unexpected(entry.error());
    cos::Dictionary resources = detail::page_resources_copy(document, entry->dict);
    cos::Dictionary fonts = detail::dictionary_copy(document, resources.get("Font"));
    auto name = fonts::embed_full_font(document, fonts, font, names->postscript_name);
    if (!name) return edit_failure(name.error());
    resources.set("Font", cos::Object::from_dictionary(std::move(fonts)));
    if (auto stored = update_dictionary_object(document, entry->id, [&](cos::Dictionary& dict) {
            dict.set("Resources", cos::Object::from_dictionary(std::move(resources)));
        });
        !stored)
        return std::unexpected(stored.error());
    return std::move(*name);
}

}  // namespace zantorel::edit
