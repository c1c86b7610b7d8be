#include "zantorel/cos/references.hpp"

namespace zantorel::cos {

std::vector<ObjectId> reference_list(const Document& document, const Dictionary& dict, std::string_view key) {
    std::vector<ObjectId> out;
    const Object* value = dict.get(key);
    if (!value) return out;
    const ObjectRef followed = document.resolve(*value);
    if (const Array* items = followed->as_array())
        for (const Object& item : *items)
            if (const auto id = item.as_reference()) out.push_back(*id);
    return out;
}

}  // namespace zantorel::cos
