// The state of one document script run that the natives reach: the run's copy of the
// fields, what the script recorded (alerts, console lines, requests, changed fields)
// and what it may know of the document.
//
// What a script records is bounded: 100 alerts, 1,000 console lines and 10,000
// requests are kept, alert and console texts are cut to 4,096 characters, and the
// texts kept hold at most 64 MiB in all. Whatever passes a bound is dropped and
// counted; the counts end the console lines as notes. What is kept is measured
// (kept_bytes) for the natives to count against the run's memory cap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zantorel/js/document_script.hpp"

namespace zantorel::js {

class ScriptHostState {
public:
    // The fields are the caller's, read in place for the length of the run: a run
    // that changes a field works on its own copy of that one record.
    ScriptHostState(const std::vector<ScriptField>& fields, ScriptDocument document);

    std::size_t field_count() const { return given_->size(); }
    const ScriptField& field_at(std::size_t index) const {
        const auto edited = edited_.find(index);
        return edited != edited_.end() ? edited->second : (*given_)[index];
    }

    // Changes the record of the field at `index` (the run's own copy, made on its first
    // change) and marks it changed, also when nothing changed.
    template <class Change>
    void change_field(std::size_t index, Change&& change) {
        ScriptField& record = field(index);
        const std::size_t before = settable_bytes(record);
        change(record);
        kept_bytes_ = kept_bytes_ - before + settable_bytes(record);
        changed_.insert(index);
    }

    // The position of the first field named exactly `name`.
    std::optional<std::size_t> field_index(std::string_view name) const;
    // The position of the first field in list order whose name begins with `prefix`.
    std::optional<std::size_t> first_field_with_prefix(std::string_view prefix) const;


    std::uint64_t page_count() const { return document_.page_count; }
    std::uint64_t page_number() const { return document_.page_number; }
    void set_page_number(std::uint64_t page) { document_.page_number = page; }
    const std::string& file_name() const { return document_.file_name; }
    const std::vector<std::pair<std::string, std::string>>& info() const { return document_.info; }

    void add_alert(std::string_view text);
    void add_console_line(std::string_view text);
    void clear_console();
    void add_request(HostAction action);

    // The bytes of everything the run keeps for after it: its own copies of field
    // records, the alerts, console lines and requests.
    std::size_t kept_bytes() const { return kept_bytes_; }

    // Moves the lists into the outcome, the notes of what was left out after the
    // console lines, and the changed fields in field-list order. A run that ended at
    // its memory cap hands over only its messages and console lines: what it asked
    // of the document is dropped.
    enum class Handing : std::uint8_t { Everything, MessagesOnly };
    void hand_over(ScriptOutcome& outcome, Handing handing);

private:
    ScriptField& field(std::size_t index);
    // The bytes of the texts a script may set in a record: its values and colours.
    static std::size_t settable_bytes(const ScriptField& record);
    // Whether `bytes` more of text may be kept; counts the entry as left out when not.
    bool room_for_text(std::size_t bytes);
    void build_name_index() const;
    void build_prefix_index() const;

    const std::vector<ScriptField>* given_;
    std::unordered_map<std::size_t, ScriptField> edited_;
    ScriptDocument document_;
    std::set<std::size_t> changed_;
    std::size_t kept_bytes_ = 0;

    std::vector<std::string> alerts_;
    std::vector<std::string> console_lines_;
    std::vector<HostAction> requests_;
    std::size_t text_bytes_ = 0;
    std::size_t console_bytes_ = 0;
    std::uint64_t alerts_left_out_ = 0;
    std::uint64_t console_lines_left_out_ = 0;
    std::uint64_t requests_left_out_ = 0;
    std::uint64_t left_out_for_text_ = 0;

    // Made on the first lookup: the first position of each name, and the positions
    // sorted by name with a table of the smallest position over each power-of-two
    // range of that order (prefix lookups in O(log n)).
    mutable bool indexed_ = false;
    mutable bool prefix_indexed_ = false;
    mutable std::unordered_map<std::string_view, std::size_t> first_of_name_;
    mutable std::vector<std::size_t> by_name_;
    mutable std::vector<std::vector<std::size_t>> smallest_;
};

}  // namespace zantorel::js
