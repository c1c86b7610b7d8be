#include "zantorel/xfdf/import.hpp"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "object_reading.hpp"
#include "zantorel/annot/redraw.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/forms/values.hpp"
#include "zantorel/xfdf/readers.hpp"

namespace zantorel::xfdf {

namespace {

using cos::Object;

void count_one(std::uint64_t& count) {
    if (count < UINT64_MAX) ++count;
}

// ---------------------------------------------------------------------------
// Field values

std::optional<forms::FieldValue> typed_value(const forms::FormField& field, const FieldRecord& record) {
    const std::string first = record.values.empty() ? std::string() : record.values.front();
    switch (field.kind) {
        case forms::FieldKind::Text: return forms::FieldValue(forms::FieldValue::Text{first});
        case forms::FieldKind::CheckBox:
            return forms::FieldValue(forms::FieldValue::Check{!first.empty() && first != "Off"});
        case forms::FieldKind::Radio:
            return forms::FieldValue(forms::FieldValue::Radio{
                first.empty() || first == "Off" ? std::nullopt : std::optional<std::string>(first)});
        case forms::FieldKind::PushButton:
        case forms::FieldKind::Signature: return std::nullopt;
        case forms::FieldKind::List:
            if (field.has_flag(forms::FieldFlag::MultiSelect) && record.values.size() == 1 &&
                std::none_of(field.options.begin(), field.options.end(),
                             [&](const forms::FieldOption& o) { return o.export_value == first; })) {
                std::vector<std::string> parts;
                std::size_t start = 0;
                for (std::size_t at; (at = first.find(", ", start)) != std::string::npos; start = at + 2)
                    parts.push_back(first.substr(start, at - start));
                parts.push_back(first.substr(start));
                return forms::FieldValue(forms::FieldValue::Choice{std::move(parts)});
            }
            [[fallthrough]];
        case forms::FieldKind::Combo: return forms::FieldValue(forms::FieldValue::Choice{record.values});
    }
    return std::nullopt;
}

// Stores the field's own Ff; what fails is left as it is.
void store_field_flags(cos::Document& doc, cos::ObjectId id, std::uint32_t flags) {
    (void)doc.edit_in_place(id, [&](cos::Dictionary& dict) {
        dict.set("Ff", Object::from_i64(static_cast<std::int64_t>(flags)));
    });
}

// ---------------------------------------------------------------------------
// Numbers and colours of XFDF

bool is_decimal_number(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == s.size();
}

std::optional<double> one_number(std::string_view s) {
    if (!is_decimal_number(s)) return std::nullopt;
    if (s.front() == '+') s.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error == std::errc::invalid_argument || end != s.data() + s.size()) return std::nullopt;
    return value;
}

Object reals(const std::vector<double>& numbers) {
    cos::Array array;
    for (const double n : numbers) array.push_back(Object::real(n));
    return Object::array(std::move(array));
}

Object text_string(std::string_view text) { return Object::string(cos::encode_text_string(text)); }

// An unsigned decimal: an optional "+", then digits only.
std::optional<std::size_t> page_index(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string element_text(const XmlTree& tree, const XmlNode& element) {
    return std::string(tree.first_text(element).value_or(""));
}

// ---------------------------------------------------------------------------
// Names of the document's annotations, for replies whose parent is not in the file:
// one walk of the pages, the first annotation of each name.

class NameIndex {
public:
    explicit NameIndex(const cos::Document& doc) : doc_(doc) {}
    std::optional<cos::ObjectId> find(std::string_view name) {
        if (!built_) build();
        const auto found = ids_.find(std::string(name));
        if (found == ids_.end()) return std::nullopt;
        return found->second;
    }

private:
    void build() {
        built_ = true;
        detail::for_each_listed_annotation(doc_, content::list_pages(doc_), [&](std::size_t, const Object& item) {
            const auto id = item.as_reference();
            if (!id) return;
            const cos::ObjectRef object = doc_.get_object(id->number);
            const cos::Dictionary* dict = object->as_dictionary();
            if (!dict) return;
            if (auto name = detail::text_of_key(doc_, *dict, "NM")) ids_.emplace(std::move(*name), *id);
        });
    }
    const cos::Document& doc_;
    bool built_ = false;
    std::unordered_map<std::string, cos::ObjectId> ids_;
};

// ---------------------------------------------------------------------------
// Small updates of one object

cos::CosResult<void> set_entry(cos::Document& doc, cos::ObjectId id, std::string key, Object value) {
    return doc.edit_in_place(id, [&](cos::Dictionary& dict) { dict.set(std::move(key), std::move(value)); });
}

// ---------------------------------------------------------------------------
// Copies of FDF objects

struct InlineBudget {
    std::size_t left = kMaxInlinedValues;
};

Object inlined(const cos::Document& fdf, const Object& object, std::size_t depth, InlineBudget& budget) {
    if (depth > 16 || budget.left == 0) return Object();
    --budget.left;
    switch (object.kind()) {
        case cos::ObjectKind::Array: {
            cos::Array out;
            for (const Object& item : *object.as_array()) out.push_back(inlined(fdf, item, depth + 1, budget));
            return Object::array(std::move(out));
        }
        case cos::ObjectKind::Dictionary: {
            cos::Dictionary out;
            for (const auto& [key, value] : *object.as_dictionary())
                out.append_unchecked(key, inlined(fdf, value, depth + 1, budget));
            return Object::from_dictionary(std::move(out));
        }
        case cos::ObjectKind::Stream: return Object();
        case cos::ObjectKind::Reference:
            return inlined(fdf, *fdf.get_object(object.as_reference()->number), depth + 1, budget);
        default: return object;
    }
}

// ---------------------------------------------------------------------------
// Placing annotations on their pages

constexpr std::int64_t kHidingFlags = 1 | 2 | 32;
constexpr std::int64_t kLockedFlag = 128;

// The pages an import places annotations on: each page's Annots is read once, kept
// here with the names and pop-up parents of its annotations, and written back once,
// so that a page with many comments is not read again for each of them.
class Placements {
public:
    explicit Placements(cos::Document& doc) : doc_(doc) {}

    // Stores the annotation, replacing the unlocked ones of the page with its name
    // (redaction marks are spared), and lists it last on the page.
    cos::CosResult<cos::ObjectId> place(cos::ObjectId page, cos::Dictionary annotation) {
        if (annotation.get_name("Subtype") == "Redact") {
            const std::int64_t flags = annotation.get_integer("F").value_or(0);
            if (flags & kHidingFlags) annotation.set("F", Object::from_i64(flags & ~kHidingFlags));
        }
        std::optional<std::string> name;
        if (const cos::Object* nm = annotation.get("NM"))
            if (const cos::PdfString* s = nm->as_string()) name = cos::decode_text_string(s->view());
        PageList& list = page_list(page);
        std::vector<cos::ObjectId> replaced;
        bool clashing = false;
        if (name) {
            if (const auto found = list.by_name.find(*name); found != list.by_name.end()) {
                for (const std::size_t at : found->second) {
                    Entry& entry = list.entries[at];
                    if (entry.removed) continue;
                    if (entry.guarded) {
                        clashing = true;
                        continue;
                    }
                    entry.removed = true;
                    replaced.push_back(*entry.id);
                }
            }
        }
        if (clashing) annotation.remove("NM");
        for (const cos::ObjectId& id : replaced)
            if (const auto found = list.popups.find(id); found != list.popups.end())
                for (const std::size_t at : found->second) list.entries[at].removed = true;
        cos::ObjectId stored;
        if (!replaced.empty()) {
            stored = replaced.front();
            doc_.set_object(stored.number, stored.generation, Object::from_dictionary(std::move(annotation)));
        } else {
            const auto added = doc_.add_dictionary(std::move(annotation));
            if (!added) return std::unexpected(cos::CosError::read_only());
            stored = *added;
        }
        (void)annot::regenerate_appearance(doc_, stored);
        if (!list.is_dictionary) return std::unexpected(cos::CosError::not_dictionary(page));
        add_entry(list, Object::reference(stored));
        return stored;
    }

    // A new pop-up listed last on the page of its parent.
    void append(cos::ObjectId page, cos::ObjectId popup) { add_entry(page_list(page), Object::reference(popup)); }

    // Each changed page's Annots as a direct array of what stays listed.
    cos::CosResult<void> write_pages() {
        for (const cos::ObjectId& page : order_) {
            PageList& list = pages_.at(page);
            cos::Array items;
            for (Entry& entry : list.entries)
                if (!entry.removed) items.push_back(entry.item);
            if (auto set = set_entry(doc_, page, "Annots", Object::array(std::move(items))); !set) return set;
        }
        order_.clear();
        pages_.clear();
        return {};
    }

private:
    struct Entry {
        Object item;
        std::optional<cos::ObjectId> id;
        bool guarded = false;  // locked, or a redaction mark
        bool removed = false;
    };
    struct PageList {
        bool is_dictionary = false;
        std::vector<Entry> entries;
        std::unordered_map<std::string, std::vector<std::size_t>> by_name;
        std::unordered_map<cos::ObjectId, std::vector<std::size_t>> popups;  // by parent
    };

    PageList& page_list(cos::ObjectId page) {
        const auto found = pages_.find(page);
        if (found != pages_.end()) return found->second;
        PageList& list = pages_[page];
        order_.push_back(page);
        const cos::ObjectRef page_object = doc_.get_object(page.number);
        const cos::Dictionary* dict = page_object->as_dictionary();
        list.is_dictionary = dict != nullptr;
        if (const cos::Object* annots = dict ? dict->get("Annots") : nullptr)
            if (const cos::ObjectRef items = doc_.resolve(*annots); const cos::Array* array = items->as_array())
                for (const Object& item : *array) add_entry(list, item);
        return list;
    }

    void add_entry(PageList& list, Object item) {
        Entry entry{std::move(item), std::nullopt, false, false};
        entry.id = entry.item.as_reference();
        const std::size_t at = list.entries.size();
        if (entry.id) {
            const cos::ObjectRef object = doc_.get_object(entry.id->number);
            if (const cos::Dictionary* dict = object->as_dictionary()) {
                entry.guarded = (dict->get_integer("F").value_or(0) & kLockedFlag) || dict->get_name("Subtype") == "Redact";
                const cos::ObjectRef nm = detail::resolved_entry(doc_, *dict, "NM");
                if (const cos::PdfString* s = nm->as_string()) list.by_name[cos::decode_text_string(s->view())].push_back(at);
                if (dict->get_name("Subtype") == "Popup")
                    if (const auto parent = dict->get_reference("Parent")) list.popups[*parent].push_back(at);
            }
        }
        list.entries.push_back(std::move(entry));
    }

    cos::Document& doc_;
    std::unordered_map<cos::ObjectId, PageList> pages_;
    std::vector<cos::ObjectId> order_;
};

// ---------------------------------------------------------------------------
// The FDF and XFDF paths

struct PendingReply {
    std::optional<cos::ObjectId> parent_in_file;
    std::optional<std::string> parent_name;
};

FormDataResult<ImportSummary> import_fdf(cos::Document& doc, std::string_view bytes) {
    auto opened = cos::Document::open_without_password(base::SharedBytes::copy_of(bytes));
    if (!opened) return std::unexpected(FormDataError::read(opened.error().message()));
    const cos::Document& fdf = *opened;
    auto dict = fdf_dictionary(fdf);
    if (!dict) return std::unexpected(dict.error());
    std::vector<FieldRecord> records;
    const cos::ObjectRef fields = detail::resolved_entry(fdf, *dict, "Fields");
    if (const cos::Array* entries = fields->as_array()) fdf_field_records(fdf, *entries, records);
    const std::vector<content::PageRef> pages = content::list_pages(doc);
    ImportSummary summary;
    std::unordered_map<cos::ObjectId, cos::ObjectId> imported_ids;
    std::unordered_map<cos::ObjectId, PendingReply> pending;
    Placements placements(doc);
    const cos::ObjectRef annots = detail::resolved_entry(fdf, *dict, "Annots");
    if (const cos::Array* items = annots->as_array()) {
        for (const Object& item : *items) {
            const cos::ObjectRef object = fdf.resolve(item);
            const cos::Dictionary* found = object->as_dictionary();
            if (!found) continue;
            cos::Dictionary copy = *found;
            const std::optional<Object> irt = copy.remove("IRT");
            Object annotation = inline_references(fdf, Object::from_dictionary(std::move(copy)));
            cos::Dictionary* annotation_dict = annotation.as_dictionary_mut();
            if (!annotation_dict) continue;
            const cos::Object* page_entry = annotation_dict->get("Page");
            const auto page = page_entry ? page_entry->as_integer() : std::nullopt;
            if (!page || *page < 0 || static_cast<std::uint64_t>(*page) >= pages.size()) continue;
            const auto subtype = annotation_dict->get_name("Subtype");
            if (!subtype || !xfdf_element_of(*subtype)) continue;
            const cos::ObjectId page_id = pages[static_cast<std::size_t>(*page)].id;
            annotation_dict->remove("Page");
            annotation_dict->set("P", Object::reference(page_id));
            auto placed = placements.place(page_id, std::move(*annotation_dict));
            if (!placed) return std::unexpected(FormDataError::from_cos(placed.error()));
            if (irt) {
                PendingReply reply;
                const cos::ObjectRef parent = fdf.resolve(*irt);
                if (const cos::Dictionary* parent_dict = parent->as_dictionary())
                    reply.parent_name = detail::text_of_key(fdf, *parent_dict, "NM");
                reply.parent_in_file = irt->as_reference();
                pending[*placed] = std::move(reply);
            }
            if (const auto id = item.as_reference()) imported_ids[*id] = *placed;
            count_one(summary.annotations);
        }
    }
    if (auto written = placements.write_pages(); !written)
        return std::unexpected(FormDataError::from_cos(written.error()));
    NameIndex names(doc);
    for (const auto& [reply, link] : pending) {
        std::optional<cos::ObjectId> parent;
        if (link.parent_in_file)
            if (const auto found = imported_ids.find(*link.parent_in_file); found != imported_ids.end())
                parent = found->second;
        if (!parent && link.parent_name) parent = names.find(*link.parent_name);
        if (!parent || *parent == reply) continue;
        if (auto set = set_entry(doc, reply, "IRT", Object::reference(*parent)); !set)
            return std::unexpected(FormDataError::from_cos(set.error()));
    }
    apply_field_values(doc, records, summary);
    return summary;
}

FormDataResult<ImportSummary> import_xfdf(cos::Document& doc, const XmlTree& tree) {
    const std::vector<content::PageRef> pages = content::list_pages(doc);
    ImportSummary summary;
    std::unordered_map<std::string, cos::ObjectId> names_to_ids;
    std::unordered_map<cos::ObjectId, std::string> pending;
    Placements placements(doc);
    if (const XmlNode* annots = tree.first_element(tree.root(), "annots")) {
        for (const XmlNode* element : tree.elements(*annots)) {
            const auto subtype = pdf_subtype_of(element->local_name);
            if (!subtype) continue;
            const auto page_text = attribute(*element, "page");
            const auto page = page_text ? page_index(*page_text) : std::nullopt;
            if (!page || *page >= pages.size()) continue;
            const cos::ObjectId page_id = pages[*page].id;
            auto dict = annotation_from_xfdf(tree, *element, *subtype, page_id);
            if (!dict) continue;
            auto placed = placements.place(page_id, std::move(*dict));
            if (!placed) return std::unexpected(FormDataError::from_cos(placed.error()));
            pending.erase(*placed);
            if (const auto name = attribute(*element, "name")) names_to_ids[std::string(*name)] = *placed;
            if (const auto reply = attribute(*element, "inreplyto")) pending[*placed] = std::string(*reply);
            if (const XmlNode* popup = tree.first_element(*element, "popup")) {
                const auto rect_text = attribute(*popup, "rect");
                const std::vector<double> rect = rect_text ? parse_number_list(*rect_text) : std::vector<double>{};
                if (rect.size() == 4) {
                    cos::Dictionary pop;
                    pop.set("Type", Object::name("Annot"));
                    pop.set("Subtype", Object::name("Popup"));
                    pop.set("Rect", reals(rect));
                    pop.set("Parent", Object::reference(*placed));
                    pop.set("Open", Object::boolean(attribute(*popup, "open") == "yes"));
                    const auto pop_id = doc.add_dictionary(std::move(pop));
                    if (!pop_id) return std::unexpected(FormDataError::from_cos(cos::CosError::read_only()));
                    if (auto set = set_entry(doc, *placed, "Popup", Object::reference(*pop_id)); !set)
                        return std::unexpected(FormDataError::from_cos(set.error()));
                    placements.append(page_id, *pop_id);
                }
            }
            count_one(summary.annotations);
        }
    }
    if (auto written = placements.write_pages(); !written)
        return std::unexpected(FormDataError::from_cos(written.error()));
    NameIndex names(doc);
    for (const auto& [reply, name] : pending) {
        std::optional<cos::ObjectId> parent;
        if (const auto found = names_to_ids.find(name); found != names_to_ids.end()) parent = found->second;
        else parent = names.find(name);
        if (!parent) continue;
        if (auto set = set_entry(doc, reply, "IRT", Object::reference(*parent)); !set)
            return std::unexpected(FormDataError::from_cos(set.error()));
    }
    if (const XmlNode* fields = tree.first_element(tree.root(), "fields")) {
        std::vector<FieldRecord> records;
        if (auto read = xfdf_field_records(tree, *fields, records); !read) return std::unexpected(read.error());
        apply_field_values(doc, records, summary);
    }
    return summary;
}

// ---------------------------------------------------------------------------
// CSV

struct CsvRow {
    std::vector<std::string> cells;
    bool quoted = false;
};

std::vector<CsvRow> csv_rows(std::string_view text) {
    std::vector<CsvRow> rows(1);
    rows.back().cells.emplace_back();
    bool quoting = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        CsvRow& row = rows.back();
        if (quoting) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    row.cells.back() += '"';
                    ++i;
                } else {
                    quoting = false;
                }
            } else {
                row.cells.back() += c;
            }
            continue;
        }
        if (c == '"') {
            quoting = true;
            row.quoted = true;
        } else if (c == ',') {
            row.cells.emplace_back();
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (c == '\r') ++i;
            rows.emplace_back();
            rows.back().cells.emplace_back();
        } else {
            row.cells.back() += c;
        }
    }
    return rows;
}

std::vector<FieldRecord> paired(const std::vector<std::string>& names, const std::vector<std::string>& values) {
    std::vector<FieldRecord> records;
    for (std::size_t i = 0; i < std::min(names.size(), values.size()); ++i) records.push_back({names[i], {values[i]}});
    return records;
}

FormDataResult<std::vector<FieldRecord>> csv_records(std::string_view text) {
    std::vector<CsvRow> rows = csv_rows(text);
    std::erase_if(rows, [](const CsvRow& r) { return !r.quoted && r.cells.size() == 1 && r.cells[0].empty(); });
    if (rows.size() < 2) return std::unexpected(FormDataError::not_form_data());
    if (rows[0].cells.size() == 1 && rows[1].cells.size() > 1) return tab_separated_records(text);
    return paired(rows[0].cells, rows[1].cells);
}

std::string_view first_line(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (line.size() < text.size() && line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

}  // namespace

// ---------------------------------------------------------------------------

// One reading of the form serves every record: each setting brings it up to date in
// place, so a large form is neither read again nor copied for every field.
void apply_field_values(cos::Document& doc, const std::vector<FieldRecord>& records, ImportSummary& summary) {
    std::vector<forms::FormField> fields = forms::read_form_fields(doc);
    // The names are kept apart: a setting reads the fields it changed again.
    std::vector<std::string> names;
    names.reserve(fields.size());
    for (const forms::FormField& f : fields) names.push_back(f.name);
    std::unordered_map<std::string_view, std::size_t> first_of;
    for (std::size_t i = 0; i < names.size(); ++i) first_of.emplace(names[i], i);
    for (const FieldRecord& record : records) {
        const auto found = first_of.find(record.name);
        if (found == first_of.end()) continue;
        const std::size_t at = found->second;
        const std::optional<forms::FieldValue> value = typed_value(fields[at], record);
        if (!value) continue;
        const std::uint32_t flags = fields[at].flags;
        const cos::ObjectId id = fields[at].id;
        const bool read_only = fields[at].is_read_only();
        if (read_only) {
            store_field_flags(doc, id, flags & ~forms::FieldFlag::ReadOnly);
            fields[at].flags = flags & ~forms::FieldFlag::ReadOnly;
        }
        const auto set = forms::set_field_value_in_place(doc, fields, names[at], *value, forms::text_for_appearance());
        if (read_only) {
            store_field_flags(doc, id, flags);
            fields[at].flags = flags;
        }
        if (set) count_one(summary.fields);
        else summary.failed.push_back(record.name);
    }
}

std::vector<double> parse_number_list(std::string_view text) {
    std::vector<double> out;
    for (const std::string_view piece : base::split_at_any(text, ",; "))
        if (const auto n = one_number(base::trim_white_space(piece))) out.push_back(*n);
    return out;
}

std::optional<std::array<double, 3>> parse_hex_color(std::string_view text) {
    text = base::trim_white_space(text);
    while (text.starts_with('#')) text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    std::array<double, 3> rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = base::hex_digit_value(text[2 * i]);
        const int low = base::hex_digit_value(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        rgb[i] = (high * 16 + low) / 255.0;
    }
    return rgb;
}

std::optional<cos::Dictionary> annotation_from_xfdf(const XmlTree& tree, const XmlNode& element,
                                                    std::string_view subtype, cos::ObjectId page) {
    cos::Dictionary dict;
    dict.set("Type", Object::name("Annot"));
    dict.set("Subtype", Object::name(subtype));
    dict.set("P", Object::reference(page));
    const auto rect_text = attribute(element, "rect");
    if (!rect_text) return std::nullopt;
    const std::vector<double> rect = parse_number_list(*rect_text);
    if (rect.size() != 4) return std::nullopt;
    dict.set("Rect", reals(rect));
    static constexpr std::pair<std::string_view, std::string_view> kTexts[] = {
        {"name", "NM"}, {"title", "T"}, {"subject", "Subj"}, {"date", "M"}, {"creationdate", "CreationDate"},
        {"state", "State"}, {"statemodel", "StateModel"},
    };
    for (const auto& [name, key] : kTexts)
        if (const auto value = attribute(element, name)) dict.set(std::string(key), text_string(*value));
    if (const auto reply = attribute(element, "replyType"))
        dict.set("RT", Object::name(base::ascii_lower(*reply) == "group" ? "Group" : "R"));
    if (const auto icon = attribute(element, "icon")) dict.set("Name", Object::name(*icon));
    std::int64_t flags = 0;
    for (const std::string_view piece : base::split_at_any(attribute(element, "flags").value_or("print"), ",")) {
        const std::string name = base::ascii_lower(base::trim_white_space(piece));
        for (const FlagName& flag : ANNOTATION_FLAG_NAMES)
            if (flag.name == name) flags |= flag.bit;
    }
    dict.set("F", Object::from_i64(flags));
    for (const auto& [name, key] : {std::pair{"color", "C"}, std::pair{"interior-color", "IC"}})
        if (const auto value = attribute(element, name))
            if (const auto rgb = parse_hex_color(*value)) dict.set(key, reals({(*rgb)[0], (*rgb)[1], (*rgb)[2]}));
    if (const auto value = attribute(element, "opacity"))
        if (const auto n = one_number(*value)) dict.set("CA", Object::real(std::clamp(*n, 0.0, 1.0)));
    if (const auto value = attribute(element, "width")) {
        if (const auto n = one_number(*value)) {
            cos::Dictionary border;
            border.set("W", Object::real(std::max(*n, 0.0)));
            border.set("S", Object::name("S"));
            dict.set("BS", Object::from_dictionary(std::move(border)));
        }
    }
    if (const auto value = attribute(element, "coords")) dict.set("QuadPoints", reals(parse_number_list(*value)));
    const auto start = attribute(element, "start");
    const auto end = attribute(element, "end");
    if (start && end) {
        std::vector<double> from = parse_number_list(*start);
        const std::vector<double> to = parse_number_list(*end);
        if (from.size() == 2 && to.size() == 2) {
            from.insert(from.end(), to.begin(), to.end());
            dict.set("L", reals(from));
        }
    }
    const auto head = attribute(element, "head");
    const auto tail = attribute(element, "tail");
    if (head || tail)
        dict.set("LE", Object::array({Object::name(head.value_or("None")), Object::name(tail.value_or("None"))}));
    if (const auto callout = attribute(element, "callout")) {
        const std::vector<double> cl = parse_number_list(*callout);
        if (cl.size() == 4 || cl.size() == 6) {
            dict.set("CL", reals(cl));
            if (const auto fringe = attribute(element, "fringe"))
                if (const std::vector<double> rd = parse_number_list(*fringe); rd.size() == 4) dict.set("RD", reals(rd));
            dict.set("IT", Object::name(attribute(element, "intent").value_or("FreeTextCallout")));
            if (head) dict.set("LE", Object::name(*head));
            else dict.remove("LE");
        }
    }
    for (const XmlNode* child : tree.elements(element)) {
        if (child->local_name == "contents") {
            std::string text = element_text(tree, *child);
            std::string out;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
                out += text[i] == '\n' ? '\r' : text[i];
            }
            dict.set("Contents", text_string(out));
        } else if (child->local_name == "inklist") {
            cos::Array paths;
            for (const XmlNode* gesture : tree.elements(*child)) {
                if (gesture->local_name != "gesture") continue;
                std::vector<double> numbers;
                const std::string text = element_text(tree, *gesture);
                for (const std::string_view point : base::split_at_any(text, ";")) {
                    const std::vector<double> xy = parse_number_list(point);
                    numbers.insert(numbers.end(), xy.begin(), xy.end());
                }
                paths.push_back(reals(numbers));
            }
            dict.set("InkList", Object::array(std::move(paths)));
        } else if (child->local_name == "defaultappearance") {
            dict.set("DA", Object::string(cos::PdfString::literal(element_text(tree, *child))));
        } else if (child->local_name == "vertices") {
            std::vector<double> numbers = parse_number_list(element_text(tree, *child));
            if (numbers.size() % 2) numbers.pop_back();
            if (numbers.size() >= 2) dict.set("Vertices", reals(numbers));
        }
    }
    return dict;
}

std::optional<cos::ObjectId> find_annotation_by_name(const cos::Document& doc, std::string_view name) {
    return NameIndex(doc).find(name);
}

cos::CosResult<cos::ObjectId> place_imported_annotation(cos::Document& doc, cos::ObjectId page,
                                                        cos::Dictionary annotation) {
    Placements placements(doc);
    auto placed = placements.place(page, std::move(annotation));
    if (!placed) return placed;
    if (auto written = placements.write_pages(); !written) return std::unexpected(written.error());
    return placed;
}

Object inline_references(const cos::Document& fdf, const Object& object) {
    InlineBudget budget;
    return inlined(fdf, object, 0, budget);
}

FormDataResult<std::vector<FieldRecord>> tab_separated_records(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (lines.size() < 2 && start < text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (lines.size() < 2) return std::unexpected(FormDataError::not_form_data());
    const auto cells = [](std::string_view line) {
        std::vector<std::string> out;
        for (const std::string_view piece : base::split_at_any(line, "\t")) out.emplace_back(piece);
        return out;
    };
    return paired(cells(lines[0]), cells(lines[1]));
}

std::vector<FieldRecord> flat_xml_records(const XmlTree& tree) {
    std::vector<FieldRecord> records;
    for (const XmlNode* child : tree.elements(tree.root())) {
        const auto original = attribute_by_local_name(*child, "original");
        records.push_back({std::string(original.value_or(child->local_name)), {element_text(tree, *child)}});
    }
    return records;
}

FormDataResult<ImportSummary> import_text_form_data(cos::Document& doc, std::string_view text) {
    text = without_leading_marks(text);
    FormDataResult<std::vector<FieldRecord>> records;
    if (without_leading_space(text).starts_with('<')) {
        if (auto depth = check_xml_depth(text); !depth) return std::unexpected(depth.error());
        auto tree = read_xml_tree(without_leading_space(text));
        if (!tree) return std::unexpected(FormDataError::read(tree.error()));
        records = flat_xml_records(*tree);
    } else if (first_line(text).find('\t') != std::string_view::npos) {
        records = tab_separated_records(text);
    } else {
        records = csv_records(text);
    }
    if (!records) return std::unexpected(records.error());
    ImportSummary summary;
    apply_field_values(doc, *records, summary);
    return summary;
}

FormDataResult<ImportSummary> import_form_data(cos::Document& doc, std::string_view bytes) {
    FormDataResult<ImportSummary> summary;
    if (bytes.starts_with("%FDF")) {
        summary = import_fdf(doc, bytes);
    } else {
        const std::string decoded = base::utf8_lossy(bytes);
        const std::string_view trimmed = without_leading_space(without_leading_marks(decoded));
        if (trimmed.starts_with('<')) {
            if (auto depth = check_xml_depth(trimmed); !depth) return std::unexpected(depth.error());
            auto tree = read_xml_tree(trimmed);
            if (!tree) return std::unexpected(FormDataError::read(tree.error()));
            summary = tree->root().local_name == "xfdf" ? import_xfdf(doc, *tree) : import_text_form_data(doc, trimmed);
        } else {
            summary = import_text_form_data(doc, decoded);
        }
    }
    if (summary && summary->failed.empty() && summary->annotations == 0 && summary->fields == 0)
        return std::unexpected(FormDataError::nothing_matches());
    return summary;
}

}  // namespace zantorel::xfdf
