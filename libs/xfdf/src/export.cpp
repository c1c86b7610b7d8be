#include "zantorel/xfdf/export.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "object_reading.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/writer.hpp"

namespace zantorel::xfdf {

namespace {

using detail::number_array;
using detail::resolved_entry;
using detail::text_of_key;

std::vector<std::string> exported_values(const forms::FormField& field) {
    if (field.value.empty() && (field.kind == forms::FieldKind::CheckBox || field.kind == forms::FieldKind::Radio))
        return {"Off"};
    return field.value;
}

void append(base::ByteVec& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// ---------------------------------------------------------------------------
// Flat formats

std::string flat_xml(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out(kXmlDeclaration);
    out += kFlatRoot;
    for (const auto& [name, value] : pairs) {
        const std::string element = flat_element_name(name);
        out += '<' + element;
        if (element != name) out += " xfdf:original=\"" + escape_xml_text(name) + '"';
        out += '>' + escape_xml_text(value) + "</" + element + ">\n";
    }
    out += "</fields>\n";
    return out;
}

template <class Cell>
std::string two_lines(const std::vector<std::pair<std::string, std::string>>& pairs, char separator, Cell cell) {
    std::string names;
    std::string values;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i) {
            names += separator;
            values += separator;
        }
        names += cell(pairs[i].first);
        values += cell(pairs[i].second);
    }
    return names + '\n' + values + '\n';
}

// ---------------------------------------------------------------------------
// XFDF fields

struct FieldNode {
    std::string name;
    std::vector<std::string> values;
    std::vector<std::unique_ptr<FieldNode>> children;
};

FieldNode field_tree(const std::vector<forms::FormField>& fields) {
    FieldNode root;
    for (const forms::FormField& field : fields) {
        if (!exchanges_data(field.kind)) continue;
        FieldNode* node = &root;
        for (const std::string_view part : base::split_at_any(field.name, ".")) {
            const auto found = std::find_if(node->children.begin(), node->children.end(),
                                            [&](const auto& child) { return child->name == part; });
            if (found != node->children.end()) {
                node = found->get();
                continue;
            }
            node->children.push_back(std::make_unique<FieldNode>(FieldNode{std::string(part), {}, {}}));
            node = node->children.back().get();
        }
        node->values = exported_values(field);
    }
    return root;
}

// Written from an explicit stack: field names with many points nest that deep.
void write_field_tree(const FieldNode& root, std::string& out) {
    struct Open {
        const FieldNode* node;
        std::size_t next_child;
    };
    std::vector<Open> stack;
    const auto enter = [&](const FieldNode& node) {
        out += "<field name=\"" + escape_xml_text(node.name) + "\">";
        for (const std::string& value : node.values) out += "<value>" + escape_xml_text(value) + "</value>";
        stack.push_back({&node, 0});
    };
    for (const auto& top : root.children) {
        enter(*top);
        while (!stack.empty()) {
            Open& open = stack.back();
            if (open.next_child < open.node->children.size()) {
                enter(*open.node->children[open.next_child++]);
                continue;
            }
            out += "</field>\n";
            stack.pop_back();
        }
    }
}

// ---------------------------------------------------------------------------
// XFDF annotations

std::optional<std::string> direct_text(const cos::Document& doc, const cos::Dictionary& dict, std::string_view key) {
    return text_of_key(doc, dict, key);
}

std::string joined_numbers(const std::vector<double>& numbers) {
    std::string out;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i) out += ',';
        out += format_xfdf_number(numbers[i]);
    }
    return out;
}

std::string path_points(const std::vector<double>& numbers) {
    std::string out;
    for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) {
        if (i) out += ';';
        out += format_xfdf_number(numbers[i]) + ',' + format_xfdf_number(numbers[i + 1]);
    }
    return out;
}

// The smaller and larger of a pair; a NaN gives the other number for both.
std::pair<double, double> ordered(double a, double b) {
    if (std::isnan(a)) return {b, b};
    if (std::isnan(b)) return {a, a};
    return {std::min(a, b), std::max(a, b)};
}

std::unordered_map<cos::ObjectId, std::string> reply_names(const cos::Document& doc,
                                                          const std::vector<content::PageRef>& pages) {
    std::unordered_map<cos::ObjectId, std::string> names;
    detail::for_each_listed_annotation(doc, pages, [&](std::size_t, const cos::Object& item) {
        const auto id = item.as_reference();
        if (!id) return;
        const cos::ObjectRef object = doc.get_object(id->number);
        const cos::Dictionary* dict = object->as_dictionary();
        if (!dict) return;
        if (auto name = text_of_key(doc, *dict, "NM")) names[*id] = std::move(*name);
    });
    return names;
}

void attribute(std::string& attrs, std::string_view name, std::string_view value) {
    attrs += ' ';
    attrs += name;
    attrs += "=\"";
    attrs += value;
    attrs += '"';
}

std::string annotation_attributes(const cos::Document& doc, const cos::Dictionary& dict, std::size_t page,
                                  const std::unordered_map<cos::ObjectId, std::string>& replies) {
    std::string attrs;
    attribute(attrs, "page", std::to_string(page));
    if (const std::vector<double> r = number_array(doc, dict, "Rect"); r.size() == 4) {
        const auto [x0, x1] = ordered(r[0], r[2]);
        const auto [y0, y1] = ordered(r[1], r[3]);
        attribute(attrs, "rect", joined_numbers({x0, y0, x1, y1}));
    }
    static constexpr std::pair<std::string_view, std::string_view> kTexts[] = {
        {"name", "NM"},    {"title", "T"},        {"subject", "Subj"},      {"date", "M"},   {"creationdate", "CreationDate"},
        {"replyType", "RT"}, {"state", "State"}, {"statemodel", "StateModel"}, {"icon", "Name"},
    };
    for (const auto& [name, key] : kTexts)
        if (const auto text = direct_text(doc, dict, key)) attribute(attrs, name, escape_xml_text(*text));
    if (const auto flags = resolved_entry(doc, dict, "F")->as_integer()) {
        std::string names;
        for (const FlagName& flag : ANNOTATION_FLAG_NAMES) {
            if (!(*flags & flag.bit)) continue;
            if (!names.empty()) names += ',';
            names += flag.name;
        }
        if (!names.empty()) attribute(attrs, "flags", names);
    }
    if (const auto color = xfdf_color(number_array(doc, dict, "C"))) attribute(attrs, "color", *color);
    if (const auto color = xfdf_color(number_array(doc, dict, "IC"))) attribute(attrs, "interior-color", *color);
    if (const cos::ObjectRef ca = resolved_entry(doc, dict, "CA");
        ca->kind() == cos::ObjectKind::Integer || ca->kind() == cos::ObjectKind::Real)
        attribute(attrs, "opacity", format_xfdf_number(*ca->as_f64()));
    const cos::ObjectRef border = resolved_entry(doc, dict, "BS");
    if (const cos::Dictionary* bs = border->as_dictionary()) {
        const cos::Object* w = bs->get("W");
        if (w && (w->kind() == cos::ObjectKind::Integer || w->kind() == cos::ObjectKind::Real))
            attribute(attrs, "width", format_xfdf_number(*w->as_f64()));
    }
    if (const std::vector<double> quads = number_array(doc, dict, "QuadPoints"); !quads.empty())
        attribute(attrs, "coords", joined_numbers(quads));
    if (const std::vector<double> l = number_array(doc, dict, "L"); l.size() == 4) {
        attribute(attrs, "start", joined_numbers({l[0], l[1]}));
        attribute(attrs, "end", joined_numbers({l[2], l[3]}));
    }
    const cos::ObjectRef le = resolved_entry(doc, dict, "LE");
    if (const cos::Array* ends = le->as_array(); ends && ends->size() == 2) {
        attribute(attrs, "head", escape_xml_text(detail::name_or_none((*ends)[0])));
        attribute(attrs, "tail", escape_xml_text(detail::name_or_none((*ends)[1])));
    }
    if (const std::vector<double> cl = number_array(doc, dict, "CL"); cl.size() == 4 || cl.size() == 6) {
        attribute(attrs, "callout", joined_numbers(cl));
        if (const std::vector<double> rd = number_array(doc, dict, "RD"); rd.size() == 4)
            attribute(attrs, "fringe", joined_numbers(rd));
        if (const cos::ObjectRef it = resolved_entry(doc, dict, "IT"); it->as_name())
            attribute(attrs, "intent", escape_xml_text(detail::name_or_none(*it)));
        if (le->as_name()) attribute(attrs, "head", escape_xml_text(detail::name_or_none(*le)));
    }
    if (const auto irt = dict.get_reference("IRT")) {
        const auto found = replies.find(*irt);
        if (found != replies.end()) attribute(attrs, "inreplyto", escape_xml_text(found->second));
    }
    return attrs;
}

void annotation_children(const cos::Document& doc, const cos::Dictionary& dict, std::size_t page, std::string& out) {
    if (const auto contents = direct_text(doc, dict, "Contents"))
        out += "<contents>" + escape_xml_text(*contents) + "</contents>";
    if (const auto da = direct_text(doc, dict, "DA"))
        out += "<defaultappearance>" + escape_xml_text(*da) + "</defaultappearance>";
    const cos::ObjectRef ink_list = resolved_entry(doc, dict, "InkList");
    if (const cos::Array* ink = ink_list->as_array(); ink && !ink->empty()) {
        out += "<inklist>";
        for (const cos::Object& path : *ink) out += "<gesture>" + path_points(number_array(doc, &path)) + "</gesture>";
        out += "</inklist>";
    }
    if (const std::string vertices = path_points(number_array(doc, dict, "Vertices")); !vertices.empty())
        out += "<vertices>" + vertices + "</vertices>";
    const cos::ObjectRef popup_object = resolved_entry(doc, dict, "Popup");
    if (const cos::Dictionary* popup = popup_object->as_dictionary()) {
        if (const std::vector<double> r = number_array(doc, *popup, "Rect"); r.size() == 4) {
            const cos::Object* open = popup->get("Open");
            const bool is_open = open && open->as_bool() == true;
            out += "<popup page=\"" + std::to_string(page) + "\" rect=\"" + joined_numbers(r) + "\" open=\"" +
                   (is_open ? "yes" : "no") + "\"/>";
        }
    }
}

// ---------------------------------------------------------------------------
// FDF annotations

struct ExportedAnnotation {
    cos::Dictionary dict;
    std::optional<cos::ObjectId> id;
    std::size_t page = 0;
};

std::vector<ExportedAnnotation> exported_annotations(const cos::Document& doc) {
    std::vector<ExportedAnnotation> out;
    detail::for_each_listed_annotation(doc, content::list_pages(doc), [&](std::size_t p, const cos::Object& item) {
        const cos::ObjectRef object = doc.resolve(item);
        const cos::Dictionary* dict = object->as_dictionary();
        if (!dict || object->as_stream()) return;
        const auto subtype = dict->get_name("Subtype");
        if (!subtype || !xfdf_element_of(*subtype)) return;
        out.push_back({*dict, item.as_reference(), p});
    });
    return out;
}

cos::Dictionary prepared_annotation(const cos::Document& doc, const ExportedAnnotation& annotation,
                                    const std::unordered_map<cos::ObjectId, std::uint32_t>& numbers) {
    cos::Dictionary dict = annotation.dict;
    std::optional<std::uint32_t> reply_to;
    if (const auto irt = dict.get_reference("IRT"))
        if (const auto found = numbers.find(*irt); found != numbers.end()) reply_to = found->second;
    for (const std::string_view key : {"P", "AP", "Popup", "IRT", "Parent", "FS", "Sound"}) dict.remove(key);
    cos::Dictionary copied;
    for (const auto& [key, value] : dict) {
        const cos::ObjectRef object = doc.resolve(value);
        if (object->as_stream()) continue;
        copied.append_unchecked(key, *object);
    }
    if (reply_to) copied.set("IRT", cos::Object::reference(*reply_to, 0));
    copied.set("Page", cos::Object::from_i64(static_cast<std::int64_t>(annotation.page)));
    return copied;
}

std::string fdf_field_value(const forms::FormField& field) {
    const std::vector<std::string> values = exported_values(field);
    if (field.kind == forms::FieldKind::CheckBox || field.kind == forms::FieldKind::Radio) {
        base::ByteVec out;
        cos::write_name(forms::decode_name_escapes(values.empty() ? "Off" : values.front()), out);
        return base::to_string(out);
    }
    if (field.kind == forms::FieldKind::List && values.size() > 1) {
        cos::Array strings;
        for (const std::string& value : values) strings.push_back(cos::Object::string(cos::encode_text_string(value)));
        return cos::serialize_object_text(cos::Object::array(std::move(strings)));
    }
    return text_string_literal(values.empty() ? std::string() : values.front());
}

std::string ten_digits(std::size_t offset) {
    std::string digits = std::to_string(offset);
    return std::string(digits.size() < 10 ? 10 - digits.size() : 0, '0') + digits;
}

}  // namespace

bool exchanges_data(forms::FieldKind kind) {
    return kind != forms::FieldKind::PushButton && kind != forms::FieldKind::Signature;
}

std::vector<std::pair<std::string, std::string>> flat_field_pairs(const std::vector<forms::FormField>& fields) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const forms::FormField& field : fields)
        if (exchanges_data(field.kind)) pairs.emplace_back(field.name, joined_values(exported_values(field)));
    return pairs;
}

std::string export_fields_xml(const cos::Document& doc, FormDataFormat format) {
    const auto pairs = flat_field_pairs(forms::read_form_fields(doc));
    switch (format) {
        case FormDataFormat::Xml:
        case FormDataFormat::Xdp: return flat_xml(pairs);
        case FormDataFormat::Csv: return two_lines(pairs, ',', csv_cell);
        default: return two_lines(pairs, '\t', tab_cell);
    }
}

void write_xfdf_annotations(const cos::Document& doc, std::string& out) {
    const std::vector<content::PageRef> pages = content::list_pages(doc);
    const auto replies = reply_names(doc, pages);
    detail::for_each_listed_annotation(doc, pages, [&](std::size_t p, const cos::Object& item) {
        const cos::ObjectRef object = doc.resolve(item);
        const cos::Dictionary* dict = object->as_dictionary();
        if (!dict) return;
        const auto subtype = dict->get_name("Subtype");
        const auto element = subtype ? xfdf_element_of(*subtype) : std::nullopt;
        if (!element) return;
        out += '<';
        out += *element;
        out += annotation_attributes(doc, *dict, p, replies);
        out += '>';
        annotation_children(doc, *dict, p, out);
        out += "</";
        out += *element;
        out += ">\n";
    });
}

std::string export_xfdf(const cos::Document& doc, ExportSwitches switches, std::string_view file_name) {
    std::string out(kXmlDeclaration);
    out += kXfdfRoot;
    if (switches.comments) {
        out += "<annots>\n";
        write_xfdf_annotations(doc, out);
        out += "</annots>\n";
    }
    if (switches.fields) {
        out += "<fields>\n";
        write_field_tree(field_tree(forms::read_form_fields(doc)), out);
        out += "</fields>\n";
    }
    out += "<f href=\"" + escape_xml_text(file_name) + "\"/>\n";
    out += "</xfdf>\n";
    return out;
}

base::ByteVec export_fdf(const cos::Document& doc, ExportSwitches switches, std::string_view file_name) {
    std::string catalog = "<< /FDF << ";
    if (switches.fields) {
        catalog += "/Fields [";
        for (const forms::FormField& field : forms::read_form_fields(doc)) {
            if (!exchanges_data(field.kind)) continue;
            catalog += "<< /T " + text_string_literal(field.name) + " /V " + fdf_field_value(field) + " >> ";
        }
        catalog += "] ";
    }
    std::vector<cos::Dictionary> prepared;
    if (switches.comments) {
        const std::vector<ExportedAnnotation> annotations = exported_annotations(doc);
        std::unordered_map<cos::ObjectId, std::uint32_t> numbers;
        for (std::size_t i = 0; i < annotations.size(); ++i)
            if (annotations[i].id) numbers[*annotations[i].id] = static_cast<std::uint32_t>(i + 2);
        catalog += "/Annots [";
        for (std::size_t i = 0; i < annotations.size(); ++i) {
            prepared.push_back(prepared_annotation(doc, annotations[i], numbers));
            catalog += std::to_string(i + 2) + " 0 R ";
        }
        catalog += "] ";
    }
    catalog += "/F " + text_string_literal(file_name) + " >> >>";

    base::ByteVec out;
    append(out, kFdfHeader);
    std::vector<std::size_t> offsets{out.size()};
    append(out, "1 0 obj\n" + catalog + "\nendobj\n");
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        offsets.push_back(out.size());
        append(out, std::to_string(i + 2) + " 0 obj\n");
        cos::write_dictionary(prepared[i], out);
        append(out, "\nendobj\n");
    }
    const std::size_t xref = out.size();
    append(out, "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n");
    for (const std::size_t offset : offsets) append(out, ten_digits(offset) + " 00000 n \n");
    append(out, "trailer\n<< /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    return out;
}

base::ByteVec export_form_data(const cos::Document& doc, FormDataFormat format, ExportSwitches switches,
                               std::string_view file_name) {
    std::string text;
    switch (format) {
        case FormDataFormat::Fdf: return export_fdf(doc, switches, file_name);
        case FormDataFormat::Xfdf: text = export_xfdf(doc, switches, file_name); break;
        default: text = export_fields_xml(doc, format); break;
    }
    return base::ByteVec(text.begin(), text.end());
}

}  // namespace zantorel::xfdf
