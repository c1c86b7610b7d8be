// Event runs of a laid-out XFA form: which scripts run in which order under which
// limits, and how what each script asked for becomes changes of the document. An
// XFA form written as static pages keeps its state twice, in the AcroForm fields and in
// the XFA data (from which it is laid out again), so a scripted value goes to both; the
// changes wait in the run and are written at its end, before a data reset and before
// every new layout.
#include "zantorel/engine/xfa_events.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <utility>

#include "document_state.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/javascript.hpp"
#include "zantorel/engine/script_permission.hpp"
#include "zantorel/forms/tab_order.hpp"
#include "zantorel/forms/values.hpp"
#include "zantorel/xfa/convert.hpp"
#include "zantorel/xfa/data_store.hpp"
#include "zantorel/xfa/script_view.hpp"

namespace zantorel::engine {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kMaxScriptRuns = 2000;
constexpr std::uint64_t kRunBudgetMs = 3000;
constexpr std::uint64_t kUserEventBudgetMs = 5000;
constexpr std::size_t kMaxListedEntries = 100;
constexpr std::size_t kMaxConsoleLines = 1000;
constexpr std::uint64_t kMaxRelayouts = 50;
constexpr std::size_t kMaxNodeDepth = 64;

// What a run knows of one AcroForm field.
struct FieldInfo {
    std::vector<std::string> values;
    std::string on_state;
    bool multi_select = false;
    FieldKind kind = FieldKind::Text;
};

// The parent an instance operation works on, and the instance.
struct InstanceTarget {
    xfa::DataPath parent;
    std::string parent_path;
    std::string name;
    std::uint64_t occurrence = 0;
};

std::string joined(const std::vector<std::string>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "\n" : "") + values[i];
    return out;
}

// A data path as a map key.
std::string path_key(const xfa::DataPath& path) {
    std::string out;
    for (const xfa::DataStep& step : path) out += step.name + '[' + std::to_string(step.occurrence) + "]/";
    return out;
}

js::XfaInputNode input_node(const xfa::ScriptNode& node, std::size_t depth) {
    js::XfaInputNode out;
    out.max_occurrence = node.occur_max;
    out.name = node.name;
    out.som = node.path;
    out.value = node.value;
    out.presence = node.presence;
    out.access = node.access;
    out.min_occurrence = node.occur_min;
    out.instance_index = node.index;
    out.numeric = node.numeric;
    out.repeatable = node.repeatable;
    // The session numbers the kinds one higher, the form itself being 0.
    out.kind = node.kind == xfa::ScriptNode::kEmpty ? js::XfaNodeKind::None
                                                    : static_cast<js::XfaNodeKind>(node.kind + 1);
    if (depth < kMaxNodeDepth) {
        out.children.reserve(node.children.size());
        for (const xfa::ScriptNode& child : node.children) out.children.push_back(input_node(child, depth + 1));
    }
    return out;
}

const xfa::ScriptNode* find_script_node(const xfa::ScriptNode& node, std::string_view path, std::size_t depth) {
    if (depth > kMaxNodeDepth) return nullptr;
    if (node.path == path && node.kind != xfa::ScriptNode::kField) return &node;
    for (const xfa::ScriptNode& child : node.children)
        if (const xfa::ScriptNode* hit = find_script_node(child, path, depth + 1)) return hit;
    return nullptr;
}

std::optional<InstanceTarget> resolve_instance_target(const xfa::XfaForm& form, std::string_view path) {
    xfa::DataPath steps = form.node_at_path(path);
    if (steps.empty()) return std::nullopt;
    InstanceTarget out;
    out.name = steps.back().name;
    out.occurrence = steps.back().occurrence;
    steps.pop_back();
    out.parent = std::move(steps);
    const std::size_t dot = path.rfind('.');
    out.parent_path = dot == std::string_view::npos ? std::string() : std::string(path.substr(0, dot));
    return out;
}

// A character as a console line writes it: the usual escapes, else \u{hex} for one that
// does not print.
std::string escaped_character(char32_t c) {
    switch (c) {
        case 0: return "\\0";
        case '\t': return "\\t";
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '"': return "\\\"";
        case '\'': return "\\'";
        case '\\': return "\\\\";
        default: break;
    }
    char hex[16];
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
        std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(c));
        return hex;
    }
    std::string out;
    base::append_utf8(out, c);
    return out;
}

std::string undrawn_line(const forms::UndrawnFieldChar& record) {
    char code[16];
    std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(record.character));
    return "form field " + record.name + " holds \"" + escaped_character(record.character) + "\" (U+" + code +
           "), which its font can't draw: it shows ? in its place";
}

class EventRun {
public:
    EventRun(cos::Document& document, const xfa::XfaForm& form, XfaScriptContext& context, std::uint64_t budget_ms)
        : document_(document), form_(form), context_(context), budget_ms_(budget_ms), started_(Clock::now()) {
        data_ = xfa::load_xfa(document_);
        overrides_ = xfa::read_xfa_overrides(document_);
    }

    // The scripts of the view for one path (any path when empty) and activity, copied so
    // that later changes of the view leave the list alone.
    std::vector<xfa::ScriptRecord> scripts(std::string_view path, std::string_view activity) {
        std::vector<xfa::ScriptRecord> out;
        for (const xfa::ScriptRecord& record : ensure_script_view().scripts)
            if (record.trigger == activity && (path.empty() || record.path == path)) out.push_back(record);
        return out;
    }

    std::vector<xfa::ScriptRecord> open_scripts() {
        std::vector<xfa::ScriptRecord> out;
        for (const xfa::ScriptRecord& record : ensure_script_view().scripts)
            if (record.trigger == "initialize" || record.trigger == "docReady") out.push_back(record);
        return out;
    }

    void renew_budget(std::uint64_t budget_ms) {
        started_ = Clock::now();
        budget_ms_ = budget_ms;
    }

    // An error, nothing (not run) or the reply with its effects applied.
    std::expected<std::optional<js::XfaReply>, std::string> run_scripted_event(const xfa::ScriptRecord& record,
                                                                               std::string value) {
        if (runs_ >= kMaxScriptRuns || elapsed_ms() >= budget_ms_ || context_.stopped) {
            ++skipped_;
            return std::nullopt;
        }
        ++runs_;
        ensure_script_view();
        const bool interactive = record.trigger == "click" || record.trigger == "exit" || record.trigger == "change" ||
                                 record.trigger == "enter";
        js::XfaRequest request;
        request.form_tree = form_tree();
        request.script = record.script;
        request.event_name = record.trigger;
        request.node_path = record.path;
        request.new_text = std::move(value);
        request.time_limit = js::ScriptTimeLimit{interactive ? 3u : 1u, 0};
        request.limits = interactive ? js::ScriptLimits{} : js::ScriptLimits{100'000, 64};
        request.formcalc = record.formcalc;
        if (!session_) session_.emplace(js::XfaDocumentInfo{"", 0, context_.session_setting}, context_.session_options);
        js::XfaReply reply = js::run_xfa_session(*session_, std::move(request));
        if (reply.stopped) {
            context_.stopped = true;
            session_.reset();
        }
        push_console_lines(reply.console_lines);
        const std::string where = record.path + " (" + record.trigger + "): ";
        for (const std::string& note : reply.notes) push_error(where + note);
        if (reply.error) {
            push_error(where + *reply.error);
            return reply;
        }
        if (auto applied = apply_effects(record, reply.effects); !applied) return std::unexpected(applied.error());
        return reply;
    }

    std::expected<void, std::string> run_calculations() {
        for (const xfa::ScriptRecord& record : scripts("", "calculate")) {
            auto ran = run_scripted_event(record, std::string());
            if (!ran) return std::unexpected(ran.error());
            if (!*ran) continue;
            const js::XfaReply& reply = **ran;
            if (reply.error || !reply.result) continue;
            const bool set_itself = std::ranges::any_of(reply.effects, [&](const js::XfaEffect& e) {
                return e.kind == js::XfaEffectKind::ValueChange && e.target == record.path;
            });
            if (!set_itself) set_xfa_value(record.path, *reply.result);
        }
        return {};
    }

    std::expected<void, std::string> run_field_scripts(const std::vector<std::string>& changed) {
        for (const std::string& name : changed) {
            const auto som = field_soms().find(name);
            if (som == field_soms().end()) continue;
            const auto& infos = field_info_map();
            const auto info = infos.find(name);
            const std::string value = info == infos.end() ? std::string() : joined(info->second.values);
            for (std::string_view activity : {"change", "exit"})
                for (const xfa::ScriptRecord& record : scripts(som->second, activity))
                    if (auto ran = run_scripted_event(record, value); !ran) return std::unexpected(ran.error());
            for (const xfa::ScriptRecord& record : scripts(som->second, "validate")) {
                auto ran = run_scripted_event(record, value);
                if (!ran) return std::unexpected(ran.error());
                if (!*ran) continue;
                const bool valid = (*ran)->result_flag.value_or(false) && !(*ran)->error;
                if (!valid && !base::trim_white_space(value).empty())
                    push_message(record.message.value_or(name + ": the value is not valid"));
            }
        }
        return {};
    }

    std::expected<void, std::string> relayout_form() {
        if (relayouts_ >= kMaxRelayouts) {
            if (!relayout_pending_) {
                relayout_pending_ = true;
                push_error("The form's scripts asked to lay it out again more than 50 times; the form is laid out once "
                           "more when they finish");
            }
            return {};
        }
        ++relayouts_;
        if (auto committed = commit_pending_changes(); !committed) return committed;
        auto laid_out = xfa::relayout_xfa_form(document_, form_.form_template);
        if (!laid_out) return std::unexpected(laid_out.error().message());
        push_console_lines(laid_out->warnings);
        std::vector<std::string> undrawn;
        for (const forms::UndrawnFieldChar& record : forms::collect_field_records(document_))
            undrawn.push_back(undrawn_line(record));
        push_console_lines(undrawn);
        som_fields_.reset();
        field_soms_.reset();
        fields_by_node_.clear();
        field_infos_.reset();
        view_stale();
        return {};
    }

    std::expected<XfaChangeCounts, std::string> finish_run() {
        if (relayout_pending_) {
            relayout_pending_ = false;
            relayouts_ = 0;
            if (auto laid_out = relayout_form(); !laid_out) return std::unexpected(laid_out.error());
        }
        if (auto committed = commit_pending_changes(); !committed) return std::unexpected(committed.error());
        session_.reset();
        if (skipped_ > 0) {
            std::string reason = context_.stopped       ? "one ran too long"
                                 : runs_ < kMaxScriptRuns ? "the scripts took more than " +
                                                                std::to_string(budget_ms_ / 1000) + " seconds"
                                                          : "more than 2000 scripts ran";
            context_.effects.errors.push_back("The form's scripts were stopped: " + reason + "; " +
                                              std::to_string(skipped_) + " more were skipped");
        }
        if (dropped_ > 0)
            context_.effects.errors.push_back("The form's scripts produced too much output; " + std::to_string(dropped_) +
                                              " more messages were left out");
        return counts_;
    }

private:
    std::uint64_t elapsed_ms() const {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_).count());
    }

    void view_stale() {
        view_.reset();
        tree_.reset();
    }

    const xfa::ScriptView& ensure_script_view() {
        if (!view_) {
            view_ = xfa::build_script_nodes(form_.form_template, data_ ? &*data_ : nullptr, overrides_);
            tree_.reset();
            if (view_->truncated && !truncation_noted_) {
                truncation_noted_ = true;
                push_error("The form has more than 200000 objects or 20000 scripted events; its scripts see only the "
                           "first ones");
            }
        }
        return *view_;
    }

    // The view's tree as the session reads it, made once per view and shared by every
    // request sent with it.
    js::XfaFormTree form_tree() {
        if (!tree_) tree_ = std::make_shared<const js::XfaInputNode>(input_node(ensure_script_view().root, 0));
        return tree_;
    }

    void push_listed(std::vector<std::string>& list, std::string text) {
        if (list.size() < kMaxListedEntries)
            list.push_back(std::move(text));
        else
            ++dropped_;
    }
    void push_message(std::string text) { push_listed(context_.effects.messages, std::move(text)); }
    void push_error(std::string text) { push_listed(context_.effects.errors, std::move(text)); }
    void push_console_lines(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            if (context_.effects.console_lines.size() < kMaxConsoleLines)
                context_.effects.console_lines.push_back(line);
            else
                ++dropped_;
        }
    }

    // SOM path to field name, and field name to SOM path, of the fields the form wrote.
    const std::unordered_map<std::string, std::string>& som_field_map() {
        if (!som_fields_) {
            som_fields_.emplace();
            field_soms_ = xfa::collect_som_paths(document_);
            std::unordered_map<std::string, std::vector<std::string>> by_node;
            for (const auto& [name, som] : *field_soms_) {
                som_fields_->emplace(som, name);
                by_node[path_key(form_.node_at_path(som))].push_back(name);
            }
            for (auto& [key, names] : by_node) std::ranges::sort(names);
            fields_by_node_ = std::move(by_node);
        }
        return *som_fields_;
    }
    const std::unordered_map<std::string, std::string>& field_soms() {
        som_field_map();
        return *field_soms_;
    }

    std::unordered_map<std::string, FieldInfo>& field_info_map() {
        if (!field_infos_) {
            field_infos_.emplace();
            for (const FormField& field : forms::read_form_fields(document_)) {
                FieldInfo info;
                info.values = field.value;
                info.on_state = !field.widgets.empty() && field.widgets.front().on_state
                                    ? *field.widgets.front().on_state
                                    : std::string("1");
                info.multi_select = (field.kind == FieldKind::Combo || field.kind == FieldKind::List) &&
                                    field.has_flag(forms::FieldFlag::MultiSelect);
                info.kind = field.kind;
                field_infos_->emplace(field.name, std::move(info));
            }
        }
        return *field_infos_;
    }

    void record_data_edit(xfa::DataEdit edit, bool keep_view = false) {
        if (!data_) data_.emplace();
        data_->apply_edit(edit);
        data_edits_.push_back(std::move(edit));
        if (!keep_view) view_stale();
    }

    void set_xfa_value(const std::string& path, const std::string& value) {
        const xfa::DataPath steps = form_.node_at_path(path);
        const auto& soms = som_field_map();
        std::vector<std::string> fields;
        if (const auto listed = fields_by_node_.find(path_key(steps)); listed != fields_by_node_.end())
            fields = listed->second;
        std::optional<std::string> primary;
        if (const auto found = soms.find(path); found != soms.end())
            primary = found->second;
        else if (!fields.empty())
            primary = fields.front();
        std::string data_text = value;
        bool field_changed = false;
        auto& infos = field_info_map();
        for (const std::string& name : fields) {
            const auto found = infos.find(name);
            if (found == infos.end()) continue;
            FieldInfo& info = found->second;
            std::vector<std::string> now;
            bool unchanged = false;
            switch (info.kind) {
                case FieldKind::PushButton:
                case FieldKind::Signature: continue;
                case FieldKind::CheckBox:
                    if (xfa::is_checked_value(value, info.on_state) || value == info.on_state) now = {info.on_state};
                    unchanged = now.empty() == info.values.empty();
                    break;
                case FieldKind::Radio: {
                    const std::string_view trimmed = base::trim_white_space(value);
                    if (!trimmed.empty()) now = {std::string(trimmed)};
                    unchanged = (now.empty() && info.values.empty()) ||
                                (!now.empty() && !info.values.empty() && now.front() == info.values.front());
                    break;
                }
                default:
                    if (info.multi_select) {
                        std::size_t from = 0;
                        while (true) {
                            const std::size_t cut = value.find('\n', from);
                            now.push_back(value.substr(from, cut == std::string::npos ? std::string::npos : cut - from));
                            if (cut == std::string::npos) break;
                            from = cut + 1;
                        }
                        unchanged = now == info.values;
                    } else {
                        now = {value};
                        unchanged = (info.values.empty() && value.empty()) ||
                                    (!info.values.empty() && info.values.front() == value);
                    }
                    break;
            }
            if (primary && *primary == name)
                data_text = info.kind == FieldKind::CheckBox ? (now.empty() ? std::string() : info.on_state) : joined(now);
            if (unchanged) continue;
            info.values = now;
            field_updates_[name] = std::move(now);
            field_changed = true;
        }
        const std::optional<std::string_view> current = data_ ? data_->value_at(steps) : std::nullopt;
        const bool same_data = current && *current == data_text;
        if (same_data && !field_changed) return;
        if (!same_data && !steps.empty()) {
            record_data_edit(xfa::DataEdit{xfa::DataEdit::SetValue{steps, data_text}}, true);
            if (view_) {
                if (xfa::refresh_script_value(view_->root, form_.form_template, &*data_, path) == 2)
                    view_stale();
                else
                    tree_.reset();
            }
        }
        ++counts_.values;
    }

    // The instances a view node holds now, by (parent path, name), the first count winning.
    std::map<std::pair<std::string, std::string>, std::uint64_t> instance_counts(
        const std::vector<js::XfaEffect>& effects) {
        std::map<std::pair<std::string, std::string>, std::uint64_t> out;
        for (const js::XfaEffect& effect : effects) {
            if (effect.kind != js::XfaEffectKind::InstanceAdded && effect.kind != js::XfaEffectKind::InstanceRemoved)
                continue;
            const std::optional<InstanceTarget> target = resolve_instance_target(form_, effect.target);
            if (!target) continue;
            const xfa::ScriptNode& root = ensure_script_view().root;
            const xfa::ScriptNode* parent =
                target->parent_path.empty() ? &root : find_script_node(root, target->parent_path, 0);
            std::uint64_t count = 0;
            if (parent)
                count = static_cast<std::uint64_t>(std::ranges::count(parent->children, target->name, &xfa::ScriptNode::name));
            out.try_emplace({target->parent_path, target->name}, count);
        }
        return out;
    }

    void set_override(std::map<std::string, std::string>& map, const js::XfaEffect& effect) {
        const auto found = map.find(effect.target);
        if (found != map.end() && found->second == effect.text) return;
        map[effect.target] = effect.text;
        overrides_changed_ = true;
        ++counts_.objects;
        view_stale();
    }

    void add_request(HostRequest request) { context_.effects.requests.push_back(std::move(request)); }

    std::expected<void, std::string> apply_effects(const xfa::ScriptRecord& record,
                                                   const std::vector<js::XfaEffect>& effects) {
        auto counts = instance_counts(effects);
        bool relayout = false;
        const bool clicked = record.trigger == "click";
        const auto refuse = [&](std::string_view word) {
            push_console_lines({record.path + " (" + record.trigger + "): a script may only " + std::string(word) +
                                " when a button is clicked; ignored"});
        };
        using K = js::XfaEffectKind;
        for (const js::XfaEffect& effect : effects) {
            switch (effect.kind) {
                case K::ValueChange: set_xfa_value(effect.target, effect.text); break;
                case K::PresenceChange: set_override(overrides_.presence, effect); break;
                case K::AccessChange: set_override(overrides_.access, effect); break;
                case K::InstanceAdded: {
                    const std::optional<InstanceTarget> target = resolve_instance_target(form_, effect.target);
                    if (!target) break;
                    std::uint64_t& count = counts[{target->parent_path, target->name}];
                    ++count;
                    record_data_edit(xfa::DataEdit{xfa::DataEdit::SetInstances{
                        target->parent, target->name, std::max(count, target->occurrence + 1)}});
                    ++counts_.rows;
                    break;
                }
                case K::InstanceRemoved: {
                    const std::optional<InstanceTarget> target = resolve_instance_target(form_, effect.target);
                    if (!target) break;
                    std::uint64_t& count = counts[{target->parent_path, target->name}];
                    const std::uint64_t before = count;
                    count = before > 0 ? before - 1 : 0;
                    record_data_edit(xfa::DataEdit{xfa::DataEdit::SetInstances{target->parent, target->name, before}});
                    xfa::DataPath removed = target->parent;
                    removed.push_back({target->name, target->occurrence});
                    record_data_edit(xfa::DataEdit{xfa::DataEdit::Remove{std::move(removed)}});
                    ++counts_.rows;
                    break;
                }
                case K::Message: push_message(effect.text); break;
                case K::ResetData:
                    if (auto reset = reset_data(effect.targets); !reset) return reset;
                    break;
                case K::Print:
                    if (clicked) add_request(HostRequest::plain(HostRequest::Kind::Print));
                    else refuse("print");
                    break;
                case K::Save:
                    if (clicked) add_request(HostRequest::plain(HostRequest::Kind::SaveAs));
                    else refuse("save");
                    break;
                case K::OpenUrl:
                    if (clicked) add_request(HostRequest::with_text(HostRequest::Kind::OpenAddress, effect.text));
                    else refuse("open a link");
                    break;
                case K::Focus:
                    if (!clicked) {
                        refuse("move the focus");
                    } else if (const auto field = som_field_map().find(effect.text); field != som_field_map().end()) {
                        add_request(HostRequest::with_text(HostRequest::Kind::SetFocus, field->second));
                    }
                    break;
                case K::Beep: add_request(HostRequest::plain(HostRequest::Kind::Beep)); break;
                case K::Recalculate: break;
                case K::Relayout: relayout = true; break;
            }
        }
        if (relayout) return relayout_form();
        return {};
    }

    std::expected<void, std::string> reset_data(const std::vector<std::string>& targets) {
        if (auto committed = commit_pending_changes(); !committed) return committed;
        std::optional<std::vector<std::string>> names;
        if (!targets.empty()) {
            names.emplace();
            for (const auto& [som, name] : som_field_map())
                if (std::ranges::any_of(targets, [&](const std::string& t) { return som_path_matches(som, t); }))
                    names->push_back(name);
            if (names->empty()) return {};
            std::ranges::sort(*names);
        }
        if (auto reset = forms::reset_fields(document_, names); !reset) return std::unexpected(reset.error().message());
        field_infos_.reset();
        const auto& soms = field_soms();
        for (const auto& [name, info] : field_info_map()) {
            if (info.kind == FieldKind::PushButton || info.kind == FieldKind::Signature) continue;
            if (names && !std::ranges::binary_search(*names, name)) continue;
            const std::string text = info.kind == FieldKind::CheckBox ? (info.values.empty() ? std::string() : info.on_state)
                                                                      : joined(info.values);
            const auto som = soms.find(name);
            const xfa::DataPath steps = form_.node_at_path(som != soms.end() ? som->second : name);
            if (steps.empty()) continue;
            const std::optional<std::string_view> current = data_ ? data_->value_at(steps) : std::nullopt;
            if (current && *current == text) continue;
            record_data_edit(xfa::DataEdit{xfa::DataEdit::SetValue{steps, text}});
            ++counts_.values;
        }
        view_stale();
        return {};
    }

    std::expected<void, std::string> commit_pending_changes() {
        bool wrote = false;
        if (!data_edits_.empty()) {
            const std::vector<xfa::DataEdit> edits = std::exchange(data_edits_, {});
            auto written = xfa::write_data_edits(document_, edits, context_.datasets_stream);
            if (!written) return std::unexpected(written.error().message());
            if (written->stored) context_.datasets_stream = written->stored;
            push_console_lines(written->warnings);
            wrote = true;
        }
        if (!field_updates_.empty()) {
            std::vector<forms::ScriptFieldChange> changes;
            for (auto& [name, values] : std::exchange(field_updates_, {}))
                changes.push_back(forms::ScriptFieldChange{name, std::move(values), std::nullopt, std::nullopt, std::nullopt});
            if (auto applied = forms::apply_field_changes(document_, changes, forms::text_for_appearance()); !applied)
                return std::unexpected(applied.error().message());
            field_infos_.reset();
        }
        if (overrides_changed_) {
            if (auto stored = xfa::write_xfa_overrides(document_, overrides_); !stored)
                return std::unexpected(stored.error().message());
            overrides_changed_ = false;
        }
        if (wrote) {
            data_ = xfa::load_xfa(document_);
            view_stale();
        }
        return {};
    }

    cos::Document& document_;
    const xfa::XfaForm& form_;
    XfaScriptContext& context_;
    std::optional<xfa::ScriptView> view_;
    js::XfaFormTree tree_;
    std::optional<js::XfaSession> session_;
    std::vector<xfa::DataEdit> data_edits_;
    std::optional<xfa::DataNode> data_;
    std::uint64_t budget_ms_;
    Clock::time_point started_;
    std::uint64_t runs_ = 0;
    std::uint64_t skipped_ = 0;
    std::uint64_t relayouts_ = 0;
    std::uint64_t dropped_ = 0;
    xfa::XfaOverrides overrides_;
    std::map<std::string, std::vector<std::string>> field_updates_;
    std::optional<std::unordered_map<std::string, std::string>> som_fields_;
    std::optional<std::unordered_map<std::string, std::string>> field_soms_;
    std::unordered_map<std::string, std::vector<std::string>> fields_by_node_;
    std::optional<std::unordered_map<std::string, FieldInfo>> field_infos_;
    XfaChangeCounts counts_;
    bool relayout_pending_ = false;
    bool truncation_noted_ = false;
    bool overrides_changed_ = false;
};

std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t dot = text.find('.', from);
        out.push_back(text.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from));
        if (dot == std::string_view::npos) return out;
        from = dot + 1;
    }
}

}  // namespace

std::string describe_script_changes(const XfaChangeCounts& counts) {
    std::string out;
    const auto part = [&](std::uint64_t n, std::string_view one, std::string_view many) {
        if (n == 0) return;
        if (!out.empty()) out += ", ";
        out += std::to_string(n) + " " + std::string(n == 1 ? one : many);
    };
    part(counts.values, "field value", "field values");
    part(counts.rows, "added or removed row", "added or removed rows");
    part(counts.objects, "shown, hidden or locked object", "shown, hidden or locked objects");
    return out;
}

std::shared_ptr<const xfa::XfaForm> load_scripting_form(const cos::Document& document) {
    auto form_template = xfa::load_xfa_template(document);
    if (!form_template || !xfa::template_has_scripts(*form_template)) return nullptr;
    return std::make_shared<const xfa::XfaForm>(xfa::XfaForm{std::move(*form_template), xfa::load_xfa(document)});
}

bool has_xfa_click_widget(const cos::Document& document, const FormField& field) {
    const auto marked = [&](cos::ObjectId id) {
        const cos::ObjectRef object = document.get_object(id.number);
        const cos::Dictionary* dict = object->as_dictionary();
        return dict && dict->contains_key("ZTXfaClick");
    };
    if (marked(field.id)) return true;
    return std::ranges::any_of(field.widgets, [&](const forms::FieldWidget& w) { return marked(w.id); });
}

void mark_xfa_click_buttons(const cos::Document& document, std::vector<FormField>& fields) {
    for (FormField& field : fields)
        if (field.kind == FieldKind::PushButton && !field.button_action && has_xfa_click_widget(document, field))
            field.button_action = forms::ButtonAction(forms::button_action::JavaScript{std::string()});
}

XfaRunResult run_open_events(cos::Document& document, const xfa::XfaForm& form, XfaScriptContext& context) {
    EventRun run(document, form, context, kRunBudgetMs);
    for (const xfa::ScriptRecord& record : run.open_scripts())
        if (auto ran = run.run_scripted_event(record, std::string()); !ran) return std::unexpected(ran.error());
    if (auto calculated = run.run_calculations(); !calculated) return std::unexpected(calculated.error());
    return run.finish_run();
}

XfaRunResult run_field_change_events(cos::Document& document, const xfa::XfaForm& form,
                                     const std::vector<std::string>& changed, XfaScriptContext& context) {
    EventRun run(document, form, context, kRunBudgetMs);
    if (auto ran = run.run_field_scripts(changed); !ran) return std::unexpected(ran.error());
    if (auto calculated = run.run_calculations(); !calculated) return std::unexpected(calculated.error());
    return run.finish_run();
}

XfaRunResult run_user_event(cos::Document& document, const xfa::XfaForm& form, std::string_view path,
                            std::string_view activity, XfaScriptContext& context) {
    EventRun run(document, form, context, kUserEventBudgetMs);
    const std::vector<xfa::ScriptRecord> scripts = run.scripts(path, activity);
    if (scripts.empty() || path.empty())
        return std::unexpected(std::string(path) + " has no " + std::string(activity) + " script");
    for (const xfa::ScriptRecord& record : scripts)
        if (auto ran = run.run_scripted_event(record, std::string()); !ran) return std::unexpected(ran.error());
    run.renew_budget(kRunBudgetMs);
    if (auto calculated = run.run_calculations(); !calculated) return std::unexpected(calculated.error());
    return run.finish_run();
}

XfaRunResult run_relayout(cos::Document& document, const xfa::XfaForm& form, bool recalculate,
                          XfaScriptContext& context) {
    EventRun run(document, form, context, kRunBudgetMs);
    if (auto laid_out = run.relayout_form(); !laid_out) return std::unexpected(laid_out.error());
    if (recalculate)
        if (auto calculated = run.run_calculations(); !calculated) return std::unexpected(calculated.error());
    return run.finish_run();
}

std::optional<std::string> xfa_click_target(const cos::Document& document, const xfa::XfaForm& form,
                                            std::string_view field) {
    const std::unordered_map<std::string, std::string> paths = xfa::collect_som_paths(document);
    const auto found = paths.find(std::string(field));
    if (found == paths.end()) return std::nullopt;
    const std::optional<xfa::DataNode> data = xfa::load_xfa(document);
    const xfa::ScriptView view =
        xfa::build_script_nodes(form.form_template, data ? &*data : nullptr, xfa::read_xfa_overrides(document));
    const bool clicks = std::ranges::any_of(view.scripts, [&](const xfa::ScriptRecord& r) {
        return r.path == found->second && r.trigger == "click";
    });
    if (!clicks) return std::nullopt;
    return found->second;
}

std::optional<std::string> xfa_click_target(const Engine& engine, DocId id, std::string_view field) {
    if (!script_may_run(engine)) return std::nullopt;
    const OpenDocument* open = engine.document(id);
    if (!open) return std::nullopt;
    const DocumentState& doc = document_state(*open);
    if (!doc.editor || !doc.form_runtime || doc.scripts_stopped) return std::nullopt;
    return xfa_click_target(doc.editor->document, *doc.form_runtime, field);
}

std::string strip_som_indices(std::string_view text) {
    std::string out;
    bool inside = false;
    for (char c : text) {
        if (inside) {
            if (c == ']') inside = false;
            continue;
        }
        if (c == '[') {
            inside = true;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

bool som_path_matches(std::string_view path, std::string_view target) {
    std::string wanted = strip_som_indices(base::trim_white_space(target));
    if (wanted.starts_with("xfa.form."))
        wanted.erase(0, 9);
    else if (wanted.starts_with("$form."))
        wanted.erase(0, 6);
    const std::string plain = strip_som_indices(path);
    const std::vector<std::string_view> parts = split_dots(wanted);
    const std::vector<std::string_view> steps = split_dots(plain);
    if (wanted.empty() || parts.size() > steps.size()) return false;
    for (std::size_t at = 0; at + parts.size() <= steps.size(); ++at)
        if (std::equal(parts.begin(), parts.end(), steps.begin() + static_cast<std::ptrdiff_t>(at))) return true;
    return false;
}

}  // namespace zantorel::engine
