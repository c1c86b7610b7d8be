#include "common.hpp"

#include "zantorel/base/utf8.hpp"

namespace zantorel::a11y::detail {

std::optional<cos::Dictionary> catalog_dictionary(const cos::Document& document) {
    const std::optional<cos::ObjectId> id = document.catalog_id();
    if (!id) return std::nullopt;
    const cos::ObjectRef catalog = document.get_object(id->number);
    const cos::Dictionary* dict = catalog ? catalog->as_dictionary() : nullptr;
    if (!dict) return std::nullopt;
    return *dict;
}

cos::Dictionary resolved_subdictionary(const cos::Document& document, const cos::Dictionary& dict,
                                       std::string_view key) {
    const cos::Object* value = dict.get(key);
    if (!value) return {};
    return document.resolved_dictionary(*value).value_or(cos::Dictionary());
}

bool has_visible_text(std::string_view text) noexcept { return !base::trim_white_space(text).empty(); }

std::string name_text(std::string_view bytes) { return base::utf8_lossy(bytes); }

std::optional<std::int64_t> direct_mcid(const cos::Object& properties) {
    const cos::Dictionary* dict = properties.as_dictionary();
    if (!dict || properties.kind() != cos::ObjectKind::Dictionary) return std::nullopt;
    return dict->get_integer("MCID");
}

}  // namespace zantorel::a11y::detail
