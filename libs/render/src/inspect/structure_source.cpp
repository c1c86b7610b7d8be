// The operations both structure sources share, built on get_object and trailer.
#include <unordered_set>

#include "inspect/structure_source.hpp"

namespace zantorel::render {

namespace {

constexpr int kMaxLookups = 127;
constexpr std::size_t kMaxParentChain = 100;

std::string id_text(ObjectId id) { return std::to_string(id.number) + " " + std::to_string(id.generation); }

}  // namespace

std::string StructureError::message() const {
    switch (kind) {
        case Kind::NotFound: return "object " + id_text(id) + " not found";
        case Kind::ReferenceLimit: return "too many references to follow at object " + id_text(id);
        case Kind::NestingLimit: return "objects are nested too deeply";
        case Kind::ReferenceCycle: return "reference cycle at object " + id_text(id);
        case Kind::NotDictionary: return "object " + id_text(id) + " is not a dictionary";
        case Kind::Other: break;
    }
    return text;
}

StructureResult<Resolved> StructureSource::resolve(const SObjectPtr& object) {
    return follow(object, FirstRead::Kept, nullptr);
}

StructureResult<Resolved> StructureSource::resolve_once(const SObjectPtr& object, KeepTest keep) {
    return follow(object, FirstRead::Once, keep);
}

StructureResult<Resolved> StructureSource::follow(const SObjectPtr& object, FirstRead first, KeepTest keep) {
    if (!object) return std::unexpected(StructureError{StructureError::Kind::Other, {}, "no object"});
    auto ref = object->as_reference();
    if (!ref) return Resolved{object, std::nullopt};
    SObjectPtr current = object;
    ObjectId last{};
    int lookups = 0;
    while (auto r = current->as_reference()) {
        if (++lookups > kMaxLookups)
            return std::unexpected(StructureError{StructureError::Kind::ReferenceLimit, *r, {}});
        auto next = first == FirstRead::Once && lookups == 1 ? read_once(*r, keep) : get_object(*r);
        if (!next) return std::unexpected(next.error());
        last = *r;
        current = *next;
    }
    return Resolved{current, last};
}

StructureResult<SObjectPtr> StructureSource::get_dictionary(ObjectId id) {
    auto first = get_object(id);
    if (!first) return std::unexpected(first.error());
    auto resolved = resolve(*first);
    if (!resolved) return std::unexpected(resolved.error());
    if (!std::holds_alternative<SDict>(resolved->object->value))
        return std::unexpected(StructureError{StructureError::Kind::NotDictionary, id, {}});
    return resolved->object;
}

StructureResult<SObjectPtr> StructureSource::catalog() {
    const SObject* root = trailer().find("Root") ? trailer().find("Root")->get() : nullptr;
    if (!root) return std::unexpected(StructureError{StructureError::Kind::Other, {}, "the trailer has no /Root"});
    auto id = root->as_reference();
    if (!id)
        return std::unexpected(StructureError{StructureError::Kind::Other, {}, "the trailer's /Root is not a reference"});
    return get_dictionary(*id);
}

std::vector<ObjectId> StructureSource::page_ids() {
    std::vector<ObjectId> out;
    auto root = catalog();
    if (!root) return out;
    const SObject* pages = (*root)->as_dict()->find("Pages") ? (*root)->as_dict()->find("Pages")->get() : nullptr;
    if (!pages || !pages->as_reference()) return out;
    std::vector<std::pair<ObjectId, std::uint32_t>> stack{{*pages->as_reference(), 0}};
    std::unordered_set<ObjectId> visited;
    while (!stack.empty()) {
        auto [id, depth] = stack.back();
        stack.pop_back();
        if (depth > kMaxPageTreeDepth) continue;
        if (!visited.insert(id).second) continue;
        auto node = get_dictionary(id);
        if (!node) continue;
        const SDict& dict = *(*node)->as_dict();
        SObjectPtr type = dict.get("Type");
        const std::string* type_name = type ? type->as_name() : nullptr;
        if (!type_name) continue;
        if (*type_name == "Pages") {
            SObjectPtr kids = dict.get("Kids");
            if (!kids) continue;
            auto resolved = resolve(kids);
            if (!resolved) continue;
            const SArray* arr = resolved->object->as_array();
            if (!arr) continue;
            for (auto it = arr->rbegin(); it != arr->rend(); ++it)
                if (auto kid = (*it)->as_reference()) stack.emplace_back(*kid, depth + 1);
        } else if (*type_name == "Page") {
            out.push_back(id);
        }
    }
    return out;
}

StructureResult<FontMap> StructureSource::page_fonts(ObjectId page) {
    std::vector<SObjectPtr> resources;
    std::unordered_set<ObjectId> visited;
    ObjectId current = page;
    bool first = true;
    for (;;) {
        if (!visited.insert(current).second)
            return std::unexpected(StructureError{StructureError::Kind::ReferenceCycle, current, {}});
        if (visited.size() > kMaxParentChain)
            return std::unexpected(StructureError{StructureError::Kind::NestingLimit, current, {}});
        auto node = get_dictionary(current);
        if (!node) return std::unexpected(node.error());
        const SDict& dict = *(*node)->as_dict();
        if (SObjectPtr res = dict.get("Resources")) {
            if (first && res->as_dict()) {
                resources.push_back(res);
            } else if (res->as_reference()) {
                auto resolved = resolve(res);
                if (resolved && resolved->object->as_dict()) resources.push_back(resolved->object);
            }
        }
        first = false;
        SObjectPtr parent = dict.get("Parent");
        if (!parent || !parent->as_reference()) break;
        current = *parent->as_reference();
    }
    FontMap fonts;
    for (const SObjectPtr& res : resources) {
        SObjectPtr font_entry = res->as_dict()->get("Font");
        if (!font_entry) continue;
        auto font_dict = resolve(font_entry);
        if (!font_dict || !font_dict->object->as_dict()) continue;
        for (const auto& [name, value] : font_dict->object->as_dict()->entries) {
            auto font = resolve(value);
            if (!font || !font->object->as_dict()) continue;
            fonts.try_emplace(name, font->object);
        }
    }
    return fonts;
}

}  // namespace zantorel::render
