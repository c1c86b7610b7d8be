#include "zantorel/content/layers.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "zantorel/cos/references.hpp"

namespace zantorel::content {

namespace {

using cos::Dictionary;
using cos::Object;
using cos::ObjectId;
using cos::reference_list;

// The dictionary an entry of `dict` holds or refers to.
const Dictionary* dictionary_entry(const cos::Document& document, const Dictionary& dict, std::string_view key,
                                   cos::ObjectRef& holder) {
    const Object* value = dict.get(key);
    if (!value) return nullptr;
    holder = document.resolve(*value);
    return holder->as_dictionary();
}

bool listed(std::span<const ObjectId> list, const ObjectId& id) { return std::ranges::find(list, id) != list.end(); }

}  // namespace

std::vector<ObjectId> hidden_layer_groups(const cos::Document& document) {
    const auto id = document.catalog_id();
    if (!id) return {};
    const cos::ObjectRef catalog_object = document.get_object(id->number);
    const Dictionary* catalog = catalog_object->as_dictionary();
    if (!catalog) return {};
    cos::ObjectRef properties_holder, defaults_holder;
    const Dictionary* properties = dictionary_entry(document, *catalog, "OCProperties", properties_holder);
    if (!properties) return {};
    const Dictionary* defaults = dictionary_entry(document, *properties, "D", defaults_holder);
    if (!defaults) return {};
    const std::vector<ObjectId> all = reference_list(document, *properties, "OCGs");
    std::vector<ObjectId> out;
    if (defaults->get_name("BaseState") == "OFF") {
        const std::vector<ObjectId> on = reference_list(document, *defaults, "ON");
        for (const ObjectId& group : all)
            if (!listed(on, group)) out.push_back(group);
        return out;
    }
    for (const ObjectId& group : reference_list(document, *defaults, "OFF"))
        if (listed(all, group)) out.push_back(group);
    return out;
}

std::vector<ObjectId> layers_off_in_view(const cos::Document& document) {
    if (const auto& view = document.layers_off_in_view()) return *view;
    return hidden_layer_groups(document);
}

bool oc_is_hidden(const cos::Document& document, std::span<const ObjectId> hidden_groups, const Object& value) {
    if (hidden_groups.empty()) return false;
    const auto is_hidden = [&](const ObjectId& id) { return listed(hidden_groups, id); };
    if (const auto id = value.as_reference(); id && is_hidden(*id)) return true;
    const cos::ObjectRef resolved = document.resolve(value);
    const Dictionary* dict = resolved->as_dictionary();
    if (!dict || dict->get_name("Type") != "OCMD") return false;
    const Object* ocgs = dict->get("OCGs");
    if (!ocgs) return false;
    std::vector<ObjectId> groups;
    if (const auto id = ocgs->as_reference()) {
        const cos::ObjectRef target = document.resolve(*ocgs);
        if (const cos::Array* items = target->as_array()) {
            for (const Object& item : *items)
                if (const auto member = item.as_reference()) groups.push_back(*member);
        } else {
            groups.push_back(*id);
        }
    } else if (const cos::Array* items = ocgs->as_array()) {
        for (const Object& item : *items)
            if (const auto member = item.as_reference()) groups.push_back(*member);
    }
    return !groups.empty() && std::ranges::all_of(groups, is_hidden);
}

}  // namespace zantorel::content
