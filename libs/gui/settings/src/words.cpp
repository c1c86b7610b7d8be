#include "zantorel/gui/settings/words.hpp"

namespace zantorel::gui::settings {

std::string json_type_name(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        default: return "an unknown value";
    }
}

namespace {
RecordError expected(std::string_view what, const Json& found) {
    return RecordError::invalid("expected " + std::string(what) + ", found " + json_type_name(found));
}
}  // namespace

Read<std::string> read_text(const Json& value) {
    if (!value.is_string()) return std::unexpected(expected("a string", value));
    return value.get<std::string>();
}

Read<std::uint64_t> read_count(const Json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v >= 0) return static_cast<std::uint64_t>(v);
        return std::unexpected(RecordError::invalid("expected a count, found the negative number " + std::to_string(v)));
    }
    return std::unexpected(expected("a count", value));
}

Read<bool> read_flag(const Json& value) {
    if (!value.is_boolean()) return std::unexpected(expected("true or false", value));
    return value.get<bool>();
}

Read<std::array<std::uint8_t, 3>> read_colour(const Json& value) {
    if (!value.is_array() || value.size() != 3)
        return std::unexpected(RecordError::invalid("expected a colour of three numbers 0 to 255"));
    std::array<std::uint8_t, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) {
        auto n = read_count(value[i]);
        if (!n || *n > 255) return std::unexpected(RecordError::invalid("expected a colour of three numbers 0 to 255"));
        out[i] = static_cast<std::uint8_t>(*n);
    }
    return out;
}

Read<std::optional<std::string>> read_optional_text(const Json& value) {
    if (value.is_null()) return std::optional<std::string>();
    auto text = read_text(value);
    if (!text) return std::unexpected(text.error());
    return std::optional<std::string>(std::move(*text));
}

std::expected<void, RecordError> expect_object(const Json& value) {
    if (!value.is_object()) return std::unexpected(expected("an object", value));
    return {};
}

}  // namespace zantorel::gui::settings
