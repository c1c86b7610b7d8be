#include "document/host_state.hpp"

#include <algorithm>
#include <bit>
#include <type_traits>
#include <utility>

#include "duk/heap.hpp"
#include "zantorel/js/xfa/records.hpp"

namespace zantorel::js {

namespace {

std::size_t text_bytes_of(const HostAction& action) {
    return std::visit(
        [](const auto& a) -> std::size_t {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, ResetFormAction>) {
                std::size_t bytes = 0;
                for (const std::string& name : a.field_names) bytes += name.size();
                return bytes;
            } else if constexpr (std::is_same_v<A, LaunchUrlAction> || std::is_same_v<A, SubmitFormAction>) {
                return a.url.size();
            } else if constexpr (std::is_same_v<A, SetFocusAction>) {
                return a.field_name.size();
            } else {
                return 0;
            }
        },
        action);
}

std::size_t texts_bytes(const std::vector<std::string>& texts) {
    std::size_t bytes = 0;
    for (const std::string& text : texts) bytes += duk::held_bytes(text);
    return bytes;
}

// What a kept request holds: its own record and its texts with theirs.
std::size_t request_bytes(const HostAction& action) {
    const std::size_t texts = std::visit(
        [](const auto& a) -> std::size_t {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, ResetFormAction>) return texts_bytes(a.field_names);
            else if constexpr (std::is_same_v<A, LaunchUrlAction> || std::is_same_v<A, SubmitFormAction>)
                return a.url.size();
            else if constexpr (std::is_same_v<A, SetFocusAction>) return a.field_name.size();
            else return 0;
        },
        action);
    return sizeof(HostAction) + texts;
}

// What a copied field record holds.
std::size_t record_bytes(const ScriptField& record) {
    std::size_t bytes = sizeof(ScriptField) + record.name.size() + texts_bytes(record.values) +
                        texts_bytes(record.default_values);
    for (const ScriptFieldItem& item : record.items)
        bytes += sizeof(ScriptFieldItem) + item.export_value.size() + item.display.size();
    if (record.text_color) bytes += texts_bytes(*record.text_color);
    if (record.fill_color) bytes += texts_bytes(*record.fill_color);
    return bytes;
}

// "the script showed more than 100 messages; 3 more were left out".
std::string left_out_note(std::string_view did, std::size_t limit, std::string_view things, std::uint64_t count) {
    return "the script " + std::string(did) + " more than " + std::to_string(limit) + " " + std::string(things) +
           "; " + std::to_string(count) + " more were left out";
}

}  // namespace

ScriptHostState::ScriptHostState(const std::vector<ScriptField>& fields, ScriptDocument document)
    : given_(&fields), document_(std::move(document)) {}

// Names are never changed by a run, so both indexes read the given records.
void ScriptHostState::build_name_index() const {
    if (indexed_) return;
    indexed_ = true;
    const std::vector<ScriptField>& fields = *given_;
    first_of_name_.reserve(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) first_of_name_.try_emplace(fields[i].name, i);
}

void ScriptHostState::build_prefix_index() const {
    if (prefix_indexed_) return;
    prefix_indexed_ = true;
    const std::vector<ScriptField>& fields = *given_;
    by_name_.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) by_name_[i] = i;
    std::stable_sort(by_name_.begin(), by_name_.end(),
                     [&fields](std::size_t a, std::size_t b) { return fields[a].name < fields[b].name; });
    // smallest_[k][i]: the smallest position among by_name_[i .. i + 2^k).
    smallest_.assign(1, by_name_);
    for (std::size_t width = 2; width <= by_name_.size(); width *= 2) {
        const std::vector<std::size_t>& half = smallest_.back();
        std::vector<std::size_t> level(by_name_.size() - width + 1);
        for (std::size_t i = 0; i < level.size(); ++i) level[i] = std::min(half[i], half[i + width / 2]);
        smallest_.push_back(std::move(level));
    }
}

std::optional<std::size_t> ScriptHostState::field_index(std::string_view name) const {
    build_name_index();
    const auto found = first_of_name_.find(name);
    if (found == first_of_name_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::size_t> ScriptHostState::first_field_with_prefix(std::string_view prefix) const {
    build_prefix_index();
    const auto name_of = [this](std::size_t i) -> std::string_view { return (*given_)[i].name; };
    const auto begin = std::lower_bound(by_name_.begin(), by_name_.end(), prefix,
                                        [&](std::size_t i, std::string_view p) { return name_of(i) < p; });
    const auto end = std::partition_point(begin, by_name_.end(),
                                          [&](std::size_t i) { return name_of(i).starts_with(prefix); });
    if (begin == end) return std::nullopt;
    const auto first = static_cast<std::size_t>(begin - by_name_.begin());
    const auto count = static_cast<std::size_t>(end - begin);
    const std::size_t level = std::bit_width(count) - 1;
    const std::size_t width = std::size_t{1} << level;
    return std::min(smallest_[level][first], smallest_[level][first + count - width]);
}

ScriptField& ScriptHostState::field(std::size_t index) {
    const auto [edited, fresh] = edited_.try_emplace(index, (*given_)[index]);
    if (fresh) kept_bytes_ += record_bytes(edited->second);
    return edited->second;
}

std::size_t ScriptHostState::settable_bytes(const ScriptField& record) {
    std::size_t bytes = texts_bytes(record.values);
    if (record.text_color) bytes += texts_bytes(*record.text_color);
    if (record.fill_color) bytes += texts_bytes(*record.fill_color);
    return bytes;
}

bool ScriptHostState::room_for_text(std::size_t bytes) {
    if (bytes > kMaxScriptRecordedText - text_bytes_) {
        ++left_out_for_text_;
        return false;
    }
    text_bytes_ += bytes;
    return true;
}

void ScriptHostState::add_alert(std::string_view text) {
    if (alerts_.size() >= kMaxScriptAlerts) {
        ++alerts_left_out_;
        return;
    }
    std::string kept = cut_script_text(text);
    if (!room_for_text(kept.size())) return;
    kept_bytes_ += duk::held_bytes(kept);
    alerts_.push_back(std::move(kept));
}

void ScriptHostState::add_console_line(std::string_view text) {
    if (console_lines_.size() >= kMaxScriptConsoleLines) {
        ++console_lines_left_out_;
        return;
    }
    std::string kept = cut_script_text(text);
    if (!room_for_text(kept.size())) return;
    console_bytes_ += kept.size();
    kept_bytes_ += duk::held_bytes(kept);
    console_lines_.push_back(std::move(kept));
}

void ScriptHostState::clear_console() {
    kept_bytes_ -= std::min(kept_bytes_, texts_bytes(console_lines_));
    console_lines_.clear();
    text_bytes_ -= console_bytes_;
    console_bytes_ = 0;
}

void ScriptHostState::add_request(HostAction action) {
    if (requests_.size() >= kMaxScriptRequests) {
        ++requests_left_out_;
        return;
    }
    if (!room_for_text(text_bytes_of(action))) return;
    kept_bytes_ += request_bytes(action);
    requests_.push_back(std::move(action));
}

void ScriptHostState::hand_over(ScriptOutcome& outcome, Handing handing) {
    if (handing == Handing::Everything) {
        // Every changed field has a record of its own, moved out whole.
        for (const std::size_t index : changed_) outcome.changed_fields.push_back(std::move(edited_.at(index)));
        outcome.requests = std::move(requests_);
    }
    outcome.alerts = std::move(alerts_);
    outcome.console_lines = std::move(console_lines_);
    std::vector<std::string>& notes = outcome.console_lines;
    if (requests_left_out_ != 0) notes.push_back(left_out_note("made", kMaxScriptRequests, "changes", requests_left_out_));
    if (alerts_left_out_ != 0) notes.push_back(left_out_note("showed", kMaxScriptAlerts, "messages", alerts_left_out_));
    if (console_lines_left_out_ != 0)
        notes.push_back(left_out_note("printed", kMaxScriptConsoleLines, "console lines", console_lines_left_out_));
    if (left_out_for_text_ != 0)
        notes.push_back(left_out_note("recorded", kMaxScriptRecordedText, "bytes of text", left_out_for_text_));
}

}  // namespace zantorel::js
