#include "tavrin/ui/docking/json.hpp"

#include <cmath>

namespace tavrin::ui {
namespace json_detail {

std::unexpected<JsonError> refuse(std::string text) { return std::unexpected(JsonError{std::move(text)}); }

JsonError within(std::string_view name, JsonError inner) {
    std::string text;
    text.reserve(name.size() + 2 + inner.text.size());
    text.append(name).append(": ").append(inner.text);
    return JsonError{std::move(text)};
}

std::string describe(const Json& json) {
    switch (json.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::string: return "the string \"" + json.get_ref<const std::string&>() + "\"";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "the integer " + json.dump();
        case Json::value_t::number_float: return "the number " + json.dump();
        case Json::value_t::array: return "an array of " + std::to_string(json.size()) + " elements";
        case Json::value_t::object: return "an object of " + std::to_string(json.size()) + " members";
        default: return "a value of another kind";
    }
}

std::string list_names(std::span<const std::string_view> names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out.append(names[i]);
    }
    return out;
}

JsonResult<float> read_f32(const Json& json) {
    if (!json.is_number()) return refuse("expected a number, found " + describe(json));
    // Rounds to the nearest single-precision value; beyond its range the result is infinite.
    return static_cast<float>(json.get<double>());
}

JsonResult<std::optional<float>> read_optional_f32(const Json& json) {
    if (json.is_null()) return std::optional<float>{};
    auto value = read_f32(json);
    if (!value) return std::unexpected(value.error());
    return std::optional<float>{*value};
}

JsonResult<std::size_t> read_index(const Json& json) {
    if (!json.is_number_unsigned()) return refuse("expected an unsigned integer, found " + describe(json));
    return static_cast<std::size_t>(json.get<std::uint64_t>());
}

JsonResult<bool> read_bool(const Json& json) {
    if (!json.is_boolean()) return refuse("expected true or false, found " + describe(json));
    return json.get<bool>();
}

JsonResult<Rect> read_rect(const Json& json) {
    if (!json.is_array() || json.size() != 4)
        return refuse("expected an array of four numbers [x, y, width, height], found " + describe(json));
    float values[4];
    for (std::size_t i = 0; i < 4; ++i) {
        auto value = read_f32(json[i]);
        if (!value) return std::unexpected(within("[" + std::to_string(i) + "]", std::move(value.error())));
        values[i] = *value;
    }
    return Rect{values[0], values[1], values[2], values[3]};
}

Json write_f32(float value) {
    if (!std::isfinite(value)) return Json();
    return Json(static_cast<double>(value));
}

Json write_optional_f32(std::optional<float> value) { return value ? write_f32(*value) : Json(); }

Json write_rect(const Rect& rect) {
    return Json::array({write_f32(rect.x), write_f32(rect.y), write_f32(rect.width), write_f32(rect.height)});
}

JsonResult<Tag> read_tag(const Json& json, std::string_view type) {
    if (json.is_string()) return Tag{json.get<std::string>(), nullptr};
    if (json.is_object() && json.size() == 1) {
        auto member = json.begin();
        return Tag{member.key(), &member.value()};
    }
    return refuse("expected " + std::string(type) + " as a variant name or an object with one member, found " +
                  describe(json));
}

std::unexpected<JsonError> unknown_variant(std::string_view type, std::string_view name,
                                           std::span<const std::string_view> names) {
    return refuse("unknown variant \"" + std::string(name) + "\" of " + std::string(type) + ", expected one of " +
                  list_names(names));
}

JsonResult<const Json*> payload_of(const Tag& tag) {
    if (!tag.payload) return refuse("variant " + tag.name + " needs a value and cannot be given as a string");
    return tag.payload;
}

JsonResult<const Json*> fields_of(const Tag& tag) {
    auto payload = payload_of(tag);
    if (!payload) return payload;
    if (!(*payload)->is_object()) return refuse("expected an object of fields, found " + describe(**payload));
    return payload;
}

std::optional<JsonError> read_record(const Json& json, std::string_view record, std::span<const Field> fields,
                                     RecordForms forms, std::size_t min_array) {
    if (json.is_object()) {
        std::vector<bool> met(fields.size(), false);
        for (auto member = json.begin(); member != json.end(); ++member) {
            const std::string& key = member.key();
            auto field = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.name == key; });
            if (field == fields.end()) continue;
            std::size_t index = static_cast<std::size_t>(field - fields.begin());
            if (met[index]) return JsonError{"member \"" + key + "\" of " + std::string(record) + " given twice"};
            met[index] = true;
            if (auto error = field->read(member.value())) return within("\"" + key + "\"", std::move(*error));
        }
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].required && !met[i])
                return JsonError{"missing member \"" + std::string(fields[i].name) + "\" of " + std::string(record)};
        return std::nullopt;
    }
    if (forms == RecordForms::ObjectOrArray && json.is_array()) {
        if (json.size() < min_array || json.size() > fields.size()) {
            std::string expected = min_array == fields.size()
                                       ? std::to_string(min_array)
                                       : std::to_string(min_array) + " to " + std::to_string(fields.size());
            return JsonError{"expected " + std::string(record) + " as an array of " + expected + " elements, found " +
                             describe(json)};
        }
        for (std::size_t i = 0; i < json.size(); ++i)
            if (auto error = fields[i].read(json[i])) return within("\"" + std::string(fields[i].name) + "\"", *error);
        return std::nullopt;
    }
    return JsonError{"expected " + std::string(record) + " as an object, found " + describe(json)};
}

}  // namespace json_detail

namespace {

constexpr std::array<std::pair<std::string_view, SplitSize::Kind>, 3> kSizeNames{{
    {"Ratio", SplitSize::Ratio},
    {"FixedFirst", SplitSize::FixedFirst},
    {"FixedSecond", SplitSize::FixedSecond},
}};

}  // namespace

Json JsonForm<SplitSize>::write(const SplitSize& size) {
    return Json{{std::string(kSizeNames[size.kind].first), json_detail::write_f32(size.value)}};
}

JsonResult<SplitSize> JsonForm<SplitSize>::read(const Json& json) {
    using namespace json_detail;
    auto tag = read_tag(json, "SplitSize");
    if (!tag) return std::unexpected(tag.error());
    for (const auto& [name, kind] : kSizeNames) {
        if (name != tag->name) continue;
        auto payload = payload_of(*tag);
        if (!payload) return std::unexpected(payload.error());
        auto value = read_f32(**payload);
        if (!value) return std::unexpected(within(name, std::move(value.error())));
        return SplitSize{kind, *value};
    }
    auto names = names_of(kSizeNames);
    return unknown_variant("SplitSize", tag->name, names);
}

JsonResult<std::vector<bool>> read_split_path(const Json& json) {
    using namespace json_detail;
    if (!json.is_array()) return refuse("expected a split path as an array of booleans, found " + describe(json));
    std::vector<bool> path;
    path.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (!json[i].is_boolean())
            return refuse("split path step " + std::to_string(i) + ": expected true or false, found " +
                          describe(json[i]));
        path.push_back(json[i].get<bool>());
    }
    return path;
}

Json write_split_path(const std::vector<bool>& path) {
    Json out = Json::array();
    for (bool step : path) out.push_back(step);
    return out;
}

}  // namespace tavrin::ui
