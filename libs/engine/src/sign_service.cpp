// Signature reports. Until the validator is part of the build, a signature field
// that holds a value counts as holding a signature, read through the object layer,
// so that signed documents are protected from rewriting.
#include <unordered_set>

#include "services.hpp"

namespace zantorel::engine::services {

namespace {

constexpr std::size_t kFieldBudget = 100000;
constexpr std::size_t kMaxDepth = 64;

using LoadedObjects = std::unordered_map<std::uint32_t, cos::ObjectRef>;

struct Walk {
    const cos::Document& document;
    const LoadedObjects& loaded;
    std::unordered_set<std::uint32_t> visited;
    std::size_t budget = kFieldBudget;
    std::vector<SignatureReport> reports;

    cos::ObjectRef resolve(const cos::Object& node) const {
        if (auto ref = node.as_reference())
            if (auto it = loaded.find(ref->number); it != loaded.end()) return it->second;
        return document.resolve(node);
    }

    void field(const cos::Object& node, const std::string& parent_name, std::optional<std::string> inherited_ft,
               bool inherited_value, std::size_t depth) {
        if (depth > kMaxDepth || budget == 0) return;
        --budget;
        cos::ObjectId id;
        if (auto ref = node.as_reference()) {
            if (!visited.insert(ref->number).second) return;
            id = *ref;
        }
        cos::ObjectRef resolved = resolve(node);
        const cos::Dictionary* dict = resolved ? resolved->as_dictionary() : nullptr;
        if (!dict) return;
        std::string name = parent_name;
        if (const cos::Object* t = dict->get("T")) {
            cos::ObjectRef tv = document.resolve(*t);
            if (tv && tv->as_string()) {
                std::string part = cos::decode_text_string(tv->as_string()->view());
                name = name.empty() ? part : name + "." + part;
            }
        }
        if (auto ft = dict->get_name("FT")) inherited_ft = std::string(*ft);
        if (const cos::Object* v = dict->get("V")) {
            cos::ObjectRef vv = document.resolve(*v);
            inherited_value = vv && !vv->is_null();
        }
        bool has_field_kids = false;
        if (const cos::Object* kids = dict->get("Kids")) {
            cos::ObjectRef kv = document.resolve(*kids);
            if (const cos::Array* arr = kv ? kv->as_array() : nullptr) {
                for (const cos::Object& kid : *arr) {
                    cos::ObjectRef kd = resolve(kid);
                    const cos::Dictionary* kdict = kd ? kd->as_dictionary() : nullptr;
                    if (kdict && kdict->contains_key("T")) {
                        has_field_kids = true;
                        field(kid, name, inherited_ft, inherited_value, depth + 1);
                    }
                }
            }
        }
        if (!has_field_kids && inherited_ft == std::optional<std::string>("Sig"))
            reports.push_back(SignatureReport{name, id, inherited_value});
    }
};

}  // namespace

std::vector<SignatureReport> validate_signatures(const cos::Document& document, const base::SharedBytes& bytes,
                                                 const TrustedList& trusted) {
    return validate_signatures(document, bytes, trusted, LoadedObjects{});
}

std::vector<SignatureReport> validate_signatures(const cos::Document& document, const base::SharedBytes&,
                                                 const TrustedList&, const LoadedObjects& loaded) {
    auto root = document.catalog_id();
    if (!root) return {};
    cos::ObjectRef catalog = document.get_object(root->number);
    const cos::Dictionary* cat = catalog ? catalog->as_dictionary() : nullptr;
    if (!cat) return {};
    const cos::Object* form = cat->get("AcroForm");
    if (!form) return {};
    cos::ObjectRef acro = document.resolve(*form);
    const cos::Dictionary* acro_dict = acro ? acro->as_dictionary() : nullptr;
    if (!acro_dict) return {};
    const cos::Object* fields = acro_dict->get("Fields");
    if (!fields) return {};
    cos::ObjectRef fv = document.resolve(*fields);
    const cos::Array* arr = fv ? fv->as_array() : nullptr;
    if (!arr) return {};
    Walk walk{document, loaded, {}, kFieldBudget, {}};
    for (const cos::Object& f : *arr) walk.field(f, "", std::nullopt, false, 0);
    return std::move(walk.reports);
}

}  // namespace zantorel::engine::services
