// The AcroForm dictionary as an object of its own with its defaults, and its Fields list.
#include "objects.hpp"
#include "writes.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/forms/author.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::forms {

namespace {

struct StandardTextFont {
    std::string_view resource;
    std::string_view base_font;
};
constexpr StandardTextFont kDefaultFonts[] = {{"Helv", "Helvetica"}, {"TiRo", "Times-Roman"}, {"Cour", "Courier"}};

// The AcroForm object the catalog refers to, made first when the catalog holds it
// directly or not at all.
FormResult<cos::ObjectId> acroform_object(cos::Document& document, cos::ObjectId catalog) {
    const cos::Dictionary catalog_dict = detail::dictionary_of(document, catalog);
    const cos::Object* entry = catalog_dict.get("AcroForm");
    if (const auto id = entry ? entry->as_reference() : std::nullopt)
        if (detail::fetch(document, *id).dict()) return *id;
    const cos::Dictionary* direct = entry ? entry->as_dictionary() : nullptr;
    FormResult<cos::ObjectId> made =
        detail::add_new_object(document, cos::Object::from_dictionary(direct ? *direct : cos::Dictionary{}));
    if (!made) return made;
    if (auto linked = detail::edit_object(
            document, catalog, [&](cos::Dictionary& dict) { dict.set("AcroForm", cos::Object::reference(*made)); });
        !linked)
        return std::unexpected(linked.error());
    return made;
}

}  // namespace

FormResult<cos::ObjectId> ensure_acroform(cos::Document& document) {
    const std::optional<cos::ObjectId> catalog = document.catalog_id();
    if (!catalog) return std::unexpected(FormError::no_fields());
    FormResult<cos::ObjectId> id = acroform_object(document, *catalog);
    if (!id) return id;
    cos::Dictionary form = detail::dictionary_of(document, *id);
    if (!form.contains_key("Fields")) form.set("Fields", cos::Object::array({}));
    if (!form.contains_key("DA")) form.set("DA", cos::Object::string(cos::PdfString::literal(kDefaultAppearance)));
    cos::Dictionary resources = detail::entry_dictionary(document, form, "DR").value_or(cos::Dictionary{});
    cos::Dictionary font_resources = detail::entry_dictionary(document, resources, "Font").value_or(cos::Dictionary{});
    bool added = false;
    for (const StandardTextFont& font : kDefaultFonts) {
        if (font_resources.contains_key(font.resource)) continue;
        font_resources.set(std::string(font.resource), fonts::standard_font_dict(font.base_font));
        added = true;
    }
    if (added) {
        resources.set("Font", cos::Object::from_dictionary(std::move(font_resources)));
        form.set("DR", cos::Object::from_dictionary(std::move(resources)));
    }
    document.set_object(id->number, id->generation, cos::Object::from_dictionary(std::move(form)));
    return id;
}

void append_field_to_acroform(cos::Document& document, cos::ObjectId acroform, cos::ObjectId field) {
    cos::Dictionary form = detail::dictionary_of(document, acroform);
    const detail::Resolved fields = detail::entry(document, form, "Fields");
    cos::Array list = fields.array() ? *fields.array() : cos::Array{};
    list.push_back(cos::Object::reference(field));
    form.set("Fields", cos::Object::array(std::move(list)));
    document.set_object(acroform.number, acroform.generation, cos::Object::from_dictionary(std::move(form)));
}

}  // namespace zantorel::forms
