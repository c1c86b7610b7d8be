// More widgets of one field: copies of its first widget on further pages (a merged
// field and widget split first), and a picture as the icon of a push button.
#include <algorithm>
#include <unordered_set>

#include "objects.hpp"
#include "writes.hpp"
#include "zantorel/forms/appearance.hpp"
#include "zantorel/forms/author.hpp"

namespace zantorel::forms {

namespace {

// The keys that belong to the widget when a merged field and widget is split.
constexpr std::string_view kWidgetKeys[] = {"Type", "Subtype", "Rect", "P",      "AP", "AS",
                                            "MK",   "F",       "BS",   "Border", "H",  "StructParent"};

// The requested pages that hold no widget of the field yet, each once, in the order given.
std::vector<std::size_t> new_pages(const FormField& field, const std::vector<std::size_t>& requested) {
    std::unordered_set<std::size_t> taken;
    for (const FieldWidget& widget : field.widgets)
        if (widget.page) taken.insert(*widget.page);
    std::vector<std::size_t> out;
    for (std::size_t page : requested)
        if (taken.insert(page).second) out.push_back(page);
    return out;
}

// Moves the widget keys of a merged field into a kid widget of their own; its id.
FormResult<cos::ObjectId> split_merged_widget(cos::Document& document, const FormField& field,
                                              const std::vector<cos::ObjectId>& pages) {
    const cos::Dictionary merged = detail::dictionary_of(document, field.id);
    cos::Dictionary widget;
    for (std::string_view key : kWidgetKeys)
        if (const cos::Object* value = merged.get(key)) widget.set(std::string(key), *value);
    widget.set("Parent", cos::Object::reference(field.id));
    FormResult<cos::ObjectId> kid = detail::add_new_object(document, cos::Object::from_dictionary(std::move(widget)));
    if (!kid) return kid;
    if (auto done = detail::edit_object(document, field.id,
                                        [&](cos::Dictionary& d) {
                                            for (std::string_view key : kWidgetKeys) d.remove(key);
                                            d.set("Kids", cos::Object::array({cos::Object::reference(*kid)}));
                                        });
        !done)
        return std::unexpected(done.error());
    const std::optional<std::size_t> page = field.widgets.front().page;
    if (!page) return kid;
    if (auto done = detail::edit_listed_array(document, pages[*page], "Annots",
                                              [&](cos::Array& annots) {
                                                  const cos::Array mapped =
                                                      replace_reference_in_array(annots, field.id, *kid);
                                                  if (mapped == annots) return false;
                                                  annots = mapped;
                                                  return true;
                                              });
        !done)
        return std::unexpected(done.error());
    return kid;
}

std::string number_text(std::uint64_t value) { return std::to_string(value == 0 ? 1 : value); }

}  // namespace

cos::Array replace_reference_in_array(const cos::Array& items, cos::ObjectId from, cos::ObjectId to) {
    cos::Array out = items;
    for (cos::Object& item : out)
        if (item.as_reference() == from) item = cos::Object::reference(to);
    return out;
}

FormResult<std::size_t> place_field_on_pages(cos::Document& document, std::string_view name,
                                             const std::vector<std::size_t>& page_indices) {
    const std::vector<FormField> fields = read_form_fields(document);
    const FormField* field = detail::field_named(fields, name);
    if (!field) return std::unexpected(FormError::no_such_field(std::string(name)));
    if (field->widgets.empty()) return std::unexpected(FormError::message_text(field->name + " has no widget"));
    const std::vector<cos::ObjectId> pages = form_page_ids(document);
    for (std::size_t index : page_indices)
        if (index >= pages.size())
            return std::unexpected(FormError::message_text("page " + std::to_string(index + 1) + " does not exist"));
    const std::vector<std::size_t> added_pages = new_pages(*field, page_indices);
    if (added_pages.empty()) return 0;

    cos::ObjectId template_id = field->widgets.front().id;
    if (template_id == field->id) {
        FormResult<cos::ObjectId> kid = split_merged_widget(document, *field, pages);
        if (!kid) return std::unexpected(kid.error());
        template_id = *kid;
    }
    const cos::Dictionary widget_template = detail::dictionary_of(document, template_id);
    cos::Array copies;
    for (std::size_t index : added_pages) {
        cos::Dictionary copy = widget_template;
        copy.set("P", cos::Object::reference(pages[index]));
        copy.set("Parent", cos::Object::reference(field->id));
        copy.remove("StructParent");
        FormResult<cos::ObjectId> id = detail::add_new_object(document, cos::Object::from_dictionary(std::move(copy)));
        if (!id) return std::unexpected(id.error());
        if (auto placed = add_widget_to_page(document, pages[index], *id); !placed)
            return std::unexpected(placed.error());
        copies.push_back(cos::Object::reference(*id));
    }
    if (auto done = detail::edit_object(document, field->id,
                                        [&](cos::Dictionary& d) {
                                            const detail::Resolved kids = detail::entry(document, d, "Kids");
                                            cos::Array list = kids.array() ? *kids.array() : cos::Array{};
                                            list.insert(list.end(), copies.begin(), copies.end());
                                            d.set("Kids", cos::Object::array(std::move(list)));
                                        });
        !done)
        return std::unexpected(done.error());
    if (auto rebuilt = rebuild_field_appearances(document, field->name); !rebuilt)
        return std::unexpected(rebuilt.error());
    return added_pages.size();
}

FormResult<void> set_button_icon(cos::Document& document, std::string_view name, cos::ObjectId image,
                                 std::uint64_t width, std::uint64_t height) {
    const std::vector<FormField> fields = read_form_fields(document);
    const FormField* field = detail::field_named(fields, name);
    if (!field) return std::unexpected(FormError::no_such_field(std::string(name)));
    if (field->kind != FieldKind::PushButton)
        return std::unexpected(FormError::message_text(field->name + " is not a button or image field"));
    const std::string w = number_text(width);
    const std::string h = number_text(height);
    cos::Dictionary images;
    images.set("Im0", cos::Object::reference(image));
    cos::Dictionary resources;
    resources.set("XObject", cos::Object::from_dictionary(std::move(images)));
    const AppearanceBox box{std::nullopt, static_cast<double>(width == 0 ? 1 : width),
                            static_cast<double>(height == 0 ? 1 : height)};
    FormResult<cos::ObjectId> icon = detail::add_new_object(
        document, cos::Object::stream(build_form_xobject(box, "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q",
                                                         std::move(resources))));
    if (!icon) return std::unexpected(icon.error());
    for (const FieldWidget& widget : field->widgets) {
        if (auto done = detail::edit_object(document, widget.id,
                                            [&](cos::Dictionary& d) {
                                                cos::Dictionary mk = detail::entry_dictionary(document, d, "MK")
                                                                         .value_or(cos::Dictionary{});
                                                mk.set("I", cos::Object::reference(*icon));
                                                if (!mk.contains_key("TP")) mk.set("TP", cos::Object::from_i64(1));
                                                d.set("MK", cos::Object::from_dictionary(std::move(mk)));
                                            });
            !done)
            return done;
    }
    return rebuild_field_appearances(document, field->name);
}

}  // namespace zantorel::forms
