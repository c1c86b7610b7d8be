#include "zantorel/xfdf/readers.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "object_reading.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/xfdf/export.hpp"

namespace zantorel::xfdf {

namespace {

std::string full_name(std::string_view prefix, std::string_view partial) {
    if (prefix.empty()) return std::string(partial);
    return std::string(prefix) + "." + std::string(partial);
}

std::vector<std::string> fdf_values(const cos::Document& fdf, const cos::Object& value) {
    if (const cos::PdfString* s = value.as_string()) return {cos::decode_text_string(s->view())};
    if (const auto name = value.as_name()) return {forms::encode_name_escapes(*name)};
    std::vector<std::string> out;
    if (const cos::Array* items = value.as_array())
        for (const cos::Object& item : *items)
            if (const cos::ObjectRef element = fdf.resolve(item); const cos::PdfString* s = element->as_string())
                out.push_back(cos::decode_text_string(s->view()));
    return out;
}

// A field tree whose Kids name the same objects again (a loop, or one dictionary
// listed twice) is read once per object, so that it cannot multiply the work.
void fdf_level(const cos::Document& fdf, const cos::Array& entries, std::string_view prefix, std::size_t depth,
               std::unordered_set<std::uint32_t>& seen, std::vector<FieldRecord>& records) {
    if (depth > kMaxFdfFieldDepth) return;
    for (const cos::Object& entry : entries) {
        if (const auto id = entry.as_reference(); id && !seen.insert(id->number).second) continue;
        const cos::ObjectRef object = fdf.resolve(entry);
        const cos::Dictionary* dict = object->as_dictionary();
        if (!dict) continue;
        const cos::ObjectRef t = detail::resolved_entry(fdf, *dict, "T");
        const cos::PdfString* partial = t->as_string();
        if (!partial) continue;
        const std::string name = full_name(prefix, cos::decode_text_string(partial->view()));
        if (dict->contains_key("V"))
            records.push_back({name, fdf_values(fdf, *detail::resolved_entry(fdf, *dict, "V"))});
        const cos::ObjectRef kids = detail::resolved_entry(fdf, *dict, "Kids");
        if (const cos::Array* items = kids->as_array()) fdf_level(fdf, *items, name, depth + 1, seen, records);
    }
}

FormDataResult<void> xfdf_level(const XmlTree& tree, const XmlNode& element, std::string_view prefix,
                                std::size_t depth, std::vector<FieldRecord>& records) {
    if (depth > kMaxXfdfFieldDepth)
        return std::unexpected(
            FormDataError::read("XFDF fields nest more than " + std::to_string(kMaxXfdfFieldDepth) + " deep"));
    for (const XmlNode* child : tree.elements(element)) {
        if (child->local_name != "field") continue;
        const auto partial = attribute(*child, "name");
        if (!partial) continue;
        const std::string name = full_name(prefix, *partial);
        FieldRecord record{name, {}};
        bool has_value = false;
        for (const XmlNode* value : tree.elements(*child)) {
            if (value->local_name != "value") continue;
            has_value = true;
            record.values.emplace_back(tree.first_text(*value).value_or(""));
        }
        if (has_value) records.push_back(std::move(record));
        if (auto nested = xfdf_level(tree, *child, name, depth + 1, records); !nested) return nested;
    }
    return {};
}

bool has_pdf_header(std::string_view bytes) {
    if (bytes.starts_with("%PDF")) return true;
    return bytes.substr(0, 1023 + 5).find("%PDF-") != std::string_view::npos;
}

FormDataResult<cos::Document> opened(std::string_view bytes) {
    auto doc = cos::Document::open_without_password(base::SharedBytes::copy_of(bytes));
    if (!doc) return std::unexpected(FormDataError::read(doc.error().message()));
    return std::move(*doc);
}

FormDataResult<std::vector<FieldRecord>> fdf_file_records(std::string_view bytes) {
    auto fdf = opened(bytes);
    if (!fdf) return std::unexpected(fdf.error());
    auto dict = fdf_dictionary(*fdf);
    if (!dict) return std::unexpected(dict.error());
    std::vector<FieldRecord> records;
    const cos::ObjectRef fields = detail::resolved_entry(*fdf, *dict, "Fields");
    if (const cos::Array* entries = fields->as_array()) fdf_field_records(*fdf, *entries, records);
    return records;
}

FormDataResult<std::vector<FieldRecord>> pdf_file_records(std::string_view bytes) {
    auto doc = opened(bytes);
    if (!doc) return std::unexpected(doc.error());
    std::vector<FieldRecord> records;
    for (const forms::FormField& field : forms::read_form_fields(*doc)) {
        if (!exchanges_data(field.kind)) continue;
        std::vector<std::string> values = field.value;
        if (values.empty() && (field.kind == forms::FieldKind::CheckBox || field.kind == forms::FieldKind::Radio))
            values = {"Off"};
        records.push_back({field.name, std::move(values)});
    }
    return records;
}

FormDataResult<std::vector<FieldRecord>> xfdf_file_records(std::string_view bytes) {
    auto tree = read_form_data_xml(bytes);
    if (!tree) return std::unexpected(tree.error());
    if (tree->root().local_name != "xfdf") return std::unexpected(FormDataError::not_form_data());
    std::vector<FieldRecord> records;
    const XmlNode* fields = tree->first_element(tree->root(), "fields");
    if (!fields) return records;
    if (auto read = xfdf_field_records(*tree, *fields, records); !read) return std::unexpected(read.error());
    return records;
}

}  // namespace

FormDataResult<cos::Dictionary> fdf_dictionary(const cos::Document& fdf) {
    const auto catalog_id = fdf.catalog_id();
    if (!catalog_id) return std::unexpected(FormDataError::read("no /Root"));
    const cos::ObjectRef catalog = fdf.get_object(catalog_id->number);
    const cos::Dictionary* dict = catalog->as_dictionary();
    if (!dict || !dict->contains_key("FDF")) return std::unexpected(FormDataError::not_form_data());
    const cos::ObjectRef entry = detail::resolved_entry(fdf, *dict, "FDF");
    if (const cos::Dictionary* fdf_dict = entry->as_dictionary()) return *fdf_dict;
    return std::unexpected(FormDataError::not_form_data());
}

void fdf_field_records(const cos::Document& fdf, const cos::Array& entries, std::vector<FieldRecord>& records) {
    std::unordered_set<std::uint32_t> seen;
    fdf_level(fdf, entries, "", 0, seen, records);
}

FormDataResult<void> xfdf_field_records(const XmlTree& tree, const XmlNode& element,
                                        std::vector<FieldRecord>& records) {
    return xfdf_level(tree, element, "", 0, records);
}

FormDataResult<std::vector<FieldRecord>> data_file_records(std::string_view bytes) {
    if (bytes.starts_with("%FDF")) return fdf_file_records(bytes);
    if (has_pdf_header(bytes)) return pdf_file_records(bytes);
    return xfdf_file_records(bytes);
}

std::string merge_spreadsheet(const std::vector<std::vector<FieldRecord>>& files) {
    std::vector<std::string> columns;
    std::unordered_set<std::string> known;
    for (const auto& records : files)
        for (const FieldRecord& record : records)
            if (known.insert(record.name).second) columns.push_back(record.name);
    const auto line = [](const std::vector<std::string>& cells) {
        std::string out;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i) out += ',';
            out += merge_cell(cells[i]);
        }
        return out + '\n';
    };
    std::string out = line(columns);
    for (const auto& records : files) {
        std::unordered_map<std::string_view, const FieldRecord*> first;
        for (const FieldRecord& record : records) first.emplace(record.name, &record);
        std::vector<std::string> cells;
        for (const std::string& column : columns) {
            const auto found = first.find(column);
            cells.push_back(found == first.end() ? std::string() : joined_values(found->second->values));
        }
        out += line(cells);
    }
    return out;
}

}  // namespace zantorel::xfdf
