// Pure helpers over the field list, texts and PDF arrays.
#include <limits>

#include "unicode.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/field_lists.hpp"

namespace zantorel::forms {

namespace {

bool is_name_or_below(std::string_view name, std::string_view base) {
    return name == base || (name.size() > base.size() && name.starts_with(base) && name[base.size()] == '.');
}

bool kept_in_label(char32_t c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '/') return true;
    return (c >= 0xAA && detail::is_alphabetic(c)) || (c >= 0xB2 && detail::is_numeric(c));
}

}  // namespace

std::optional<std::string> numbered_field_name(const std::vector<FormField>& fields, std::string_view base,
                                               std::uint64_t number) {
    std::string candidate = std::string(base) + std::to_string(number);
    for (const FormField& field : fields)
        if (is_name_or_below(field.name, candidate)) return std::nullopt;
    return candidate;
}

std::string sanitize_field_label(std::string_view label) {
    std::string out;
    base::for_each_utf8(label, [&](char32_t c) {
        if (kept_in_label(c)) base::append_utf8(out, c);
        else out += ' ';
    });
    return out;
}

std::string field_text_single_line(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

std::optional<char32_t> first_unencodable_char(std::string_view text, const fonts::PdfFont& font) {
    std::optional<char32_t> found;
    base::for_each_utf8(text, [&](char32_t c) {
        if (found) return;
        const char32_t tested[1] = {c == U'\t' ? U' ' : c};
        if (!font.encode_text(std::u32string_view(tested, 1))) found = c;
    });
    return found;
}

std::string strip_white_space(std::string_view text) {
    std::string out;
    base::for_each_utf8(text, [&](char32_t c) {
        if (!base::is_white_space(c)) base::append_utf8(out, c);
    });
    return out;
}

std::vector<std::string> field_group_values(const std::vector<FormField>& fields, std::string_view name) {
    std::vector<std::string> values;
    for (const FormField& field : fields)
        if (is_name_or_below(field.name, name) && !field.value.empty()) values.push_back(field.value.front());
    return values;
}

IdSet widget_ids_on_page(const std::vector<FormField>& fields, std::size_t page) {
    IdSet ids;
    for (const FormField& field : fields)
        for (const FieldWidget& widget : field.widgets)
            if (widget.page == page) ids.insert(widget.id);
    return ids;
}

IdSet field_widget_ids(const FormField& field) {
    IdSet ids;
    for (const FieldWidget& widget : field.widgets) ids.insert(widget.id);
    return ids;
}

std::unordered_set<std::size_t> field_widget_pages(const FormField& field) {
    std::unordered_set<std::size_t> pages;
    for (const FieldWidget& widget : field.widgets)
        if (widget.page) pages.insert(*widget.page);
    return pages;
}

cos::Array without_removed_refs(const cos::Array& array, const IdSet& removed) {
    cos::Array out;
    out.reserve(array.size());
    for (const cos::Object& item : array) {
        const auto id = item.as_reference();
        if (!id || !removed.contains(*id)) out.push_back(item);
    }
    return out;
}

cos::Array remap_annotation_refs(const cos::Array& annots, const IdSet& ids, const std::vector<cos::ObjectId>& order) {
    cos::Array out;
    out.reserve(annots.size());
    std::size_t next = 0;
    for (const cos::Object& item : annots) {
        const auto id = item.as_reference();
        if (id && ids.contains(*id) && next < order.size()) out.push_back(cos::Object::reference(order[next++]));
        else out.push_back(item);
    }
    return out;
}

cos::Array resolved_items(const cos::Document& document, const cos::Array& array) {
    cos::Array out;
    out.reserve(array.size());
    for (const cos::Object& item : array) out.push_back(*document.resolve(item));
    return out;
}

std::optional<cos::Object> page_annots(const cos::Dictionary& page) {
    const cos::Object* annots = page.get("Annots");
    if (!annots) return std::nullopt;
    return *annots;
}

std::optional<PageOrderKey> field_page_order_key(const FormField& field, std::size_t page) {
    std::optional<std::size_t> smallest;
    for (const FieldWidget& widget : field.widgets) {
        if (widget.page != page) continue;
        const std::size_t position = widget.tab_order.value_or(std::numeric_limits<std::size_t>::max());
        smallest = smallest ? std::min(*smallest, position) : position;
    }
    if (!smallest) return std::nullopt;
    return PageOrderKey{*smallest, field.name};
}

std::vector<FieldOption> options_from_texts(const std::vector<std::string>& texts) {
    std::vector<FieldOption> options;
    options.reserve(texts.size());
    for (const std::string& text : texts) options.push_back({text, text});
    return options;
}

cos::Array options_to_opt(const std::vector<FieldOption>& options) {
    cos::Array opt;
    opt.reserve(options.size());
    for (const FieldOption& option : options) {
        if (option.export_value == option.label) {
            opt.push_back(cos::Object::string(cos::encode_text_string(option.label)));
        } else {
            opt.push_back(cos::Object::array({cos::Object::string(cos::encode_text_string(option.export_value)),
                                              cos::Object::string(cos::encode_text_string(option.label))}));
        }
    }
    return opt;
}

std::vector<std::string> option_labels(const std::vector<FieldOption>& options, const std::vector<std::string>& values) {
    std::vector<std::string> labels;
    labels.reserve(values.size());
    for (const std::string& value : values) {
        const FieldOption* found = nullptr;
        for (const FieldOption& option : options)
            if (option.export_value == value) {
                found = &option;
                break;
            }
        labels.push_back(found ? found->label : value);
    }
    return labels;
}

}  // namespace zantorel::forms
