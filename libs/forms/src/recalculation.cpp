// Setting by name, recalculation in calculation order, reset to default values,
// and the changes of a free-standing script run.
#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "calculation_plans.hpp"
#include "field_faces.hpp"
#include "listed_value.hpp"
#include "objects.hpp"
#include "writes.hpp"
#include "zantorel/base/kept_objects.hpp"
#include "zantorel/base/kept_threads.hpp"
#include "zantorel/forms/calculation.hpp"
#include "zantorel/forms/values.hpp"

namespace zantorel::forms {

namespace {

bool takes_part(const FormField& field) {
    return !field.scripts.calculation.holds<FieldCalculation::None>() || field.scripts.custom_calculate.has_value();
}

// The fields of one reading by name: the first field of each name, and the fields
// of a group (a name and every name below it) in field order. Names that have no
// names below them (most) are answered from a table of names; the sorted list that
// finds the names below another is made the first time one is asked for.
class FieldNames {
public:
    explicit FieldNames(const std::vector<FormField>& fields) : fields_(fields), next_(fields.size(), kNone) {
        named_.reserve(fields.size());
        std::vector<std::size_t> last(fields.size(), kNone);  // the last field of each first field's name
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string_view name = fields[i].name;
            const auto [found, inserted] = named_.try_emplace(name, i);
            if (!inserted) {
                std::size_t& tail = last[found->second];
                next_[tail == kNone ? found->second : tail] = i;
                tail = i;
            }
            // Every shorter name this one lies below: "a.b.c" lies below "a.b" and "a".
            for (std::size_t end = name.size(); end > 0;) {
                const std::size_t dot = name.rfind('.', end - 1);
                if (dot == std::string_view::npos || !above_.insert(name.substr(0, dot)).second) break;
                end = dot;
            }
        }
    }

    std::optional<std::size_t> first(std::string_view name) const {
        const auto found = named_.find(name);
        if (found == named_.end()) return std::nullopt;
        return found->second;
    }

    // The first value of the field with the name and of each field below it, in
    // field order; fields without a value add nothing.
    std::vector<std::string> group_values(std::string_view name) const {
        std::vector<std::string> values;
        if (!above_.contains(name)) {
            if (const auto found = named_.find(name); found != named_.end())
                for (std::size_t i = found->second; i != kNone; i = next_[i])
                    if (!fields_[i].value.empty()) values.push_back(fields_[i].value.front());
            return values;
        }
        if (sorted_.empty()) sort_names();
        const auto [low, high] = std::equal_range(sorted_.begin(), sorted_.end(), name, Less{fields_});
        prefix_.assign(name);
        prefix_ += '.';
        auto below = std::lower_bound(sorted_.begin(), sorted_.end(), std::string_view(prefix_), Less{fields_});
        const auto below_end = std::find_if_not(below, sorted_.end(), [&](std::size_t i) {
            return std::string_view(fields_[i].name).starts_with(prefix_);
        });
        std::vector<std::size_t> members(low, high);
        members.insert(members.end(), below, below_end);
        std::sort(members.begin(), members.end());
        for (std::size_t i : members)
            if (!fields_[i].value.empty()) values.push_back(fields_[i].value.front());
        return values;
    }

private:
    struct Less {
        const std::vector<FormField>& fields;
        bool operator()(std::size_t a, std::string_view b) const { return fields[a].name < b; }
        bool operator()(std::string_view a, std::size_t b) const { return a < fields[b].name; }
    };

    void sort_names() const {
        sorted_.resize(fields_.size());
        for (std::size_t i = 0; i < fields_.size(); ++i) sorted_[i] = i;
        std::stable_sort(sorted_.begin(), sorted_.end(),
                         [&](std::size_t a, std::size_t b) { return fields_[a].name < fields_[b].name; });
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    const std::vector<FormField>& fields_;
    // Names of `fields_`, which outlives this: the first field of each name, the next
    // field of the same name after each field (kNone after the last), and the names
    // other names lie below.
    std::unordered_map<std::string_view, std::size_t> named_;
    std::vector<std::size_t> next_;
    std::unordered_set<std::string_view> above_;
    mutable std::vector<std::size_t> sorted_;  // made when a name with names below it is asked for
    mutable std::string prefix_;               // the group's prefix, kept for its buffer
};

// The fields CO lists, in its order (entries that are no reference left out).
std::vector<cos::ObjectId> listed_calculation_order(const cos::Document& document) {
    std::vector<cos::ObjectId> listed;
    const std::optional<cos::ObjectId> catalog_id = document.catalog_id();
    if (!catalog_id) return listed;
    const detail::Held catalog = detail::fetch(document, *catalog_id);
    if (!catalog.dict()) return listed;
    // Looked up where it stands: a copy of the form's dictionary copies its Fields.
    const detail::Resolved acroform = detail::entry(document, *catalog.dict(), "AcroForm");
    if (!acroform.dictionary()) return listed;
    const detail::Resolved entry = detail::entry(document, *acroform.dictionary(), "CO");
    if (const cos::Array* array = entry.array())
        for (const cos::Object& item : *array)
            if (const auto id = item.as_reference()) listed.push_back(*id);
    return listed;
}

// The names in calculation order: CO's fields first (as often as CO lists them),
// then every other field that takes part, in form order.
std::vector<std::string> calculation_order(const std::vector<cos::ObjectId>& listed,
                                           const std::vector<FormField>& fields) {
    std::vector<std::string> order;
    std::unordered_map<cos::ObjectId, std::size_t> by_id;
    for (std::size_t i = 0; i < fields.size(); ++i) by_id.try_emplace(fields[i].id, i);
    for (const cos::ObjectId& id : listed)
        if (const auto found = by_id.find(id); found != by_id.end()) order.push_back(fields[found->second].name);
    std::unordered_set<std::string> held(order.begin(), order.end());
    for (const FormField& field : fields)
        if (takes_part(field) && held.insert(field.name).second) order.push_back(field.name);
    return order;
}

FormResult<void> set_calculated_value(cos::Document& document, const FormField& field, const std::string& value) {
    return detail::edit_object(document, field.id,
                               [&](cos::Dictionary& dict) { dict.set("V", detail::text_string(value)); });
}

// A calculated value of a pass without field scripts: the field's object with the
// value and the faces of its widgets are made once the pass has found every value.
struct CalculatedValue {
    FormField field;
    std::string value;
    std::optional<cos::Object> with_value;  // none when the field's object is no dictionary
    std::vector<TextAppearance> faces;
};

// From this many values on, their objects and faces are made on several threads.
constexpr std::size_t kValuesMadeBeside = 32;
constexpr std::size_t kValueMakers = 4;

// Whether a script of the pass could read or change the document between two fields:
// a custom calculation, or a custom format whose text the face shows.
bool runs_field_scripts(const std::vector<FormField>& fields) {
    return std::any_of(fields.begin(), fields.end(), [](const FormField& field) {
        return takes_part(field) && (field.scripts.custom_calculate || field.scripts.custom_format);
    });
}

// The field's object with V set, and its faces, from the document as the pass found
// it; reads the document only.
void make_calculated_value(const cos::Document& document, CalculatedValue& calculated) {
    cos::Object object = *document.get_object(calculated.field.id.number);
    if (cos::Dictionary* dict = object.as_dictionary_mut()) {
        dict->set("V", detail::text_string(calculated.value));
        calculated.with_value = std::move(object);
    }
    calculated.faces = detail::build_field_faces(document, calculated.field, {calculated.value}, std::nullopt);
}

// Every value's object and faces: on several threads for many values, each thread
// taking the next value not taken yet.
void make_calculated_values(const cos::Document& document, std::vector<CalculatedValue>& values) {
    if (values.size() < kValuesMadeBeside) {
        for (CalculatedValue& value : values) make_calculated_value(document, value);
        return;
    }
    std::atomic<std::size_t> next{0};
    base::run_beside(kValueMakers, [&](std::size_t) {
        for (std::size_t i = next++; i < values.size(); i = next++) make_calculated_value(document, values[i]);
    });
}

// Each value stored, then its faces, in calculation order: the document ends as when
// each value is set and shown as soon as it is found (the new streams numbered alike).
FormResult<void> store_calculated_values(cos::Document& document, std::vector<CalculatedValue>& values) {
    for (CalculatedValue& value : values) {
        const cos::ObjectId id = value.field.id;
        if (!value.with_value) return std::unexpected(FormError(cos::CosError::not_dictionary(id)));
        document.set_object(id.number, id.generation, std::move(*value.with_value));
        if (auto stored = detail::store_field_faces(document, value.field, std::move(value.faces)); !stored)
            return stored;
    }
    return {};
}

// The first value of a field as a pass reads it; none for a field without values.
std::optional<std::string_view> first_value(const FormField& field) {
    if (field.value.empty()) return std::nullopt;
    return std::string_view(field.value.front());
}

// A pass without field scripts over one form, made once for the form's names, ids,
// kinds, calculations and CO, and kept while they stay: each step's field, the groups
// its calculation reads and the fields in them. A step's value is a function of the
// first values of those fields and of its own field, nothing else.
//
// Once a pass over a reading changed nothing, the first values of that reading are
// kept (a settled reading). A later pass over another reading of the same form then
// evaluates only the steps some of whose fields differ from the settled reading or
// were changed by an earlier step of the pass: every other step would find what it
// found on the settled reading, no change. So it changes exactly what evaluating
// every step changes, in the same order. After the pass, the reading is settled again
// unless a step read a field that a later step (or the step itself, through its own
// groups) changed; then the next pass evaluates every step.
class CalculationPlan {
public:
    CalculationPlan(std::vector<cos::ObjectId> listed, const std::vector<FormField>& fields)
        : listed_(std::move(listed)), settled_(fields.size()) {
        names_.reserve(fields.size());
        ids_.reserve(fields.size());
        kinds_.reserve(fields.size());
        calculations_.reserve(fields.size());
        for (const FormField& field : fields) {
            names_.push_back(field.name);
            ids_.push_back(field.id);
            kinds_.push_back(field.kind);
            calculations_.push_back(field.scripts.calculation);
        }
        make_steps(fields);
    }

    // Whether the plan was made for a form of these fields and this CO.
    bool fits(const std::vector<cos::ObjectId>& listed, const std::vector<FormField>& fields) const {
        if (fields.size() != names_.size() || listed != listed_) return false;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const FormField& field = fields[i];
            if (field.kind != kinds_[i] || field.id != ids_[i] || field.name != names_[i] ||
                field.scripts.calculation != calculations_[i])
                return false;
        }
        return true;
    }

    // One pass over `working` (a reading of this form): the values found go into
    // `working` and `calculated`, in calculation order; the number of values changed.
    std::size_t run(std::vector<FormField>& working, std::vector<CalculatedValue>& calculated) {
        std::vector<char> dirty(working.size(), 0);
        const bool every_step = !settled_known_;
        if (!every_step)
            for (std::size_t i : involved_)
                if (first_value(working[i]) != settled_[i]) dirty[i] = 1;
        constexpr std::size_t kUnchanged = static_cast<std::size_t>(-1);
        std::vector<std::size_t> changed_at(working.size(), kUnchanged);
        std::vector<std::size_t> changed_fields;
        std::size_t changed = 0;
        for (std::size_t s = 0; s < steps_.size(); ++s) {
            const Step& step = steps_[s];
            if (!every_step && !std::any_of(step.inputs.begin(), step.inputs.end(), [&](std::size_t i) { return dirty[i]; }))
                continue;
            FormField& field = working[step.field];
            const std::string current = field.value.empty() ? std::string() : field.value.front();
            const std::optional<std::string> result = evaluate_calculation(
                field.scripts.calculation, [&](std::string_view group) { return group_values(step, working, group); });
            if (!result || *result == current) continue;
            if (field.kind != FieldKind::Text && field.kind != FieldKind::Combo) continue;
            calculated.push_back(CalculatedValue{field, *result, std::nullopt, {}});
            field.value = {*result};
            dirty[step.field] = 1;
            if (changed_at[step.field] == kUnchanged) changed_fields.push_back(step.field);
            changed_at[step.field] = s;
            ++changed;
        }
        settle(working, dirty, changed_at, every_step);
        return changed;
    }

private:
    struct Group {
        std::string name;
        std::vector<std::size_t> members;  // in field order
    };
    struct Step {
        std::size_t field;
        std::vector<Group> groups;
        std::vector<std::size_t> inputs;  // the members of every group, then the field itself
    };

    void make_steps(const std::vector<FormField>& fields) {
        const FieldNames names(fields);
        std::vector<std::size_t> sorted(fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) sorted[i] = i;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](std::size_t a, std::size_t b) { return fields[a].name < fields[b].name; });
        std::vector<char> involved(fields.size(), 0);
        for (const std::string& name : calculation_order(listed_, fields)) {
            const std::optional<std::size_t> index = names.first(name);
            if (!index || fields[*index].scripts.calculation.holds<FieldCalculation::None>()) continue;
            Step step{*index, {}, {}};
            // Which groups a calculation reads follows from its text alone.
            evaluate_calculation(fields[*index].scripts.calculation, [&](std::string_view group) {
                if (std::none_of(step.groups.begin(), step.groups.end(), [&](const Group& g) { return g.name == group; }))
                    step.groups.push_back(Group{std::string(group), members(fields, sorted, group)});
                return std::vector<std::string>();
            });
            for (const Group& group : step.groups)
                step.inputs.insert(step.inputs.end(), group.members.begin(), group.members.end());
            step.inputs.push_back(step.field);
            for (std::size_t i : step.inputs) involved[i] = 1;
            steps_.push_back(std::move(step));
        }
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (involved[i]) involved_.push_back(i);
    }

    // The fields of a group: the name itself and every name below it, in field order.
    static std::vector<std::size_t> members(const std::vector<FormField>& fields, const std::vector<std::size_t>& sorted,
                                            std::string_view group) {
        const auto less_than = [&](std::size_t i, std::string_view name) { return fields[i].name < name; };
        const std::string prefix = std::string(group) + '.';
        std::vector<std::size_t> found;
        for (auto it = std::lower_bound(sorted.begin(), sorted.end(), group, less_than);
             it != sorted.end() && fields[*it].name == group; ++it)
            found.push_back(*it);
        for (auto it = std::lower_bound(sorted.begin(), sorted.end(), std::string_view(prefix), less_than);
             it != sorted.end() && std::string_view(fields[*it].name).starts_with(prefix); ++it)
            found.push_back(*it);
        std::sort(found.begin(), found.end());
        return found;
    }

    // The first value of each field of the group that has one, in field order.
    std::vector<std::string> group_values(const Step& step, const std::vector<FormField>& working,
                                          std::string_view group) const {
        std::vector<std::string> values;
        const auto found =
            std::find_if(step.groups.begin(), step.groups.end(), [&](const Group& g) { return g.name == group; });
        if (found == step.groups.end()) return FieldNames(working).group_values(group);
        for (std::size_t i : found->members)
            if (!working[i].value.empty()) values.push_back(working[i].value.front());
        return values;
    }

    // Keeps the reading's first values when a pass over it would change nothing.
    void settle(const std::vector<FormField>& working, const std::vector<char>& dirty,
                const std::vector<std::size_t>& changed_at, bool every_step) {
        constexpr std::size_t kUnchanged = static_cast<std::size_t>(-1);
        bool settles = true;
        for (std::size_t s = 0; s < steps_.size() && settles; ++s) {
            const Step& step = steps_[s];
            for (std::size_t k = 0; k + 1 < step.inputs.size() && settles; ++k)
                if (changed_at[step.inputs[k]] != kUnchanged && changed_at[step.inputs[k]] >= s) settles = false;
            if (changed_at[step.field] != kUnchanged && changed_at[step.field] > s) settles = false;
        }
        settled_known_ = settles;
        if (!settles) return;
        for (std::size_t i : involved_) {
            if (!every_step && !dirty[i]) continue;
            const std::optional<std::string_view> value = first_value(working[i]);
            settled_[i] = value ? std::optional<std::string>(*value) : std::nullopt;
        }
    }

    // The form the plan was made for.
    std::vector<cos::ObjectId> listed_;
    std::vector<std::string> names_;
    std::vector<cos::ObjectId> ids_;
    std::vector<FieldKind> kinds_;
    std::vector<FieldCalculation> calculations_;
    // The steps in calculation order, and every field some step reads.
    std::vector<Step> steps_;
    std::vector<std::size_t> involved_;
    // The first values of the involved fields in the settled reading, when one is known.
    std::vector<std::optional<std::string>> settled_;
    bool settled_known_ = false;
};

// The plans of the last few forms recalculated. A pass takes its plan out while it
// runs and gives it back after, so passes on other threads make their own.
base::KeptObjects<CalculationPlan, 4>& kept_plans() {
    static auto* plans = new base::KeptObjects<CalculationPlan, 4>;  // lives as long as the program
    return *plans;
}

// A pass without field scripts: every value is found first through the form's plan,
// then the fields' objects and faces are made and stored.
FormResult<std::size_t> recalculate_values_first(cos::Document& document, std::vector<FormField>& working) {
    std::vector<cos::ObjectId> listed = listed_calculation_order(document);
    std::unique_ptr<CalculationPlan> plan =
        kept_plans().take_if([&](const CalculationPlan& kept) { return kept.fits(listed, working); });
    if (!plan) plan = std::make_unique<CalculationPlan>(std::move(listed), working);
    std::vector<CalculatedValue> calculated;
    const std::size_t changed = plan->run(working, calculated);
    kept_plans().give_back(std::move(plan));
    make_calculated_values(document, calculated);
    if (auto stored = store_calculated_values(document, calculated); !stored) return std::unexpected(stored.error());
    return changed;
}

// One pass of recalculation over `working`, a reading of the document as it stands;
// the values it sets go into the reading too. Without field scripts in the pass no
// value depends on the document, only on the reading (recalculate_values_first). With
// them each value is stored and shown as soon as it is found, before the next script.
FormResult<std::size_t> recalculate_from(cos::Document& document, FieldTextHook& hook,
                                         std::vector<FormField>& working) {
    if (std::none_of(working.begin(), working.end(), takes_part)) return 0;
    if (!runs_field_scripts(working)) return recalculate_values_first(document, working);
    const std::vector<std::string> order = calculation_order(listed_calculation_order(document), working);
    std::optional<FieldNames> names(std::in_place, working);
    std::size_t changed = 0;
    for (const std::string& name : order) {
        const std::optional<std::size_t> index = names->first(name);
        if (!index) continue;
        // A script may read the form again into `working`: the field is a copy.
        const FormField field = working[*index];
        const std::string current = field.value.empty() ? std::string() : field.value.front();
        std::optional<std::string> result;
        if (field.scripts.custom_calculate) {
            FieldScriptResult run =
                hook.run_field_script(FieldScriptKind::Calculate, *field.scripts.custom_calculate, field, current, working);
            if (auto applied = apply_script_field_changes(document, run.changes, field.name); !applied)
                return std::unexpected(applied.error());
            if (!run.changes.empty()) {
                names.reset();
                working = read_form_fields(document);
                names.emplace(working);
            }
            if (run.accepted) result = std::move(run.value);
        } else {
            result = evaluate_calculation(field.scripts.calculation,
                                          [&](std::string_view group) { return names->group_values(group); });
        }
        if (!result || *result == current) continue;
        if (field.kind != FieldKind::Text && field.kind != FieldKind::Combo) continue;
        if (auto set = set_calculated_value(document, field, *result); !set) return std::unexpected(set.error());
        if (auto shown = refresh_field_appearances(document, field, {*result}, hook); !shown)
            return std::unexpected(shown.error());
        if (const std::optional<std::size_t> now = names->first(name)) working[*now].value = {*result};
        ++changed;
    }
    return changed;
}

// The checks of setting by name against `fields`, then the value.
FormResult<void> apply_named_value(cos::Document& document, const std::vector<FormField>& fields,
                                   std::string_view name, const FieldValue& value, FieldTextHook& hook) {
    if (fields.empty()) return std::unexpected(FormError::no_fields());
    const auto found = std::find_if(fields.begin(), fields.end(), [&](const FormField& f) { return f.name == name; });
    if (found == fields.end()) return std::unexpected(FormError::no_such_field(std::string(name)));
    if (found->is_read_only()) return std::unexpected(FormError::read_only(std::string(name)));
    return apply_field_value(document, *found, value, hook);
}

// The fields of the reading last let go, kept to be copied over.
class SpareReading {
public:
    void keep(std::unique_ptr<std::vector<FormField>> fields) {
        std::lock_guard lock(mutex_);
        std::swap(spare_, fields);  // the one kept before goes outside the lock
    }
    std::vector<FormField> take() {
        std::unique_ptr<std::vector<FormField>> taken;
        {
            std::lock_guard lock(mutex_);
            taken = std::move(spare_);
        }
        return taken ? std::move(*taken) : std::vector<FormField>();
    }

private:
    std::mutex mutex_;
    std::unique_ptr<std::vector<FormField>> spare_;
};

SpareReading& spare_reading() {
    static auto* spare = new SpareReading;  // lives as long as the program
    return *spare;
}

// Copies `reading` over `into`, leaving the fields that already read alike: `into` is
// mostly a reading of an earlier state of the same form, which differs in a few values.
void copy_over(const std::vector<FormField>& reading, std::vector<FormField>& into) {
    if (into.size() > reading.size()) into.erase(into.begin() + static_cast<std::ptrdiff_t>(reading.size()), into.end());
    for (std::size_t i = 0; i < into.size(); ++i)
        if (!(into[i] == reading[i])) into[i] = reading[i];
    into.insert(into.end(), reading.begin() + static_cast<std::ptrdiff_t>(into.size()), reading.end());
}

// Readings from this size on are copied on a kept thread while the value is set:
// the copy of a form of thousands of fields takes about as long as setting a value.
constexpr std::size_t kReadingCopiedBeside = 256;

// The copy of a reading into `into`, made beside the caller for a large reading and
// here for a small one; it is done once wait() returned, or when this goes.
class ReadingCopy {
public:
    ReadingCopy(const std::vector<FormField>& reading, std::vector<FormField>& into) {
        if (reading.size() >= kReadingCopiedBeside) {
            into = spare_reading().take();
            try {
                copied_ = base::run_on_kept_thread([&reading, &into] { copy_over(reading, into); });
                return;
            } catch (const std::system_error&) {
                // No thread to be had: copied here.
            }
        }
        into = reading;
    }
    ReadingCopy(const ReadingCopy&) = delete;
    ReadingCopy& operator=(const ReadingCopy&) = delete;
    ~ReadingCopy() {
        if (copied_.valid()) copied_.wait();
    }
    // Throws what the copy threw (std::bad_alloc).
    void wait() {
        if (copied_.valid()) copied_.get();
    }

private:
    std::future<void> copied_;
};

}  // namespace

std::shared_ptr<const std::vector<FormField>> shared_reading(std::vector<FormField> fields) {
    // Made here, not const: the fields let go are kept to be written over.
    return std::shared_ptr<const std::vector<FormField>>(new std::vector<FormField>(std::move(fields)),
                                                         [](const std::vector<FormField>* let_go) {
                                                             spare_reading().keep(std::unique_ptr<std::vector<FormField>>(
                                                                 const_cast<std::vector<FormField>*>(let_go)));
                                                         });
}

FormResult<void> set_field_value(cos::Document& document, std::string_view name, const FieldValue& value) {
    return set_field_value_with(document, name, value, text_for_appearance());
}

FormResult<void> set_field_value_with(cos::Document& document, std::string_view name, const FieldValue& value,
                                      FieldTextHook& hook) {
    const detail::FaceSharing sharing;
    if (auto applied = apply_named_value(document, read_form_fields(document), name, value, hook); !applied)
        return applied;
    if (auto recalculated = recalculate_fields(document, hook); !recalculated)
        return std::unexpected(recalculated.error());
    return {};
}

namespace {

// Brings `fields` up to date once a value was set since `before_value`: the fields
// whose objects changed are read again, then the form is recalculated (when any field
// is calculated) and the fields whose objects changed since `before_value` are read
// again, those the recalculation changed among them (the filled field read again
// reads as before; no second mark is taken, which would copy every change so far).
FormResult<void> recalculate_after_value(cos::Document& document, const cos::ChangeMark& before_value,
                                         std::vector<FormField>& fields, FieldTextHook& hook) {
    reread_changed_field_values(document, before_value, fields);
    if (std::none_of(fields.begin(), fields.end(), takes_part)) return {};
    if (auto recalculated = recalculate_from(document, hook, fields); !recalculated)
        return std::unexpected(recalculated.error());
    reread_changed_field_values(document, before_value, fields);
    return {};
}

}  // namespace

FormResult<std::vector<FormField>> set_field_value_in(cos::Document& document, const std::vector<FormField>& reading,
                                                      std::string_view name, const FieldValue& value,
                                                      FieldTextHook& hook) {
    const detail::FaceSharing sharing;
    std::vector<FormField> fields;
    ReadingCopy copy(reading, fields);
    const cos::ChangeMark before_value = cos::change_mark(document);
    if (auto applied = apply_named_value(document, reading, name, value, hook); !applied)
        return std::unexpected(applied.error());
    copy.wait();
    if (auto updated = recalculate_after_value(document, before_value, fields, hook); !updated)
        return std::unexpected(updated.error());
    return fields;
}

FormResult<void> set_field_value_in_place(cos::Document& document, std::vector<FormField>& fields,
                                          std::string_view name, const FieldValue& value, FieldTextHook& hook) {
    const detail::FaceSharing sharing;
    const cos::ChangeMark before_value = cos::change_mark(document);
    if (auto applied = apply_named_value(document, fields, name, value, hook); !applied) {
        reread_changed_field_values(document, before_value, fields);
        return applied;
    }
    return recalculate_after_value(document, before_value, fields, hook);
}

std::future<void> prepare_recalculation(const cos::Document& document,
                                        std::shared_ptr<const std::vector<FormField>> fields) {
    if (fields && std::any_of(fields->begin(), fields->end(), takes_part) && !runs_field_scripts(*fields)) {
        try {
            return base::run_on_kept_thread([listed = listed_calculation_order(document), fields = std::move(fields)] {
                kept_plans().give_back(std::make_unique<CalculationPlan>(listed, *fields));
            });
        } catch (const std::system_error&) {
            // No thread to be had: the first pass makes its plan.
        }
    }
    std::promise<void> none;
    none.set_value();
    return none.get_future();
}

void detail::forget_calculation_plans() { kept_plans().forget(); }

FormResult<std::size_t> recalculate_fields(cos::Document& document, FieldTextHook& hook) {
    const detail::FaceSharing sharing;
    std::vector<FormField> working = read_form_fields(document);
    return recalculate_from(document, hook, working);
}

FormResult<std::size_t> recalculate_form(cos::Document& document) {
    return recalculate_fields(document, text_for_appearance());
}

FormResult<std::size_t> reset_fields(cos::Document& document, const std::optional<std::vector<std::string>>& names) {
    const std::vector<FormField> fields = read_form_fields(document);
    if (fields.empty()) return std::unexpected(FormError::no_fields());
    std::unordered_set<std::string> selected;
    if (names) {
        const FieldNames known(fields);
        for (const std::string& name : *names)
            if (!known.first(name)) return std::unexpected(FormError::no_such_field(name));
        selected.insert(names->begin(), names->end());
    }
    const detail::FaceSharing sharing;
    std::size_t count = 0;
    for (const FormField& field : fields) {
        if (names && !selected.contains(field.name)) continue;
        if (field.value == field.default_value) continue;
        const std::optional<FieldValue> value = detail::listed_value(field.kind, field.default_value);
        if (!value) continue;
        FormField free = field;
        free.flags &= ~FieldFlag::NoToggleToOff;
        if (auto applied = apply_field_value(document, free, *value, text_for_appearance()); !applied)
            return std::unexpected(applied.error());
        ++count;
    }
    if (auto recalculated = recalculate_form(document); !recalculated) return std::unexpected(recalculated.error());
    return count;
}

FormResult<void> apply_field_changes(cos::Document& document, const std::vector<ScriptFieldChange>& changes,
                                     FieldTextHook& hook) {
    const detail::FaceSharing sharing;
    if (auto applied = apply_script_field_changes(document, changes, ""); !applied) return applied;
    if (auto recalculated = recalculate_fields(document, hook); !recalculated)
        return std::unexpected(recalculated.error());
    return {};
}

}  // namespace zantorel::forms
