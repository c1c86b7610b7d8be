// The JSON form of dock layouts and actions, between the values and a JSON value tree.
//
// Records are objects with every member written (an absent optional value is null) and
// read in object form or, for whole records, in array form with the fields in declared
// order. Enumerations are externally tagged: a variant without data as its name, any other
// as an object with exactly one member named after the variant. Lengths are single
// precision, widened exactly when written; a value that is not finite is written as null.
// Readers skip unknown members without looking at them and check form only: limits and
// consistency are checked on the read value by the layout validation.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "tavrin/ui/docking/types.hpp"

namespace tavrin::ui {

using Json = nlohmann::json;

// A refused read: one text naming the member or variant refused and what was expected.
struct JsonError {
    std::string text;
    const std::string& message() const { return text; }
};

template <class T>
using JsonResult = std::expected<T, JsonError>;

// Readers refuse split trees nested deeper than this, whatever the source of the tree.
inline constexpr std::size_t kMaxJsonTreeDepth = 128;

// The application gives its panel type a JSON form by specialising this with
//   static constexpr std::array<std::pair<std::string_view, P>, N> entries;
template <class P>
struct PanelNames;

template <class T>
struct JsonForm;

template <class T>
Json serialize(const T& value) {
    return JsonForm<T>::write(value);
}

template <class T>
JsonResult<T> deserialize(const Json& json) {
    return JsonForm<T>::read(json);
}

// A split path: an array of booleans; anything else is refused.
JsonResult<std::vector<bool>> read_split_path(const Json& json);
Json write_split_path(const std::vector<bool>& path);

namespace json_detail {

std::unexpected<JsonError> refuse(std::string text);
// Puts the name of the member or variant in front of an error from inside it.
JsonError within(std::string_view name, JsonError inner);
// "a string", "null", "an array of 3 elements", ...
std::string describe(const Json& json);
std::string list_names(std::span<const std::string_view> names);

JsonResult<float> read_f32(const Json& json);
JsonResult<std::optional<float>> read_optional_f32(const Json& json);
JsonResult<std::size_t> read_index(const Json& json);
JsonResult<bool> read_bool(const Json& json);
JsonResult<Rect> read_rect(const Json& json);
Json write_f32(float value);
Json write_optional_f32(std::optional<float> value);
Json write_rect(const Rect& rect);

// An externally tagged variant: its name and, for the object form, its value.
struct Tag {
    std::string name;
    const Json* payload = nullptr;  // null when the variant was given as a string
};
JsonResult<Tag> read_tag(const Json& json, std::string_view type);
std::unexpected<JsonError> unknown_variant(std::string_view type, std::string_view name,
                                           std::span<const std::string_view> names);
// The payload of a variant with data; refused when the variant was given as a string.
JsonResult<const Json*> payload_of(const Tag& tag);
// The fields object of a variant with named fields.
JsonResult<const Json*> fields_of(const Tag& tag);

// A record field: its member name, whether it must be present, and its reader, which stores
// the value it reads. Fields that are not met keep the value the record was given first.
struct Field {
    std::string_view name;
    bool required;
    std::function<std::optional<JsonError>(const Json&)> read;
};

enum class RecordForms : std::uint8_t { ObjectOnly, ObjectOrArray };

// Reads a record from an object (unknown members skipped) or, when allowed, from an array of
// at least `min_array` and at most all of the fields in declared order.
std::optional<JsonError> read_record(const Json& json, std::string_view record, std::span<const Field> fields,
                                     RecordForms forms, std::size_t min_array);

template <class T>
std::function<std::optional<JsonError>(const Json&)> into(T& target, JsonResult<T> (*reader)(const Json&)) {
    return [&target, reader](const Json& json) -> std::optional<JsonError> {
        auto value = reader(json);
        if (!value) return value.error();
        target = std::move(*value);
        return std::nullopt;
    };
}

template <class T>
std::function<std::optional<JsonError>(const Json&)> into(T& target) {
    return into<T>(target, &JsonForm<T>::read);
}

// Reads a required value into a holder, for types without a default value.
template <class T>
std::function<std::optional<JsonError>(const Json&)> into_holder(std::optional<T>& target) {
    return [&target](const Json& json) -> std::optional<JsonError> {
        auto value = JsonForm<T>::read(json);
        if (!value) return value.error();
        target = std::move(*value);
        return std::nullopt;
    };
}

// Reads a value that may be null (none).
template <class T>
std::function<std::optional<JsonError>(const Json&)> into_optional(std::optional<T>& target) {
    return [&target](const Json& json) -> std::optional<JsonError> {
        if (json.is_null()) {
            target.reset();
            return std::nullopt;
        }
        auto value = JsonForm<T>::read(json);
        if (!value) return value.error();
        target = std::move(*value);
        return std::nullopt;
    };
}

template <class T>
JsonResult<std::vector<T>> read_list(const Json& json) {
    if (!json.is_array()) return refuse("expected an array, found " + describe(json));
    std::vector<T> out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        auto item = JsonForm<T>::read(json[i]);
        if (!item) return std::unexpected(within("[" + std::to_string(i) + "]", std::move(item.error())));
        out.push_back(std::move(*item));
    }
    return out;
}

template <class T>
Json write_list(const std::vector<T>& items) {
    Json out = Json::array();
    for (const auto& item : items) out.push_back(JsonForm<T>::write(item));
    return out;
}

template <class T, std::size_t N>
std::array<std::string_view, N> names_of(const std::array<std::pair<std::string_view, T>, N>& entries) {
    std::array<std::string_view, N> names;
    for (std::size_t i = 0; i < N; ++i) names[i] = entries[i].first;
    return names;
}

// An enumeration whose variants carry no data: "Left" or {"Left": null}.
template <class T, std::size_t N>
JsonResult<T> read_plain_enum(const Json& json, std::string_view type,
                              const std::array<std::pair<std::string_view, T>, N>& entries) {
    auto tag = read_tag(json, type);
    if (!tag) return std::unexpected(tag.error());
    for (const auto& [name, value] : entries) {
        if (name != tag->name) continue;
        if (tag->payload && !tag->payload->is_null())
            return refuse("variant " + tag->name + " of " + std::string(type) + " takes no value, found " +
                          describe(*tag->payload));
        return value;
    }
    auto names = names_of(entries);
    return unknown_variant(type, tag->name, names);
}

template <class T, std::size_t N>
Json write_plain_enum(T value, const std::array<std::pair<std::string_view, T>, N>& entries) {
    for (const auto& [name, v] : entries)
        if (v == value) return Json(std::string(name));
    return Json();
}

inline constexpr std::array<std::pair<std::string_view, Zone>, 5> kZoneNames{{
    {"Center", Zone::Center},
    {"Left", Zone::Left},
    {"Right", Zone::Right},
    {"Top", Zone::Top},
    {"Bottom", Zone::Bottom},
}};
inline constexpr std::array<std::pair<std::string_view, SplitAxis>, 2> kAxisNames{{
    {"Horizontal", SplitAxis::Horizontal},
    {"Vertical", SplitAxis::Vertical},
}};

}  // namespace json_detail

template <>
struct JsonForm<Zone> {
    static Json write(Zone zone) { return json_detail::write_plain_enum(zone, json_detail::kZoneNames); }
    static JsonResult<Zone> read(const Json& json) {
        return json_detail::read_plain_enum(json, "Zone", json_detail::kZoneNames);
    }
};

template <>
struct JsonForm<SplitAxis> {
    static Json write(SplitAxis axis) { return json_detail::write_plain_enum(axis, json_detail::kAxisNames); }
    static JsonResult<SplitAxis> read(const Json& json) {
        return json_detail::read_plain_enum(json, "SplitAxis", json_detail::kAxisNames);
    }
};

template <>
struct JsonForm<SplitSize> {
    static Json write(const SplitSize& size);
    static JsonResult<SplitSize> read(const Json& json);
};

template <>
struct JsonForm<Rect> {
    static Json write(const Rect& rect) { return json_detail::write_rect(rect); }
    static JsonResult<Rect> read(const Json& json) { return json_detail::read_rect(json); }
};

// Panels, through the application's names.
template <class P>
    requires requires { PanelNames<P>::entries; }
struct JsonForm<P> {
    static Json write(const P& panel) { return json_detail::write_plain_enum(panel, PanelNames<P>::entries); }
    static JsonResult<P> read(const Json& json) {
        return json_detail::read_plain_enum(json, "Panel", PanelNames<P>::entries);
    }
};

template <class P>
struct JsonForm<StackEntry<P>> {
    static Json write(const StackEntry<P>& entry) {
        return Json{{"height", json_detail::write_optional_f32(entry.height)},
                    {"open", entry.open},
                    {"panel", JsonForm<P>::write(entry.panel)}};
    }
    static JsonResult<StackEntry<P>> read(const Json& json) {
        using namespace json_detail;
        std::optional<P> panel;
        StackEntry<P> entry{P{}, true, std::nullopt};
        const Field fields[] = {
            {"panel", true, into_holder<P>(panel)},
            {"open", true, into<bool>(entry.open, &read_bool)},
            {"height", false, into<std::optional<float>>(entry.height, &read_optional_f32)},
        };
        if (auto error = read_record(json, "StackEntry", fields, RecordForms::ObjectOrArray, 3))
            return std::unexpected(*error);
        entry.panel = *panel;
        return entry;
    }
};

template <class P>
struct JsonForm<Floating<P>> {
    static Json write(const Floating<P>& window) {
        return Json{{"active", window.active},
                    {"panels", json_detail::write_list(window.panels)},
                    {"rect", json_detail::write_rect(window.rect)}};
    }
    static JsonResult<Floating<P>> read(const Json& json) {
        using namespace json_detail;
        Floating<P> window;
        const Field fields[] = {
            {"panels", true, into<std::vector<P>>(window.panels, &read_list<P>)},
            {"active", true, into<std::size_t>(window.active, &read_index)},
            {"rect", true, into<Rect>(window.rect, &read_rect)},
        };
        if (auto error = read_record(json, "Floating", fields, RecordForms::ObjectOrArray, 3))
            return std::unexpected(*error);
        return window;
    }
};

template <class P>
struct JsonForm<Node<P>> {
    static Json write(const Node<P>& node) {
        if (auto* split = node.as_split())
            return Json{{"Split",
                         Json{{"axis", JsonForm<SplitAxis>::write(split->axis)},
                              {"first", write(*split->first)},
                              {"second", write(*split->second)},
                              {"size", JsonForm<SplitSize>::write(split->size)}}}};
        if (auto* tabs = node.as_tabs())
            return Json{{"Tabs", Json{{"active", tabs->active}, {"panels", json_detail::write_list(tabs->panels)}}}};
        return Json{{"Stack", Json{{"entries", json_detail::write_list(node.as_stack()->entries)}}}};
    }

    static JsonResult<Node<P>> read(const Json& json) { return read_at(json, 1); }

    // `depth` is the level of this node, the root being level 1.
    static JsonResult<Node<P>> read_at(const Json& json, std::size_t depth) {
        using namespace json_detail;
        if (depth > kMaxJsonTreeDepth)
            return refuse("split tree nested deeper than " + std::to_string(kMaxJsonTreeDepth) + " levels");
        auto tag = read_tag(json, "Node");
        if (!tag) return std::unexpected(tag.error());
        static constexpr std::array<std::string_view, 3> kNames{"Split", "Tabs", "Stack"};
        if (tag->name != "Split" && tag->name != "Tabs" && tag->name != "Stack")
            return unknown_variant("Node", tag->name, kNames);
        auto body = fields_of(*tag);
        if (!body) return std::unexpected(within(tag->name, std::move(body.error())));
        std::optional<JsonError> error;
        Node<P> node = Node<P>::tabs({});
        if (tag->name == "Split") {
            SplitAxis axis = SplitAxis::Horizontal;
            SplitSize size;
            std::optional<Node<P>> first, second;
            auto child = [depth](std::optional<Node<P>>& target) {
                return [&target, depth](const Json& j) -> std::optional<JsonError> {
                    auto value = read_at(j, depth + 1);
                    if (!value) return value.error();
                    target = std::move(*value);
                    return std::nullopt;
                };
            };
            const Field fields[] = {
                {"axis", true, into<SplitAxis>(axis)},
                {"size", true, into<SplitSize>(size)},
                {"first", true, child(first)},
                {"second", true, child(second)},
            };
            error = read_record(**body, "Split", fields, RecordForms::ObjectOnly, 0);
            if (!error) node = Node<P>::split(axis, size, std::move(*first), std::move(*second));
        } else if (tag->name == "Tabs") {
            typename Node<P>::Tabs tabs;
            const Field fields[] = {
                {"panels", true, into<std::vector<P>>(tabs.panels, &read_list<P>)},
                {"active", true, into<std::size_t>(tabs.active, &read_index)},
            };
            error = read_record(**body, "Tabs", fields, RecordForms::ObjectOnly, 0);
            if (!error) node.value = std::move(tabs);
        } else {
            typename Node<P>::Stack stack;
            const Field fields[] = {
                {"entries", true, into<std::vector<StackEntry<P>>>(stack.entries, &read_list<StackEntry<P>>)},
            };
            error = read_record(**body, "Stack", fields, RecordForms::ObjectOnly, 0);
            if (!error) node.value = std::move(stack);
        }
        if (error) return std::unexpected(within(tag->name, std::move(*error)));
        return node;
    }
};

template <class P>
struct JsonForm<Layout<P>> {
    static Json write(const Layout<P>& layout) {
        return Json{{"floating", json_detail::write_list(layout.floating)},
                    {"root", layout.root ? JsonForm<Node<P>>::write(*layout.root) : Json()}};
    }
    static JsonResult<Layout<P>> read(const Json& json) {
        using namespace json_detail;
        Layout<P> layout;
        const Field fields[] = {
            {"root", false, into_optional<Node<P>>(layout.root)},
            {"floating", true, into<std::vector<Floating<P>>>(layout.floating, &read_list<Floating<P>>)},
        };
        if (auto error = read_record(json, "Layout", fields, RecordForms::ObjectOrArray, 2))
            return std::unexpected(*error);
        return layout;
    }
};

template <class P>
struct JsonForm<Placement<P>> {
    static Json write(const Placement<P>& placement) {
        if (auto* tab = placement.as_tab())
            return Json{{"Tab", Json{{"before", tab->before ? JsonForm<P>::write(*tab->before) : Json()}}}};
        return Json{{"Split", JsonForm<Zone>::write(*placement.zone())}};
    }
    static JsonResult<Placement<P>> read(const Json& json) {
        using namespace json_detail;
        auto tag = read_tag(json, "Placement");
        if (!tag) return std::unexpected(tag.error());
        if (tag->name == "Split") {
            auto payload = payload_of(*tag);
            if (!payload) return std::unexpected(within("Split", std::move(payload.error())));
            auto zone = JsonForm<Zone>::read(**payload);
            if (!zone) return std::unexpected(within("Split", std::move(zone.error())));
            return Placement<P>::split(*zone);
        }
        if (tag->name == "Tab") {
            auto body = fields_of(*tag);
            if (!body) return std::unexpected(within("Tab", std::move(body.error())));
            std::optional<P> before;
            const Field fields[] = {{"before", false, into_optional<P>(before)}};
            if (auto error = read_record(**body, "Tab", fields, RecordForms::ObjectOnly, 0))
                return std::unexpected(within("Tab", std::move(*error)));
            return Placement<P>::tab(before);
        }
        static constexpr std::array<std::string_view, 2> kNames{"Tab", "Split"};
        return unknown_variant("Placement", tag->name, kNames);
    }
};

template <class P>
struct JsonForm<Location<P>> {
    static Json write(const Location<P>& location) {
        using namespace json_detail;
        Json stack;
        if (location.stack) stack = Json::array({location.stack->open, write_optional_f32(location.stack->height)});
        return Json{{"anchor", location.anchor ? JsonForm<P>::write(*location.anchor) : Json()},
                    {"floating", location.floating ? write_rect(*location.floating) : Json()},
                    {"placement", JsonForm<Placement<P>>::write(location.placement)},
                    {"sibling", write_list(location.sibling)},
                    {"size", location.size ? JsonForm<SplitSize>::write(*location.size) : Json()},
                    {"stack", stack}};
    }
    static JsonResult<StackState> read_stack(const Json& json) {
        using namespace json_detail;
        if (!json.is_array() || json.size() != 2)
            return refuse("expected an array of [open, height], found " + describe(json));
        auto open = read_bool(json[0]);
        if (!open) return std::unexpected(within("[0]", std::move(open.error())));
        auto height = read_optional_f32(json[1]);
        if (!height) return std::unexpected(within("[1]", std::move(height.error())));
        return StackState{*open, *height};
    }
    static JsonResult<Location<P>> read(const Json& json) {
        using namespace json_detail;
        Location<P> location;
        std::optional<Placement<P>> placement;
        auto stack = [&location](const Json& j) -> std::optional<JsonError> {
            if (j.is_null()) return location.stack.reset(), std::nullopt;
            auto value = read_stack(j);
            if (!value) return value.error();
            location.stack = *value;
            return std::nullopt;
        };
        auto sibling = [&location](const Json& j) -> std::optional<JsonError> {
            auto value = read_list<P>(j);
            if (!value) return value.error();
            location.sibling = std::move(*value);
            return std::nullopt;
        };
        const Field fields[] = {
            {"floating", false, into_optional<Rect>(location.floating)},
            {"anchor", false, into_optional<P>(location.anchor)},
            {"placement", true, into_holder<Placement<P>>(placement)},
            {"size", false, into_optional<SplitSize>(location.size)},
            {"stack", false, stack},
            {"sibling", false, sibling},
        };
        if (auto error = read_record(json, "Location", fields, RecordForms::ObjectOrArray, 5))
            return std::unexpected(*error);
        location.placement = std::move(*placement);
        return location;
    }
};

template <class P>
struct JsonForm<Action<P>> {
    using A = Action<P>;
    static constexpr std::array<std::string_view, 10> kNames{"Move",   "Float",        "Close",       "Activate",
                                                             "Open",   "OpenAt",       "MoveFloating", "ResizeSplit",
                                                             "SetStackOpen", "ResizeStack"};

    static Json write(const A& action) {
        using namespace json_detail;
        auto panel = [](const P& p) { return JsonForm<P>::write(p); };
        auto placement = [](const Placement<P>& p) { return JsonForm<Placement<P>>::write(p); };
        return std::visit(
            [&](const auto& a) -> Json {
                using T = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<T, typename A::Move>)
                    return Json{{"Move", {{"anchor", panel(a.anchor)}, {"panel", panel(a.panel)},
                                          {"placement", placement(a.placement)}}}};
                else if constexpr (std::is_same_v<T, typename A::Float>)
                    return Json{{"Float", {{"panel", panel(a.panel)}, {"rect", write_rect(a.rect)}}}};
                else if constexpr (std::is_same_v<T, typename A::Close>)
                    return Json{{"Close", {{"panel", panel(a.panel)}}}};
                else if constexpr (std::is_same_v<T, typename A::Activate>)
                    return Json{{"Activate", {{"panel", panel(a.panel)}}}};
                else if constexpr (std::is_same_v<T, typename A::Open>)
                    return Json{{"Open", {{"anchor", a.anchor ? panel(*a.anchor) : Json()}, {"panel", panel(a.panel)}}}};
                else if constexpr (std::is_same_v<T, typename A::OpenAt>)
                    return Json{{"OpenAt", {{"anchor", panel(a.anchor)}, {"panel", panel(a.panel)},
                                            {"placement", placement(a.placement)}}}};
                else if constexpr (std::is_same_v<T, typename A::MoveFloating>)
                    return Json{{"MoveFloating", {{"panel", panel(a.panel)}, {"rect", write_rect(a.rect)}}}};
                else if constexpr (std::is_same_v<T, typename A::ResizeSplit>)
                    return Json{{"ResizeSplit",
                                 {{"path", write_split_path(a.path)}, {"size", JsonForm<SplitSize>::write(a.size)}}}};
                else if constexpr (std::is_same_v<T, typename A::SetStackOpen>)
                    return Json{{"SetStackOpen", {{"open", a.open}, {"panel", panel(a.panel)}}}};
                else
                    return Json{{"ResizeStack", {{"height", write_optional_f32(a.height)}, {"panel", panel(a.panel)}}}};
            },
            action.value);
    }

    static JsonResult<A> read(const Json& json) {
        using namespace json_detail;
        auto tag = read_tag(json, "Action");
        if (!tag) return std::unexpected(tag.error());
        auto known = std::find(kNames.begin(), kNames.end(), tag->name);
        if (known == kNames.end()) return unknown_variant("Action", tag->name, kNames);
        auto body = fields_of(*tag);
        if (!body) return std::unexpected(within(tag->name, std::move(body.error())));
        auto result = read_fields(tag->name, **body);
        if (!result) return std::unexpected(within(tag->name, std::move(result.error())));
        return result;
    }

private:
    // The fields of each variant; a panel that must be present is read into an optional first
    // so that the panel type needs no default value.
    static JsonResult<A> read_fields(std::string_view name, const Json& body) {
        using namespace json_detail;
        std::optional<P> panel, anchor;
        std::optional<Placement<P>> placement;
        Rect rect;
        std::vector<bool> path;
        SplitSize size;
        bool open = true;
        std::optional<float> height;
        auto field_panel = Field{"panel", true, into_holder<P>(panel)};
        auto field_anchor = Field{"anchor", true, into_holder<P>(anchor)};
        auto field_placement = Field{"placement", true, into_holder<Placement<P>>(placement)};
        auto field_rect = Field{"rect", true, into<Rect>(rect, &read_rect)};
        std::vector<Field> fields;
        if (name == "Move" || name == "OpenAt") {
            fields = {field_panel, field_anchor, field_placement};
        } else if (name == "Float" || name == "MoveFloating") {
            fields = {field_panel, field_rect};
        } else if (name == "Close" || name == "Activate") {
            fields = {field_panel};
        } else if (name == "Open") {
            fields = {field_panel, Field{"anchor", false, into_optional<P>(anchor)}};
        } else if (name == "ResizeSplit") {
            fields = {Field{"path", true, into<std::vector<bool>>(path, &read_split_path)},
                      Field{"size", true, into<SplitSize>(size)}};
        } else if (name == "SetStackOpen") {
            fields = {field_panel, Field{"open", true, into<bool>(open, &read_bool)}};
        } else {
            fields = {field_panel, Field{"height", false, into<std::optional<float>>(height, &read_optional_f32)}};
        }
        if (auto error = read_record(body, name, fields, RecordForms::ObjectOnly, 0)) return std::unexpected(*error);
        if (name == "Move") return A(typename A::Move{*panel, *anchor, *placement});
        if (name == "OpenAt") return A(typename A::OpenAt{*panel, *anchor, *placement});
        if (name == "Float") return A(typename A::Float{*panel, rect});
        if (name == "MoveFloating") return A(typename A::MoveFloating{*panel, rect});
        if (name == "Close") return A(typename A::Close{*panel});
        if (name == "Activate") return A(typename A::Activate{*panel});
        if (name == "Open") return A(typename A::Open{*panel, anchor});
        if (name == "ResizeSplit") return A(typename A::ResizeSplit{std::move(path), size});
        if (name == "SetStackOpen") return A(typename A::SetStackOpen{*panel, open});
        return A(typename A::ResizeStack{*panel, height});
    }
};

}  // namespace tavrin::ui
