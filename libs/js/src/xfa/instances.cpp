// What a run changes: values, presence and access, instances of repeatable subforms
// added, removed and counted; the effects the engine carries out afterwards, merged
// per node and kind within a structural barrier; and the notes on what the limits
// left out.
#include <algorithm>

#include "zantorel/js/xfa/script_host.hpp"

namespace zantorel::js {

namespace {

constexpr std::uint64_t kMaxInstanceTarget = 1'000;
constexpr int kMaxSetInstancesPasses = 1'001;

bool is_mergeable(XfaEffectKind kind) {
    return kind == XfaEffectKind::ValueChange || kind == XfaEffectKind::PresenceChange ||
           kind == XfaEffectKind::AccessChange;
}

bool is_structural(XfaEffectKind kind) {
    return kind == XfaEffectKind::InstanceAdded || kind == XfaEffectKind::InstanceRemoved ||
           kind == XfaEffectKind::ResetData;
}

std::string merge_key(const XfaEffect& effect) {
    std::string key(1, static_cast<char>(effect.kind));
    key += effect.target;
    return key;
}

}  // namespace

std::pair<std::string, bool> cut_value_text(std::string text) {
    const std::string_view kept = first_characters(text, XfaScriptHost::kMaxValueCharacters);
    if (kept.size() == text.size()) return {std::move(text), false};
    text.resize(kept.size());
    return {std::move(text), true};
}

ScriptResult<bool> XfaScriptHost::set_value(XfaNodeIndex index, std::string text) {
    const XfaNodeRecord* record = node(index);
    if (!record || record->removed || (record->kind != XfaNodeKind::Field && record->kind != XfaNodeKind::ExclGroup))
        return false;
    auto [kept, cut] = cut_value_text(std::move(text));
    if (cut) ++values_cut_;
    XfaNodeRecord& changed = mutable_node(index);
    own_bytes_ = own_bytes_ - std::min(own_bytes_, changed.value.size()) + kept.size();
    changed.value = kept;
    // Cut already, so the effect is not counted a second time.
    if (auto recorded = record_effect(XfaEffect::value_change(changed.som, std::move(kept))); !recorded)
        return std::unexpected(std::move(recorded.error()));
    return true;
}

ScriptResult<void> XfaScriptHost::set_presence(XfaNodeIndex index, std::string presence) {
    if (index < size()) mutable_node(index).presence = std::move(presence);
    return {};
}

ScriptResult<void> XfaScriptHost::set_access(XfaNodeIndex index, std::string access) {
    if (index < size()) mutable_node(index).access = std::move(access);
    return {};
}

std::optional<XfaNodeIndex> XfaScriptHost::copy_instance_subtree(XfaNodeIndex pattern, XfaNodeIndex parent,
                                                                 unsigned depth) {
    const XfaNodeRecord* source = node(pattern);
    if (depth > kMaxDepth || size() >= kMaxNodes || !source) return std::nullopt;
    XfaNodeRecord copy;
    copy.name = source->name;
    copy.kind = source->kind;
    copy.numeric = source->numeric;
    copy.repeatable = source->repeatable;
    copy.presence = source->presence;
    copy.access = source->access;
    copy.min_occurrence = source->min_occurrence;
    copy.max_occurrence = source->max_occurrence;
    copy.instance_index = source->instance_index;
    copy.parent = parent;
    const std::vector<XfaNodeIndex> children = source->children;  // the source may move as the table grows
    const XfaNodeIndex index = append(std::move(copy));
    std::vector<XfaNodeIndex> copied;
    for (const XfaNodeIndex c : children) {
        const XfaNodeRecord* child = node(c);
        if (!child || child->removed || (child->repeatable && child->instance_index != 0)) continue;
        if (const auto added = copy_instance_subtree(c, index, depth + 1)) copied.push_back(*added);
    }
    mutable_node(index).children = std::move(copied);
    return index;
}

void XfaScriptHost::renumber_som(XfaNodeIndex index, unsigned depth) {
    if (depth > kMaxDepth || index >= size()) return;
    const XfaNodeRecord* record = node(index);
    const XfaNodeRecord* parent = record->parent ? node(*record->parent) : nullptr;
    const std::string parent_som = parent ? parent->som : std::string();
    std::string som;
    if (record->name.empty() || record->name.starts_with('#')) {
        som = parent_som;
    } else {
        som = record->name + "[" + std::to_string(record->instance_index) + "]";
        if (!parent_som.empty()) som = parent_som + "." + som;
    }
    if (som != record->som) mutable_node(index).som = std::move(som);
    const std::vector<XfaNodeIndex> children = node(index)->children;
    for (const XfaNodeIndex c : children) renumber_som(c, depth + 1);
}

ScriptResult<std::optional<XfaNodeIndex>> XfaScriptHost::add_instance(XfaNodeIndex parent, std::string_view name) {
    const std::vector<XfaNodeIndex> instances = named_children(parent, name);
    if (instances.empty()) return std::optional<XfaNodeIndex>{};
    const XfaNodeRecord* pattern = node(instances.front());
    if (!pattern->repeatable || (pattern->max_occurrence && instances.size() >= *pattern->max_occurrence) ||
        instances_added_ >= kMaxInstancesAdded)
        return std::optional<XfaNodeIndex>{};
    const auto copy = copy_instance_subtree(instances.front(), parent, 0);
    if (!copy) return std::optional<XfaNodeIndex>{};
    mutable_node(*copy).instance_index = instances.size();
    std::vector<XfaNodeIndex>& siblings = mutable_node(parent).children;
    const auto last = std::find(siblings.begin(), siblings.end(), instances.back());
    siblings.insert(last == siblings.end() ? siblings.end() : last + 1, *copy);
    renumber_som(*copy, 0);
    ++instances_added_;
    (void)record_effect(XfaEffect::instance_added(node(*copy)->som));
    return copy;
}

// The removed instance and everything in it: its records keep the SOM expressions that
// the renumbered later instances now carry, so nothing may still read or change them
// through a node a script kept.
void XfaScriptHost::mark_removed(XfaNodeIndex index, unsigned depth) {
    if (depth > kMaxDepth || index >= size() || node(index)->removed) return;
    mutable_node(index).removed = true;
    const std::vector<XfaNodeIndex> children = node(index)->children;
    for (const XfaNodeIndex c : children) mark_removed(c, depth + 1);
}

ScriptResult<void> XfaScriptHost::remove_instance(XfaNodeIndex parent, std::string_view name, std::uint64_t position) {
    const std::vector<XfaNodeIndex> instances = named_children(parent, name);
    if (position >= instances.size()) return {};
    const XfaNodeIndex victim = instances[position];
    const std::uint64_t minimum = std::max<std::uint64_t>(node(victim)->min_occurrence, 1);
    if (instances.size() <= minimum) return {};
    std::string som = node(victim)->som;
    mark_removed(victim, 0);
    for (std::size_t i = position + 1; i < instances.size(); ++i) {
        XfaNodeRecord& later = mutable_node(instances[i]);
        if (later.instance_index > 0) --later.instance_index;
        renumber_som(instances[i], 0);
    }
    return record_effect(XfaEffect::instance_removed(std::move(som)));
}

ScriptResult<void> XfaScriptHost::set_instances(XfaNodeIndex parent, std::string_view name, std::uint64_t count) {
    const std::uint64_t target = std::min(count, kMaxInstanceTarget);
    for (int pass = 0; pass < kMaxSetInstancesPasses; ++pass) {
        const std::size_t live = named_children(parent, name).size();
        if (live < target) {
            if (!*add_instance(parent, name)) break;
        } else if (live > target) {
            (void)remove_instance(parent, name, live - 1);
            if (named_children(parent, name).size() == live) break;
        } else {
            break;
        }
    }
    return {};
}

namespace {

std::size_t text_bytes(const XfaEffect& effect) {
    std::size_t bytes = effect.target.size() + effect.text.size();
    for (const std::string& target : effect.targets) bytes += target.size() + sizeof(std::string);
    return bytes;
}

std::string effect_bytes_error() {
    return "the script's changes hold more than " + std::to_string(XfaScriptHost::kMaxEffectBytes) + " bytes of text";
}

}  // namespace

ScriptResult<void> XfaScriptHost::record_effect(XfaEffect effect) {
    if (effect.kind == XfaEffectKind::ValueChange) {
        auto [kept, cut] = cut_value_text(std::move(effect.text));
        effect.text = std::move(kept);
        if (cut) ++values_cut_;
    } else if (effect.kind == XfaEffectKind::Message) {
        effect.text = cut_script_text(effect.text);
    }
    std::string key;
    if (is_mergeable(effect.kind)) {
        key = merge_key(effect);
        const auto found = effect_index_.find(key);
        if (found != effect_index_.end() && found->second >= effect_barrier_ && found->second < effects_.size()) {
            XfaEffect& merged = effects_[found->second];
            const std::size_t bytes = effect_bytes_ - text_bytes(merged) + text_bytes(effect);
            if (bytes > kMaxEffectBytes) return script_error(effect_bytes_error());
            effect_bytes_ = bytes;
            merged = std::move(effect);
            return {};
        }
    } else if (effect.kind == XfaEffectKind::Message) {
        if (messages_recorded_ >= kMaxMessages) {
            ++messages_left_out_;
            return {};
        }
        ++messages_recorded_;
    }
    if (effects_.size() >= kMaxEffects) {
        ++effects_left_out_;
        return {};
    }
    const std::size_t bytes = text_bytes(effect);
    if (bytes > kMaxEffectBytes - effect_bytes_) return script_error(effect_bytes_error());
    effect_bytes_ += bytes;
    if (is_structural(effect.kind)) effect_barrier_ = effects_.size() + 1;
    if (!key.empty()) effect_index_[std::move(key)] = effects_.size();
    effects_.push_back(std::move(effect));
    return {};
}

ScriptResult<void> XfaScriptHost::append_console_line(std::string line) {
    if (console_lines_.size() >= kMaxConsoleLines) {
        ++console_lines_left_out_;
        return {};
    }
    std::string kept = cut_script_text(line);
    console_bytes_ += kept.size() + sizeof(std::string);
    console_lines_.push_back(std::move(kept));
    return {};
}

std::size_t XfaScriptHost::kept_bytes() const {
    return own_bytes_ + effect_bytes_ + effects_.capacity() * sizeof(XfaEffect) + console_bytes_;
}

ScriptResult<std::vector<std::string>> XfaScriptHost::limit_notes() const {
    std::vector<std::string> notes;
    const auto number = [](std::uint64_t n) { return std::to_string(n); };
    if (effects_left_out_)
        notes.push_back("the script made more than " + number(kMaxEffects) + " changes; " + number(effects_left_out_) +
                        " more were left out");
    if (messages_left_out_)
        notes.push_back("the script showed more than " + number(kMaxMessages) + " messages; " +
                        number(messages_left_out_) + " more were left out");
    if (console_lines_left_out_)
        notes.push_back("the script printed more than " + number(kMaxConsoleLines) + " console lines; " +
                        number(console_lines_left_out_) + " more were left out");
    if (values_cut_)
        notes.push_back("the script set " + number(values_cut_) + " value(s) longer than " +
                        number(kMaxValueCharacters) + " characters; they were cut");
    return notes;
}

}  // namespace zantorel::js
