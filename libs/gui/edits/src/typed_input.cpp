#include "zantorel/gui/edits/typed_input.hpp"

#include <algorithm>
#include <cstdio>

#include "zantorel/base/utf8.hpp"
#include "zantorel/edit/added_text.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/gui/edits/paragraph_session.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::edits {

namespace {

// The text without trailing Unicode white space.
std::string_view without_trailing_space(std::string_view text) {
    const std::string_view trimmed = base::trim_white_space(text);
    if (trimmed.empty()) return {};
    return text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
}

const engine::FormField* find_field(std::span<const engine::FormField> fields, std::string_view name) {
    const auto found = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.name == name; });
    return found == fields.end() ? nullptr : &*found;
}

engine::Edit fill_in(const std::string& name, engine::FieldValue value) {
    return engine::edits::FillField{name, std::move(value)};
}

}  // namespace

engine::AddedText AddedTextDraft::item_text() const {
    engine::AddedText item = style;
    item.text = std::string(without_trailing_space(text));
    item.rect = rect;
    return item;
}

std::optional<char32_t> undrawable_char(const AddedTextDraft& box) {
    engine::AddedText item = box.item_text();
    if (box.checked && box.checked->item == item) return box.checked->answer;
    // The editing library decides: the standard fonts, and the Thai and Arabic faces it
    // shapes with.
    const std::optional<char32_t> answer = edit::first_unsupported_char(item);
    box.checked = AddedTextDraft::Checked{std::move(item), answer};
    return answer;
}

std::string undrawable_text_message(char32_t c) {
    std::string shown;
    base::append_utf8(shown, c);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    return i18n::fill_placeholders(i18n::tr("The PDF text fonts can't draw “{c}” ({code}). Choose supported text."),
                                   {{"c", shown}, {"code", code}});
}

bool paragraph_has_changes(const ParagraphEdit& paragraph) { return has_changes(paragraph); }

FieldEditor field_editor_for(const engine::FormField& field, std::size_t widget) {
    FieldEditor editor;
    editor.name = field.name;
    editor.text = field.value.empty() ? std::string() : field.value.front();
    editor.selection = field.value;
    editor.widget = widget;
    return editor;
}

std::optional<engine::Edit> pending_field_change(const FieldEditor& editor,
                                                 std::span<const engine::FormField> fields) {
    const engine::FormField* field = find_field(fields, editor.name);
    if (!field) return std::nullopt;
    switch (field->kind) {
        case engine::FieldKind::Text: {
            const std::string current = field->value.empty() ? std::string() : field->value.front();
            if (editor.text == current) return std::nullopt;
            return fill_in(editor.name, engine::FieldValue::Text{editor.text});
        }
        case engine::FieldKind::List: {
            if (editor.selection == field->value) return std::nullopt;
            return fill_in(editor.name, engine::FieldValue::Choice{editor.selection});
        }
        default: return std::nullopt;
    }
}

engine::Edit fill_sign_text_edit(std::string_view text, std::uint64_t page, double x, double top, double size,
                                 const std::string& author) {
    // Lines end at line feeds; a carriage return before one is no character of its own.
    std::string lines_text;
    double widest = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        widest = std::max(widest, fonts::helvetica_text_width(line, size));
        if (start > 0) lines_text += '\n';
        lines_text += line;
        start = end + 1;
    }
    const double width = std::clamp(widest + 4 + 4, 40.0, 300.0);
    const std::size_t lines =
        std::max<std::size_t>(fonts::wrap_standard_font_text(lines_text, size, width - 4).size(), 1);
    const double height = static_cast<double>(lines) * size * 1.2 + 4 + 2;
    engine::NewComment comment;
    comment.page = page;
    comment.kind = annot::CommentKind::Typewriter{size, engine::Rect{x, top - height, x + width, top}};
    comment.contents = std::string(text);
    comment.author = author;
    comment.style = annot::CommentStyle::for_kind(comment.kind);
    return engine::edits::AddComment{std::move(comment)};
}

}  // namespace zantorel::gui::edits
