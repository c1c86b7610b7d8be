#include "undrawn_notices.hpp"

#include <map>
#include <set>
#include <string>
#include <unordered_set>

#include "services.hpp"
#include "zantorel/cos/changes.hpp"
#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/content/page.hpp"

namespace zantorel::engine {

namespace {

struct IdLess {
    bool operator()(const cos::ObjectId& a, const cos::ObjectId& b) const {
        return std::pair(a.number, a.generation) < std::pair(b.number, b.generation);
    }
};

using WidgetNames = std::map<cos::ObjectId, std::string, IdLess>;

// Each widget's field name; a widget two fields list keeps the later field's name.
WidgetNames widget_field_names(const cos::Document& document) {
    WidgetNames names;
    for (const FormField& field : services::read_form_fields(document))
        for (const forms::FieldWidget& widget : field.widgets) names[widget.id] = field.name;
    return names;
}

// The old object under the same id is the same annotation with the same appearance
// and the same recorded character.
bool unchanged(const cos::Document& before, const cos::ObjectId& id, const cos::Dictionary& now, char32_t character) {
    const cos::ObjectRef old = before.get_object(id.number);
    if (before.generation(id.number) != id.generation) return false;
    const cos::Dictionary* dict = old->as_dictionary();
    if (!dict || old->as_stream()) return false;
    const cos::Object* old_ap = dict->get("AP");
    const cos::Object* new_ap = now.get("AP");
    const bool same_ap = (!old_ap && !new_ap) || (old_ap && new_ap && *old_ap == *new_ap);
    return same_ap && fonts::recorded_undrawn_char(*dict) == character;
}

// The object numbers `after` holds otherwise than `before`, when `after` is a later
// state of `before`: an annotation object outside them is the same object in both.
// The two overlays share the blocks of entries neither changed: one walk over the
// blocks that differ finds the entries added, removed or replaced.
std::optional<std::unordered_set<std::uint32_t>> changed_objects(const cos::Document& before,
                                                                 const cos::Document& after) {
    if (!before.identity_token() || before.identity_token() != after.identity_token()) return std::nullopt;
    std::unordered_set<std::uint32_t> numbers;
    cos::Overlay::for_each_difference(before.overlay(), after.overlay(),
                                      [&](std::uint32_t number) { numbers.insert(number); });
    return numbers;
}

}  // namespace

std::vector<UndrawnNotice> undrawn_notices(const cos::Document& before, const cos::Document& after) {
    std::vector<UndrawnNotice> notices;
    const std::optional<std::unordered_set<std::uint32_t>> changed = changed_objects(before, after);
    const std::vector<content::PageRef> pages = content::list_pages(after);
    if (pages.empty()) return notices;
    const bool need_appearances = forms::need_appearances(after);
    std::optional<WidgetNames> names;
    std::set<std::string> named;
    for (std::uint64_t index = 0; index < pages.size(); ++index) {
        const cos::Object* annots_value = pages[index].dict.get("Annots");
        if (!annots_value) continue;
        const cos::ObjectRef annots = after.resolve(*annots_value);
        const cos::Array* list = annots->as_array();
        if (!list) continue;
        for (const cos::Object& entry : *list) {
            // An annotation object neither changed nor renumbered reads as unchanged.
            if (const auto id = entry.as_reference(); id && changed && !changed->contains(id->number) &&
                                                      before.generation(id->number) == id->generation)
                continue;
            const cos::ObjectRef annotation = after.resolve(entry);
            const cos::Dictionary* dict = annotation->as_dictionary();
            if (!dict || annotation->as_stream()) continue;
            const auto character = fonts::recorded_undrawn_char(*dict);
            if (!character) continue;
            const auto id = entry.as_reference();
            if (id && unchanged(before, *id, *dict, *character)) continue;
            UndrawnNotice notice{std::nullopt, index, *character, false};
            if (dict->get_name("Subtype") == std::optional<std::string_view>("Widget")) {
                if (!names) names = widget_field_names(after);
                const auto found = id ? names->find(*id) : names->end();
                std::string name = found != names->end() ? found->second : std::string();
                if (!named.insert(name).second) continue;
                notice.field_name = std::move(name);
                notice.need_appearances = need_appearances;
            }
            notices.push_back(std::move(notice));
        }
    }
    return notices;
}

}  // namespace zantorel::engine
