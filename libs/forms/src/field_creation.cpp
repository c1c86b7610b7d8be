// New form fields of the nine kinds the form tools offer: one widget on one page,
// listed in the form (or in its radio group) and on the page, with its faces built.
#include <algorithm>
#include <cmath>

#include "objects.hpp"
#include "writes.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/appearance.hpp"
#include "zantorel/forms/author.hpp"
#include "zantorel/forms/field_lists.hpp"

namespace zantorel::forms {

namespace {

constexpr std::string_view kTextAppearance = "/Helv 12 Tf 0 g";
constexpr std::string_view kButtonAppearance = "/Helv 0 Tf 0 g";
constexpr std::string_view kCheckAppearance = "/ZaDb 0 Tf 0 g";
constexpr std::string_view kDatePicture = "mm/dd/yyyy";
constexpr double kMinFieldSide = 4;
constexpr std::int64_t kPrintFlag = 4;

cos::Object reals(std::initializer_list<double> values) {
    cos::Array out;
    for (double v : values) out.push_back(cos::Object::real(v));
    return cos::Object::array(std::move(out));
}

std::optional<geom::Rect> field_rect(const geom::Rect& rect) {
    if (!std::isfinite(rect.x0) || !std::isfinite(rect.y0) || !std::isfinite(rect.x1) || !std::isfinite(rect.y1))
        return std::nullopt;
    const geom::Rect out{std::min(rect.x0, rect.x1), std::min(rect.y0, rect.y1), std::max(rect.x0, rect.x1),
                         std::max(rect.y0, rect.y1)};
    if (out.width() < kMinFieldSide || out.height() < kMinFieldSide) return std::nullopt;
    return out;
}

bool name_taken(const std::vector<FormField>& fields, std::string_view name) {
    return std::ranges::any_of(fields, [&](const FormField& f) { return f.name == name; });
}

// The name the request gives, trimmed; none when it gives none or only blanks.
FormResult<std::optional<std::string>> requested_name(const NewFieldKind& kind,
                                                      const std::optional<std::string>& name) {
    std::optional<std::string_view> source;
    if (name) {
        source = *name;
    } else if (const NewRadioButton* radio = kind.get_if<NewRadioButton>(); radio && radio->group) {
        source = *radio->group;
    }
    if (!source) return std::nullopt;
    const std::string_view trimmed = base::trim_white_space(*source);
    if (trimmed.empty()) return std::nullopt;
    if (trimmed.find('.') != std::string_view::npos)
        return std::unexpected(FormError::message_text("field names can't contain a period"));
    return std::string(trimmed);
}

std::string first_free_name(const std::vector<FormField>& fields, std::string_view stem) {
    for (std::size_t n = 1;; ++n)
        if (std::optional<std::string> candidate = numbered_field_name(fields, stem, n)) return *candidate;
}

const FormField* radio_group_to_join(const std::vector<FormField>& fields, const NewFieldKind& kind) {
    const NewRadioButton* radio = kind.get_if<NewRadioButton>();
    if (!radio || !radio->group) return nullptr;
    for (const FormField& field : fields)
        if (field.kind == FieldKind::Radio && field.name == *radio->group) return &field;
    return nullptr;
}

cos::Dictionary common_widget_entries(const geom::Rect& rect, cos::ObjectId page) {
    cos::Dictionary widget;
    widget.set("Type", cos::Object::name("Annot"));
    widget.set("Subtype", cos::Object::name("Widget"));
    widget.set("Rect", reals({rect.x0, rect.y0, rect.x1, rect.y1}));
    widget.set("P", cos::Object::reference(page));
    widget.set("F", cos::Object::from_i64(kPrintFlag));
    cos::Dictionary mk;
    mk.set("BC", reals({0.55, 0.55, 0.55}));
    mk.set("BG", reals({1, 1, 1}));
    widget.set("MK", cos::Object::from_dictionary(std::move(mk)));
    cos::Dictionary border;
    border.set("W", cos::Object::from_i64(1));
    border.set("S", cos::Object::name("S"));
    widget.set("BS", cos::Object::from_dictionary(std::move(border)));
    return widget;
}

std::string date_call(std::string_view function) {
    return std::string(function) + "(\"" + std::string(kDatePicture) + "\");";
}

void set_flags(cos::Dictionary& widget, std::uint32_t flags) {
    widget.set("Ff", cos::Object::from_i64(static_cast<std::int64_t>(flags)));
}

// The widget's MK, changed by the edit and kept in its place.
void edit_mk(cos::Dictionary& widget, const std::function<void(cos::Dictionary&)>& edit) {
    cos::Dictionary mk = widget.get("MK") && widget.get("MK")->as_dictionary() ? *widget.get("MK")->as_dictionary()
                                                                               : cos::Dictionary{};
    edit(mk);
    widget.set("MK", cos::Object::from_dictionary(std::move(mk)));
}

struct KindEntries {
    cos::Dictionary& widget;

    void operator()(const NewTextField& text) const {
        widget.set("FT", cos::Object::name("Tx"));
        widget.set("DA", detail::literal_string(kTextAppearance));
        if (text.multiline) set_flags(widget, FieldFlag::Multiline);
    }
    void operator()(const NewDateField&) const {
        widget.set("FT", cos::Object::name("Tx"));
        widget.set("DA", detail::literal_string(kTextAppearance));
        cos::Dictionary actions;
        actions.set("F", javascript_action(date_call("AFDate_FormatEx")));
        actions.set("K", javascript_action(date_call("AFDate_KeystrokeEx")));
        widget.set("AA", cos::Object::from_dictionary(std::move(actions)));
    }
    void operator()(const NewCheckBox&) const {
        widget.set("FT", cos::Object::name("Btn"));
        widget.set("V", cos::Object::name("Off"));
        widget.set("AS", cos::Object::name("Off"));
        widget.set("DA", detail::literal_string(kCheckAppearance));
    }
    void operator()(const NewRadioButton&) const { widget.set("AS", cos::Object::name("Off")); }
    void operator()(const NewDropdown& dropdown) const {
        widget.set("FT", cos::Object::name("Ch"));
        widget.set("DA", detail::literal_string(kTextAppearance));
        set_flags(widget, FieldFlag::Combo | (dropdown.editable ? FieldFlag::Edit : 0));
        widget.set("Opt", detail::text_strings(dropdown.options));
    }
    void operator()(const NewListBox& list) const {
        widget.set("FT", cos::Object::name("Ch"));
        widget.set("DA", detail::literal_string(kTextAppearance));
        set_flags(widget, list.multi_select ? FieldFlag::MultiSelect : 0);
        widget.set("Opt", detail::text_strings(list.options));
    }
    void operator()(const NewPushButton& button) const {
        widget.set("FT", cos::Object::name("Btn"));
        set_flags(widget, FieldFlag::Pushbutton);
        widget.set("DA", detail::literal_string(kButtonAppearance));
        edit_mk(widget, [&](cos::Dictionary& mk) {
            mk.set("BG", reals({0.86, 0.86, 0.86}));
            mk.set("CA", detail::text_string(button.caption));
        });
    }
    void operator()(const NewImageButton&) const {
        widget.set("FT", cos::Object::name("Btn"));
        set_flags(widget, FieldFlag::Pushbutton);
        widget.set("DA", detail::literal_string(kButtonAppearance));
        edit_mk(widget, [](cos::Dictionary& mk) {
            mk.remove("BC");
            mk.remove("BG");
            mk.set("TP", cos::Object::from_i64(1));
        });
        widget.set("A", javascript_action("event.target.buttonImportIcon();"));
    }
    void operator()(const NewSignatureField&) const { widget.set("FT", cos::Object::name("Sig")); }
};

FormResult<void> check_export_value(const NewFieldKind& kind) {
    const NewRadioButton* radio = kind.get_if<NewRadioButton>();
    if (!radio) return {};
    if (base::trim_white_space(radio->export_value).empty() || radio->export_value == "Off")
        return std::unexpected(FormError::message_text("a radio button needs an export value other than Off"));
    return {};
}

cos::Dictionary radio_group_dictionary(std::string_view name) {
    cos::Dictionary group;
    group.set("FT", cos::Object::name("Btn"));
    group.set("Ff", cos::Object::from_i64(FieldFlag::NoToggleToOff | FieldFlag::Radio));
    group.set("T", detail::text_string(name));
    group.set("V", cos::Object::name("Off"));
    group.set("DA", detail::literal_string(kCheckAppearance));
    group.set("Kids", cos::Object::array({}));
    return group;
}

bool append_reference(cos::Array& list, cos::ObjectId id) {
    list.push_back(cos::Object::reference(id));
    return true;
}

FormResult<void> join_radio_group(cos::Document& document, cos::ObjectId acroform, const FormField* joined,
                                  const std::string& name, cos::ObjectId widget, std::size_t page_index,
                                  const geom::Rect& rect, const NewRadioButton& radio) {
    cos::ObjectId group;
    if (joined) {
        group = joined->id;
    } else {
        FormResult<cos::ObjectId> made =
            detail::add_new_object(document, cos::Object::from_dictionary(radio_group_dictionary(name)));
        if (!made) return std::unexpected(made.error());
        group = *made;
        append_field_to_acroform(document, acroform, group);
    }
    if (auto linked = detail::edit_object(
            document, widget, [&](cos::Dictionary& d) { d.set("Parent", cos::Object::reference(group)); });
        !linked)
        return linked;
    // An indirect Kids array is updated as its own object, keeping the kids it lists.
    if (auto added = detail::edit_listed_array(document, group, "Kids",
                                               [&](cos::Array& kids) { return append_reference(kids, widget); });
        !added)
        return added;
    FieldWidget face;
    face.id = widget;
    face.page = page_index;
    face.rect = rect;
    face.on_state = radio.export_value;
    face.appearance_state = "Off";
    FormResult<cos::Dictionary> appearances =
        build_checkable_appearances(document, face, FieldKind::Radio, radio.export_value);
    if (!appearances) return std::unexpected(appearances.error());
    return detail::edit_object(document, widget,
                               [&](cos::Dictionary& d) { d.set("AP", cos::Object::from_dictionary(*appearances)); });
}

}  // namespace

std::string_view new_field_stem(const NewFieldKind& kind) noexcept {
    constexpr std::string_view kStems[] = {"Text",     "Date",   "Check Box", "Group",    "Dropdown",
                                           "List Box", "Button", "Image",     "Signature"};
    return kStems[kind.index()];
}

cos::Object javascript_action(std::string_view script) {
    cos::Dictionary action;
    action.set("S", cos::Object::name("JavaScript"));
    action.set("JS", detail::literal_string(script));
    return cos::Object::from_dictionary(std::move(action));
}

FormResult<void> add_widget_to_page(cos::Document& document, cos::ObjectId page, cos::ObjectId widget) {
    return detail::edit_listed_array(document, page, "Annots",
                                     [&](cos::Array& annots) { return append_reference(annots, widget); });
}

FormResult<std::string> create_field(cos::Document& document, std::size_t page_index, const geom::Rect& rect,
                                     const NewFieldKind& kind, const std::optional<std::string>& name) {
    const std::vector<cos::ObjectId> pages = form_page_ids(document);
    if (page_index >= pages.size())
        return std::unexpected(FormError::message_text("page " + std::to_string(page_index + 1) + " does not exist"));
    const std::optional<geom::Rect> box = field_rect(rect);
    if (!box) return std::unexpected(FormError::message_text("the field is too small"));
    const std::vector<FormField> fields = read_form_fields(document);
    FormResult<std::optional<std::string>> given = requested_name(kind, name);
    if (!given) return std::unexpected(given.error());
    const std::string field_name = given->value_or(first_free_name(fields, new_field_stem(kind)));
    const FormField* joined = radio_group_to_join(fields, kind);
    if (!joined && name_taken(fields, field_name))
        return std::unexpected(FormError::message_text("a field named " + field_name + " already exists"));

    if (auto checked = check_export_value(kind); !checked) return std::unexpected(checked.error());

    FormResult<cos::ObjectId> acroform = ensure_acroform(document);
    if (!acroform) return std::unexpected(acroform.error());
    cos::Dictionary widget_dict = common_widget_entries(*box, pages[page_index]);
    std::visit(KindEntries{widget_dict}, kind.value());
    FormResult<cos::ObjectId> widget = detail::add_new_object(document, cos::Object::from_dictionary(widget_dict));
    if (!widget) return std::unexpected(widget.error());

    std::string holder = field_name;
    if (const NewRadioButton* radio = kind.get_if<NewRadioButton>()) {
        if (joined) holder = joined->name;
        if (auto done = join_radio_group(document, *acroform, joined, field_name, *widget, page_index, *box, *radio);
            !done)
            return std::unexpected(done.error());
    } else {
        if (auto named = detail::edit_object(document, *widget,
                                             [&](cos::Dictionary& d) { d.set("T", detail::text_string(field_name)); });
            !named)
            return std::unexpected(named.error());
        append_field_to_acroform(document, *acroform, *widget);
    }
    if (auto placed = add_widget_to_page(document, pages[page_index], *widget); !placed)
        return std::unexpected(placed.error());
    if (auto rebuilt = rebuild_field_appearances(document, holder); !rebuilt) return std::unexpected(rebuilt.error());
    return holder;
}

}  // namespace zantorel::forms
