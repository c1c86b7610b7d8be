// Whether a page font writes vertically, read from the CMap chain of its Encoding.
#include <unordered_set>

#include "zantorel/edit/text_walk.hpp"

namespace zantorel::edit {

namespace {

EditResult<bool> writing_mode_value(const cos::Object* value) {
    const auto mode = value ? value->as_integer() : std::nullopt;
    if (mode == 1) return true;
    if (mode == 0) return false;
    return edit_failure("the text writing mode is invalid");
}

// The writing mode a CMap's own data defines (the last /WMode ... def), if any.
std::optional<EditResult<bool>> defined_writing_mode(std::span<const content::Operation> operations) {
    for (auto it = operations.rbegin(); it != operations.rend(); ++it) {
        if (!it->is("def") || it->name_operand(0) != "WMode") continue;
        const auto mode = it->number_operand(1);
        if (mode == 1.0) return EditResult<bool>(true);
        if (mode == 0.0) return EditResult<bool>(false);
        return EditResult<bool>(edit_failure("the text writing mode is invalid"));
    }
    return std::nullopt;
}

// The CMap a CMap builds on: its UseCMap entry, else its last usecmap operation.
std::optional<cos::Object> used_cmap(const cos::Dictionary& dict, std::span<const content::Operation> operations) {
    if (const cos::Object* use = dict.get("UseCMap")) return *use;
    for (auto it = operations.rbegin(); it != operations.rend(); ++it) {
        if (!it->is("usecmap")) continue;
        if (it->operands.empty()) return std::nullopt;
        return it->operands.front();
    }
    return std::nullopt;
}

}  // namespace

EditResult<bool> font_is_vertical(const cos::Document& document, const cos::Dictionary& font) {
    if (font.get_name("Subtype") != "Type0") return false;
    std::optional<cos::Object> current;
    if (const cos::Object* encoding = font.get("Encoding")) current = *encoding;
    std::unordered_set<cos::ObjectId> visited;
    for (std::size_t depth = 0;; ++depth) {
        if (depth == kMaxCMapStreams) return edit_failure("the text encoding is nested too deeply");
        if (!current) return false;
        if (const auto id = current->as_reference()) {
            if (!visited.insert(*id).second) return edit_failure("the text encoding is cyclic");
        }
        const cos::ObjectRef object = document.resolve(*current);
        if (const auto name = object->as_name()) return name->ends_with("-V");
        const cos::Stream* stream = object->as_stream();
        if (!stream) return edit_failure("the text encoding is invalid");
        if (const cos::Object* mode = stream->dict.get("WMode")) {
            auto value = writing_mode_value(mode);
            if (!value) return value;
            if (*value) return true;
        }
        auto data = stream->decoded_data_strict_limited(kMaxCMapBytes);
        if (!data) return edit_failure("the text encoding cannot be decoded within its size limit");
        const content::ParsedContent parsed = content::parse_content(base::ByteView(*data));
        if (auto defined = defined_writing_mode(parsed.operations)) return *defined;
        current = used_cmap(stream->dict, parsed.operations);
    }
}

}  // namespace zantorel::edit
