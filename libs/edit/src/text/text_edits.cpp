// Steps the writers of edited text share when they take show operations out of a page.
#include "text_edits.hpp"

#include <algorithm>

#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/edit/text_fonts.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/fonts/admission.hpp"
#include "zantorel/fonts/substitution.hpp"
#include "zantorel/fonts/type0.hpp"

namespace zantorel::edit::detail {

namespace {

using content::Operation;
using cos::Object;

// A spacing operand of ": a number before the shown string, else 0.
Object spacing_operand(const Operation& op, std::size_t i) {
    if (i + 1 < op.operands.size() && op.number_operand(i)) return op.operands[i];
    return Object::from_i64(0);
}

// The first letter of the text no standard font shows, when all such letters are
// Latin ones; none otherwise.
std::optional<char32_t> first_latin_letter_beyond_standard(std::string_view text) {
    std::optional<char32_t> first;
    bool latin = true;
    base::for_each_utf8(text, [&](char32_t c) {
        std::string one;
        base::append_utf8(one, c);
        if (!needs_fallback_font(one)) return;
        latin = latin && is_latin_letter(c);
        if (!first) first = c;
    });
    return latin ? first : std::nullopt;
}

std::u32string distinct_characters(std::string_view text) {
    std::u32string out;
    base::for_each_utf8(text, [&](char32_t c) {
        if (out.find(c) == std::u32string::npos) out.push_back(c);
    });
    return out;
}

}  // namespace

OperationList line_move_of(const Operation& op) {
    if (op.is("\"")) return {Operation("Tw", {spacing_operand(op, 0)}), Operation("Tc", {spacing_operand(op, 1)}),
                             Operation("T*")};
    if (op.is("'")) return {Operation("T*")};
    return {};
}

OperationList line_moves_of(std::span<const Operation> operations) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < operations.size(); ++i)
        if (operations[i].is("Tm")) from = i;
    OperationList out;
    for (const Operation& op : operations.subspan(from)) {
        if (op.is("Tm") || op.is("Td") || op.is("TD") || op.is("T*") || op.is("TL")) {
            Operation move = op;
            move.range = {};
            out.push_back(std::move(move));
        } else {
            const OperationList moved = line_move_of(op);
            out.insert(out.end(), moved.begin(), moved.end());
        }
    }
    return out;
}

fonts::PdfFont load_writing_font(const cos::Document& document, const cos::Dictionary& font_dictionary) {
    fonts::PdfFont font = fonts::PdfFont::load(document, font_dictionary);
    fonts::limit_to_embedded_glyphs(document, font_dictionary, font);
    return font;
}

Operation with_actual_text(const Operation& bdc, const std::optional<std::string>& text) {
    Operation copy = bdc;
    copy.range = {};
    if (copy.operands.size() >= 2)
        if (cos::Dictionary* properties = copy.operands[1].as_dictionary_mut()) {
            if (text)
                properties->set("ActualText", Object::string(cos::encode_text_string(*text)));
            else
                (void)properties->remove("ActualText");
        }
    return copy;
}

std::size_t span_end(std::span<const Operation> operations, std::size_t begin) {
    std::size_t depth = 0;
    for (std::size_t i = begin; i < operations.size(); ++i) {
        if (operations[i].is("BDC") || operations[i].is("BMC")) ++depth;
        else if (operations[i].is("EMC") && --depth == 0) return i;
    }
    return operations.size();
}

bool is_latin_letter(char32_t c) { return (c >= 0x00C0 && c <= 0x024F) || (c >= 0x1E00 && c <= 0x1EFF); }

std::vector<fonts::SystemFace> nearest_system_faces(std::string_view base_font, bool bold, bool italic, char32_t c) {
    const std::optional<StandardFace> tex = tex_font_face(base_font);
    const StandardFamily family = font_family_class(base_font);
    const fonts::FaceKind kind = family == StandardFamily::Times     ? fonts::FaceKind::serif
                                 : family == StandardFamily::Courier ? fonts::FaceKind::mono
                                                                     : fonts::FaceKind::sans;
    const bool wants_bold = bold || (tex && tex->bold), wants_italic = italic || (tex && tex->italic);
    std::vector<fonts::SystemFace> faces;
    if (tex && wants_bold == tex->bold && wants_italic == tex->italic)
        faces = fonts::faces_named(fonts::computer_modern_faces_for(base_font), c);
    for (fonts::SystemFace& face : fonts::faces_of_kind(kind, wants_bold, wants_italic, c))
        if (std::find(faces.begin(), faces.end(), face) == faces.end()) faces.push_back(std::move(face));
    return faces;
}

std::optional<SystemFaceFile> read_system_face(const fonts::SystemFace& face) {
    if (face.face_index != 0) return std::nullopt;
    auto bytes = base::read_file(face.path);
    if (!bytes) return std::nullopt;
    const auto names = fonts::load_embeddable_font(*bytes);
    if (!names) return std::nullopt;
    return SystemFaceFile{std::move(*bytes), names->postscript_name};
}

EditResult<std::optional<EmbeddedSystemFace>> embed_system_face_for_text(cos::Document& document,
                                                                         cos::Dictionary& font_dictionary,
                                                                         std::string_view base_font, bool bold,
                                                                         bool italic, std::string_view text) {
    const std::optional<char32_t> probe = first_latin_letter_beyond_standard(text);
    if (!probe) return std::nullopt;
    return embed_nearest_system_face(document, font_dictionary, base_font, bold, italic, text, *probe);
}

EditResult<std::optional<EmbeddedSystemFace>> embed_nearest_system_face(cos::Document& document,
                                                                        cos::Dictionary& font_dictionary,
                                                                        std::string_view base_font, bool bold,
                                                                        bool italic, std::string_view text, char32_t probe) {
    for (const fonts::SystemFace& face : nearest_system_faces(base_font, bold, italic, probe)) {
        const std::optional<SystemFaceFile> file = read_system_face(face);
        if (!file || !fonts::font_covers(base::ByteView(file->bytes), text)) continue;
        auto resource =
            fonts::embed_font_subset(document, font_dictionary, file->bytes, file->postscript_name, distinct_characters(text));
        if (!resource) return edit_failure(resource.error());
        const cos::Object* entry = font_dictionary.get(*resource);
        const auto dict = entry ? document.resolved_dictionary(*entry) : std::nullopt;
        if (!dict) return edit_failure("the system face " + file->postscript_name + " could not be loaded");
        return EmbeddedSystemFace{*resource, load_writing_font(document, *dict), file->postscript_name};
    }
    return std::nullopt;
}

}  // namespace zantorel::edit::detail
