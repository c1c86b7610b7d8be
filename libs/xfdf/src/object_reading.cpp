#include "object_reading.hpp"

#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::xfdf::detail {

cos::ObjectRef resolved_entry(const cos::Document& doc, const cos::Dictionary& dict, std::string_view key) {
    const cos::Object* value = dict.get(key);
    return value ? doc.resolve(*value) : cos::make_ref(cos::Object());
}

std::optional<std::string> object_text(const cos::Object& object) {
    if (const cos::PdfString* s = object.as_string()) return cos::decode_text_string(s->view());
    if (const auto name = object.as_name()) return forms::encode_name_escapes(*name);
    return std::nullopt;
}

std::optional<std::string> text_of_key(const cos::Document& doc, const cos::Dictionary& dict, std::string_view key) {
    return object_text(*resolved_entry(doc, dict, key));
}

std::vector<double> number_array(const cos::Document& doc, const cos::Object* value) {
    std::vector<double> out;
    if (!value) return out;
    const cos::ObjectRef array = doc.resolve(*value);
    const cos::Array* items = array->as_array();
    if (!items) return out;
    for (const cos::Object& item : *items) {
        const cos::ObjectRef element = item.is_reference() ? doc.resolve(item) : nullptr;
        const cos::Object& number = element ? *element : item;
        if (number.kind() == cos::ObjectKind::Integer || number.kind() == cos::ObjectKind::Real)
            out.push_back(*number.as_f64());
    }
    return out;
}

std::vector<double> number_array(const cos::Document& doc, const cos::Dictionary& dict, std::string_view key) {
    return number_array(doc, dict.get(key));
}

void for_each_listed_annotation(const cos::Document& doc, const std::vector<content::PageRef>& pages,
                                const std::function<void(std::size_t page, const cos::Object& item)>& visit) {
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const cos::ObjectRef annots = resolved_entry(doc, pages[p].dict, "Annots");
        if (const cos::Array* items = annots->as_array())
            for (const cos::Object& item : *items) visit(p, item);
    }
}

std::string name_or_none(const cos::Object& object) {
    if (const auto name = object.as_name()) return base::utf8_lossy(*name);
    return "None";
}

}  // namespace zantorel::xfdf::detail
