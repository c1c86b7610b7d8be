#include "zantorel/sign/signature_fields.hpp"

#include <cctype>
#include <charconv>
#include <unordered_set>

#include "zantorel/sign/pdf_lookups.hpp"

#include "written_signature.hpp"

namespace zantorel::sign {

namespace {

// One node of the field tree as the walk meets it.
struct FieldNode {
    const cos::Object& entry;  // as found in its array (usually a reference)
    const cos::Dictionary& dictionary;
    const std::string& name;   // fully qualified
    bool own_name = false;     // the node has a partial name of its own
    const std::optional<std::string>& type;  // its own /FT, else the inherited one
};

struct WalkEntry {
    cos::Object object;
    std::string parent;
    std::optional<std::string> type;
};

// The object holding the array under the catalog's /AcroForm /Fields; none when
// something on the way is missing or of another kind.
cos::ObjectRef form_fields_array(const cos::Document& document) {
    const auto catalog_id = document.catalog_id();
    if (!catalog_id) return nullptr;
    const cos::ObjectRef catalog = document.get_object(catalog_id->number);
    const cos::Dictionary* catalog_dict = catalog ? catalog->as_dictionary() : nullptr;
    const cos::Object* form_entry = catalog_dict ? catalog_dict->get("AcroForm") : nullptr;
    if (!form_entry) return nullptr;
    const cos::ObjectRef form = document.resolve(*form_entry);
    const cos::Dictionary* form_dict = form ? form->as_dictionary() : nullptr;
    const cos::Object* fields_entry = form_dict ? form_dict->get("Fields") : nullptr;
    if (!fields_entry) return nullptr;
    cos::ObjectRef fields = document.resolve(*fields_entry);
    return fields && fields->as_array() ? fields : nullptr;
}

std::string qualified_name(const std::string& parent, const std::optional<std::string>& partial) {
    if (!partial) return parent;
    if (parent.empty()) return *partial;
    return parent + "." + *partial;
}

// The object `object` names: from `loaded` when it holds it, else from the document.
cos::ObjectRef resolve_known(const cos::Document& document, const cos::Object& object, const LoadedObjects* loaded) {
    if (loaded)
        if (const auto id = object.as_reference())
            if (auto it = loaded->find(id->number); it != loaded->end() && it->second) return it->second;
    return document.resolve(object);
}

// Calls `visit` with every node of the field tree, depth first in document order.
template <class Visit>
void walk_field_tree(const cos::Document& document, const LoadedObjects* loaded, Visit&& visit) {
    const cos::ObjectRef fields = form_fields_array(document);
    if (!fields) return;
    const cos::Array& top = *fields->as_array();
    std::vector<WalkEntry> stack;
    stack.reserve(top.size());
    for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back({*it, {}, std::nullopt});
    std::unordered_set<std::uint32_t> visited;
    for (std::size_t taken = 0; !stack.empty() && taken < kMaxFieldTreeNodes; ++taken) {
        WalkEntry entry = std::move(stack.back());
        stack.pop_back();
        if (const auto id = entry.object.as_reference())
            if (!visited.insert(id->number).second) continue;
        const cos::ObjectRef resolved = resolve_known(document, entry.object, loaded);
        const cos::Dictionary* dictionary = resolved ? resolved->as_dictionary() : nullptr;
        if (!dictionary) continue;
        const std::optional<std::string> partial = dict_text(document, *dictionary, "T");
        const std::string name = qualified_name(entry.parent, partial);
        std::optional<std::string> type = entry.type;
        if (const auto own_type = dictionary->get_name("FT")) type = std::string(*own_type);
        if (const cos::Object* kids_entry = dictionary->get("Kids")) {
            const cos::ObjectRef kids = document.resolve(*kids_entry);
            if (const cos::Array* array = kids ? kids->as_array() : nullptr)
                for (auto it = array->rbegin(); it != array->rend(); ++it) stack.push_back({*it, name, type});
        }
        visit(FieldNode{entry.object, *dictionary, name, partial.has_value(), type});
    }
}

std::vector<SignatureWidget> field_widgets(const cos::Document& document, const FieldNode& node,
                                           const LoadedObjects* loaded) {
    std::vector<SignatureWidget> widgets;
    if (node.dictionary.get_name("Subtype") == "Widget")
        widgets.push_back({node.entry.as_reference(), node.dictionary});
    if (const cos::Object* kids_entry = node.dictionary.get("Kids")) {
        const cos::ObjectRef kids = document.resolve(*kids_entry);
        if (const cos::Array* array = kids ? kids->as_array() : nullptr)
            for (const cos::Object& kid : *array) {
                const cos::ObjectRef resolved = resolve_known(document, kid, loaded);
                if (const cos::Dictionary* dictionary = resolved ? resolved->as_dictionary() : nullptr)
                    widgets.push_back({kid.as_reference(), *dictionary});
            }
    }
    return widgets;
}

std::vector<SignatureField> signature_fields_with(const cos::Document& document, const LoadedObjects* loaded) {
    std::vector<SignatureField> found;
    walk_field_tree(document, loaded, [&](const FieldNode& node) {
        if (!node.own_name || node.type != "Sig") return;
        found.push_back({node.name, node.dictionary, field_widgets(document, node, loaded), node.entry.as_reference()});
    });
    return found;
}

}  // namespace

std::vector<SignatureField> signature_fields(const cos::Document& document) {
    return signature_fields_with(document, nullptr);
}

std::vector<SignatureField> signature_fields(const cos::Document& document, const LoadedObjects& loaded) {
    return signature_fields_with(document, &loaded);
}

std::set<std::string, std::less<>> form_field_names(const cos::Document& document) {
    std::set<std::string, std::less<>> names;
    walk_field_tree(document, nullptr, [&](const FieldNode& node) {
        if (node.own_name) names.insert(node.name);
    });
    return names;
}

std::optional<cos::Dictionary> field_signature_dictionary(const cos::Document& document, const SignatureField& field) {
    const cos::Object* value = field.dictionary.get("V");
    if (!value) return std::nullopt;
    return document.resolved_dictionary(*value);
}

bool field_value_is_not_signature(const cos::Document& document, const SignatureField& field) {
    const cos::Object* value = field.dictionary.get("V");
    if (!value) return false;
    const cos::ObjectRef resolved = document.resolve(*value);
    return resolved && !resolved->is_null() && !resolved->as_dictionary();
}

namespace {

// The bytes an object's header at the offset starts: "N G obj", white space around.
std::optional<std::size_t> object_body_at(base::ByteView file, std::uint64_t offset, cos::ObjectId id) {
    if (offset >= file.size()) return std::nullopt;
    const std::string header = std::to_string(id.number) + " " + std::to_string(id.generation) + " obj";
    std::size_t at = static_cast<std::size_t>(offset);
    while (at < file.size() && std::isspace(file[at])) ++at;
    if (file.size() - at < header.size() ||
        std::string_view(reinterpret_cast<const char*>(file.data() + at), header.size()) != header)
        return std::nullopt;
    return at + header.size();
}

// The numbers of the first "/ByteRange [ ... ]" of the text, when they are all numbers.
std::optional<std::vector<double>> byte_range_numbers(std::string_view text) {
    constexpr std::string_view kKey = "/ByteRange";
    const std::size_t key = text.find(kKey);
    if (key == std::string_view::npos) return std::nullopt;
    std::size_t at = key + kKey.size();
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    if (at >= text.size() || text[at] != '[') return std::nullopt;
    const std::size_t close = text.find(']', at);
    if (close == std::string_view::npos) return std::nullopt;
    std::vector<double> numbers;
    std::string_view items = text.substr(at + 1, close - at - 1);
    while (!items.empty()) {
        const std::size_t start = items.find_first_not_of(" \t\r\n\f");
        if (start == std::string_view::npos) break;
        items.remove_prefix(start);
        const std::size_t end = std::min(items.find_first_of(" \t\r\n\f"), items.size());
        const std::string_view word = items.substr(0, end);
        double value = 0;
        const auto [stop, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (error != std::errc() || stop != word.data() + word.size()) return std::nullopt;
        numbers.push_back(value);
        items.remove_prefix(end);
    }
    return numbers;
}

// The longest object body looked at: a signature's contents are a few kilobytes to
// some hundreds.
constexpr std::size_t kMaxWrittenSignature = 4 * 1024 * 1024;

}  // namespace

std::optional<WrittenSignature> unreadable_signature(const cos::Document& document, const SignatureField& field) {
    const auto id = field.dictionary.get_reference("V");
    if (!id || document.resolved_dictionary(cos::Object::reference(*id))) return std::nullopt;
    const auto entry = document.xref_entry(id->number);
    if (!entry || entry->kind != cos::XrefKind::InFile) return std::nullopt;
    const base::ByteView file = document.file_bytes().view();
    std::optional<std::size_t> body = object_body_at(file, entry->offset, *id);
    if (!body && document.header_offset() != 0)
        body = object_body_at(file, entry->offset + document.header_offset(), *id);
    if (!body) return std::nullopt;
    std::string_view rest(reinterpret_cast<const char*>(file.data() + *body),
                          std::min(file.size() - *body, kMaxWrittenSignature));
    rest = rest.substr(0, rest.find("endobj"));
    const std::size_t first = rest.find_first_not_of(std::string_view(" \t\r\n\f\0", 6));
    if (first == std::string_view::npos || rest.substr(first, 2) != "<<") return std::nullopt;
    return WrittenSignature{byte_range_numbers(rest)};
}

bool has_signed_field(const cos::Document& document, const std::vector<SignatureField>& fields) {
    for (const SignatureField& field : fields)
        if (field_signature_dictionary(document, field) || unreadable_signature(document, field))
            return true;
    return false;
}

}  // namespace zantorel::sign
