// Type 3 fonts under redaction. A glyph of such a font is drawn by a content stream of
// its own, which may show text of its own: removing the glyph from the page leaves
// that procedure, and what it shows, in the font. A content that lost glyphs of a
// Type 3 font gets a copy of the font without the procedures that no code it still
// shows draws, under a fresh name that its Tf operations use; the font itself is
// never changed in place, as other contents may still show those glyphs.
#include <unordered_set>

#include "run.hpp"

namespace zantorel::redact::detail {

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

// The glyph names of the removed codes that no kept code draws too. Empty when a kept
// code has no name in the Differences: which procedure it draws is not known.
std::unordered_set<std::string> unshown_glyphs(const std::unordered_map<std::uint32_t, std::string>& names,
                                               const std::unordered_set<std::uint32_t>& kept,
                                               const std::unordered_set<std::uint32_t>& removed) {
    std::unordered_set<std::string> shown;
    for (const std::uint32_t code : kept) {
        const auto found = names.find(code);
        if (found == names.end()) return {};
        shown.insert(found->second);
    }
    std::unordered_set<std::string> out;
    for (const std::uint32_t code : removed)
        if (const auto found = names.find(code); found != names.end() && !shown.contains(found->second))
            out.insert(found->second);
    return out;
}

}  // namespace

void ContentRun::strip_type3_procedures() {
    if (interp_.count_only) return;
    for (const auto& [name, removed] : type3_removed_) {
        const Object* entry = fonts_.get(name);
        const auto font = entry ? document_.resolved_dictionary(*entry) : std::nullopt;
        const Object* procs_value = font ? font->get("CharProcs") : nullptr;
        auto procs = procs_value ? document_.resolved_dictionary(*procs_value) : std::nullopt;
        if (!procs) continue;
        const auto kept = type3_kept_.find(name);
        const std::unordered_set<std::string> gone =
            unshown_glyphs(differences_names(document_, *font),
                           kept == type3_kept_.end() ? std::unordered_set<std::uint32_t>() : kept->second, removed);
        bool stripped = false;
        for (const std::string& glyph : gone) stripped = procs->remove(glyph).has_value() || stripped;
        if (!stripped) continue;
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

}  // namespace zantorel::redact::detail
