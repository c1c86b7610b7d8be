// Reading what pressing a push button does from its action dictionary.
#include <unordered_set>

#include "button_reading.hpp"
#include "objects.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/forms/button_action_script.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::forms {

namespace {

constexpr std::size_t kMaxOcgStateItems = 1024;
constexpr std::size_t kMaxNameClimb = 65;

using detail::entry;
using detail::Resolved;

// The action under A, else AA U, of one dictionary; AA D when `down` is asked.
std::optional<cos::Object> action_entry(const cos::Document& document, const cos::Dictionary& dict, bool down) {
    if (!down)
        if (const cos::Object* action = dict.get("A")) return *action;
    const Resolved aa = entry(document, dict, "AA");
    const cos::Dictionary* additional = aa.dictionary();
    if (!additional) return std::nullopt;
    if (const cos::Object* action = additional->get(down ? "D" : "U")) return *action;
    return std::nullopt;
}

// The action object: A or AA U of the field, then of each widget; after those
// lookups AA D the same way, where some producers put their reset and submit
// actions.
std::optional<cos::Object> find_action(const cos::Document& document, const cos::Dictionary& field,
                                       const std::vector<cos::ObjectId>& widgets) {
    for (bool down : {false, true}) {
        if (auto found = action_entry(document, field, down)) return found;
        for (const cos::ObjectId& id : widgets) {
            const detail::Held widget = detail::fetch(document, id);
            if (const cos::Dictionary* dict = widget.dict())
                if (auto found = action_entry(document, *dict, down)) return found;
        }
    }
    return std::nullopt;
}

// A field reference as its full name, else the referenced object's own text; a
// text string or name as its text.
std::optional<std::string> field_name_item(const cos::Document& document, const cos::Object& item) {
    if (const auto id = item.as_reference()) {
        if (std::optional<std::string> name = field_full_name(document, *id)) return name;
        const detail::Held held = detail::fetch(document, *id);
        return detail::object_text(*held.object);
    }
    return detail::object_text(item);
}

std::optional<ButtonAction> uri_action(const cos::Document& document, const cos::Dictionary& action) {
    std::optional<std::string> uri = detail::entry_text(document, action, "URI");
    if (!uri) return std::nullopt;
    return ButtonAction::Uri{std::move(*uri)};
}

std::optional<ButtonAction> go_to_action(const cos::Document& document, const cos::Dictionary& action,
                                         const detail::IdIndex& pages) {
    const Resolved destination = entry(document, action, "D");
    const cos::Array* array = destination.array();
    if (!array || array->empty()) return std::nullopt;
    const auto page = array->front().as_reference();
    if (!page) return std::nullopt;
    const auto found = pages.find(*page);
    if (found == pages.end()) return std::nullopt;
    return ButtonAction::GoToPage{found->second};
}

std::optional<ButtonAction> hide_action(const cos::Document& document, const cos::Dictionary& action) {
    ButtonAction::Hide hide;
    const Resolved targets = entry(document, action, "T");
    const auto add = [&](const cos::Object& item) {
        if (std::optional<std::string> name = field_name_item(document, item)) hide.targets.push_back(std::move(*name));
    };
    if (const cos::Array* array = targets.array()) {
        for (const cos::Object& item : *array) add(item);
    } else if (const cos::Object* single = action.get("T")) {
        add(*single);
    }
    const Resolved h = entry(document, action, "H");
    hide.hide = !(h && h->as_bool() == false);
    return ButtonAction(std::move(hide));
}

std::optional<ButtonAction> named_action(const cos::Dictionary& action) {
    const std::optional<std::string_view> name = action.get_name("N");
    if (!name) return std::nullopt;
    return ButtonAction::Named{base::utf8_lossy(*name)};
}

std::optional<ButtonAction> reset_action(const cos::Document& document, const cos::Dictionary& action) {
    ButtonAction::ResetForm reset;
    const Resolved fields = entry(document, action, "Fields");
    if (std::optional<cos::Array> items = cos::resolved_array_items(fields.get())) {
        for (const cos::Object& item : *items)
            if (std::optional<std::string> name = field_name_item(document, item)) reset.fields.push_back(std::move(*name));
    }
    const std::optional<std::int64_t> flags = entry(document, action, "Flags").integer();
    reset.exclude = flags && (*flags & 1) != 0;
    return ButtonAction(std::move(reset));
}

std::optional<ButtonAction> script_action(const cos::Document& document, const cos::Object& action) {
    const std::optional<std::string> script = widget_action_script(document, action);
    if (!script) return std::nullopt;
    return classify_button_script(*script);
}

std::optional<ButtonAction> submit_action(const cos::Document& document, const cos::Dictionary& action) {
    ButtonAction::SubmitForm submit;
    const Resolved target = entry(document, action, "F");
    if (const cos::Dictionary* spec = target.dictionary()) {
        submit.target = detail::entry_text(document, *spec, "F").value_or(std::string());
    } else if (target) {
        submit.target = detail::object_text(*target.get()).value_or(std::string());
    }
    return ButtonAction(std::move(submit));
}

std::optional<ButtonAction> ocg_state_action(const cos::Document& document, const cos::Dictionary& action) {
    ButtonAction::SetOcgState set;
    const Resolved state = entry(document, action, "State");
    if (const cos::Array* array = state.array()) {
        // The change the last name asked for: a reference after no name or an unknown one changes nothing.
        OcgStateChange current = OcgStateChange::On;
        bool named = false;
        const std::size_t count = std::min(array->size(), kMaxOcgStateItems);
        for (std::size_t i = 0; i < count; ++i) {
            const cos::Object& item = (*array)[i];
            if (const auto name = item.as_name()) {
                named = true;
                if (*name == "ON") current = OcgStateChange::On;
                else if (*name == "OFF") current = OcgStateChange::Off;
                else if (*name == "Toggle") current = OcgStateChange::Toggle;
                else named = false;
            } else if (const auto id = item.as_reference(); id && named) {
                set.entries.emplace_back(current, *id);
            }
        }
    }
    const Resolved preserve = entry(document, action, "PreserveRB");
    set.preserve_rb = !(preserve && preserve->as_bool() == false);
    return ButtonAction(std::move(set));
}

std::optional<ButtonAction> action_of(const cos::Document& document, const cos::Object& object,
                                      const detail::IdIndex& pages) {
    const cos::Dictionary* action = object.as_dictionary();
    if (!action) return std::nullopt;
    const std::optional<std::string_view> type = action->get_name("S");
    if (!type) return std::nullopt;
    if (*type == "URI") return uri_action(document, *action);
    if (*type == "GoTo") return go_to_action(document, *action, pages);
    if (*type == "Hide") return hide_action(document, *action);
    if (*type == "Named") return named_action(*action);
    if (*type == "ResetForm") return reset_action(document, *action);
    if (*type == "JavaScript") return script_action(document, object);
    if (*type == "SubmitForm") return submit_action(document, *action);
    if (*type == "SetOCGState") return ocg_state_action(document, *action);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> field_full_name(const cos::Document& document, cos::ObjectId id) {
    std::vector<std::string> parts;
    std::unordered_set<cos::ObjectId> met;
    std::optional<cos::ObjectId> next = id;
    while (next && met.size() < kMaxNameClimb && met.insert(*next).second) {
        const detail::Held held = detail::fetch(document, *next);
        const cos::Dictionary* dict = held.dict();
        if (!dict) return std::nullopt;
        if (std::optional<std::string> partial = detail::entry_text(document, *dict, "T"))
            parts.push_back(std::move(*partial));
        next = dict->get_reference("Parent");
    }
    if (parts.empty()) return std::nullopt;
    std::string name;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (it != parts.rbegin()) name += '.';
        name += *it;
    }
    return name;
}

std::optional<std::string> button_action_script(const cos::Document& document, cos::ObjectId field,
                                                const std::vector<cos::ObjectId>& widgets) {
    const detail::Held held = detail::fetch(document, field);
    const cos::Dictionary* dict = held.dict();
    if (!dict) return std::nullopt;
    const Resolved import = entry(document, *dict, "ZTXfaImage");
    if (import && import->as_bool() == true) return std::nullopt;
    const std::optional<cos::Object> found = find_action(document, *dict, widgets);
    if (!found) return std::nullopt;
    const cos::ObjectRef action = document.resolve(*found);
    const cos::Dictionary* action_dict = action->as_dictionary();
    if (!action_dict || action_dict->get_name("S") != "JavaScript") return std::nullopt;
    return widget_action_script(document, *action);
}

namespace detail {

std::optional<ButtonAction> read_button_action(const cos::Document& document, const cos::Dictionary& field,
                                               const std::vector<cos::ObjectId>& widgets, const IdIndex& pages) {
    const Resolved import = entry(document, field, "ZTXfaImage");
    if (import && import->as_bool() == true) return ButtonAction(ButtonAction::ImportIcon{});
    const std::optional<cos::Object> found = find_action(document, field, widgets);
    if (!found) return std::nullopt;
    const cos::ObjectRef action = document.resolve(*found);
    return action_of(document, *action, pages);
}

}  // namespace detail

}  // namespace zantorel::forms
