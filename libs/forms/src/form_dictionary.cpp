// The AcroForm dictionary, its NeedAppearances flag, the PDF/A declaration and the
// scripts of actions.
#include <functional>

#include "objects.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::forms {

namespace {

constexpr std::string_view kPdfaMark = "pdfaid:part";

detail::Held catalog_of(const cos::Document& document) {
    const std::optional<cos::ObjectId> id = document.catalog_id();
    return id ? detail::fetch(document, *id) : detail::Held{};
}

}  // namespace

std::optional<cos::Dictionary> acroform_dictionary(const cos::Document& document) {
    const detail::Held catalog = catalog_of(document);
    if (!catalog.dict()) return std::nullopt;
    const detail::Resolved form = detail::entry(document, *catalog.dict(), "AcroForm");
    if (const cos::Dictionary* dict = form.dictionary()) return *dict;
    return std::nullopt;
}

bool need_appearances(const cos::Document& document) {
    const detail::Held catalog = catalog_of(document);
    if (!catalog.dict()) return false;
    const detail::Resolved form = detail::entry(document, *catalog.dict(), "AcroForm");
    if (!form.dictionary()) return false;
    const detail::Resolved flag = detail::entry(document, *form.dictionary(), "NeedAppearances");
    return flag && flag->as_bool() == true;
}

bool declares_pdfa(const cos::Document& document) {
    const detail::Held catalog = catalog_of(document);
    if (!catalog.dict()) return false;
    const detail::Resolved metadata = detail::entry(document, *catalog.dict(), "Metadata");
    const cos::Stream* stream = metadata ? metadata->as_stream() : nullptr;
    if (!stream) return false;
    const auto data = stream->decoded_data_limited(kMaxMetadataStream);
    return data && base::as_chars(base::ByteView(*data)).find(kPdfaMark) != std::string_view::npos;
}

namespace {

// Changes the AcroForm dictionary, whether the catalog holds it or refers to it; a
// document without one is left alone.
FormResult<void> edit_acroform(cos::Document& document, const std::function<void(cos::Dictionary&)>& change) {
    const std::optional<cos::ObjectId> catalog_id = document.catalog_id();
    if (!catalog_id) return {};
    const detail::Held catalog = detail::fetch(document, *catalog_id);
    const cos::Object* form = catalog.dict() ? catalog.dict()->get("AcroForm") : nullptr;
    if (!form) return {};
    cos::CosResult<void> written;
    if (form->kind() == cos::ObjectKind::Dictionary) {
        written = document.edit_in_place(*catalog_id, [&](cos::Dictionary& dict) {
            if (cos::Object* stored = dict.get_mut("AcroForm"))
                if (cos::Dictionary* inner = stored->as_dictionary_mut()) change(*inner);
        });
    } else if (const auto id = form->as_reference()) {
        if (!detail::fetch(document, *id).dict()) return {};
        written = document.edit_in_place(*id, change);
    }
    if (!written) return std::unexpected(FormError(written.error()));
    return {};
}

}  // namespace

FormResult<void> set_need_appearances(cos::Document& document) {
    if (declares_pdfa(document) || need_appearances(document)) return {};
    return edit_acroform(document, [](cos::Dictionary& dict) { dict.set("NeedAppearances", cos::Object::boolean(true)); });
}

FormResult<void> clear_need_appearances(cos::Document& document) {
    if (!need_appearances(document)) return {};
    return edit_acroform(document, [](cos::Dictionary& dict) { (void)dict.remove("NeedAppearances"); });
}

std::optional<std::string> widget_action_script(const cos::Document& document, const cos::Object& action) {
    const cos::Dictionary* dict = action.as_dictionary();
    if (!dict) return std::nullopt;
    const detail::Resolved script = detail::entry(document, *dict, "JS");
    if (!script) return std::nullopt;
    if (const cos::PdfString* text = script->as_string()) return cos::decode_text_string(text->view());
    if (const cos::Stream* stream = script->as_stream()) {
        const auto data = stream->decoded_data_limited(kMaxValueStream);
        if (!data) return std::nullopt;
        return base::utf8_lossy(base::ByteView(*data));
    }
    return std::nullopt;
}

}  // namespace zantorel::forms
