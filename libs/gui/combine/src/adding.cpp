#include "zantorel/gui/combine/adding.hpp"

#include <map>
#include <set>
#include <utility>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/combine/actions.hpp"
#include "zantorel/gui/combine/inputs.hpp"

namespace zantorel::gui::combine {

std::vector<CombineSource> named_files_to_combine_inputs(std::vector<open::NamedFile> files) {
    std::vector<CombineSource> out;
    out.reserve(files.size());
    for (open::NamedFile& file : files) out.push_back({std::nullopt, std::move(file.name), std::nullopt, std::move(file.bytes), std::nullopt});
    return out;
}

namespace {

// The converter's message without the "{name}: " it begins with.
std::string without_name(std::string text, std::string_view name) {
    const std::string prefix = std::string(name) + ": ";
    if (text.starts_with(prefix)) text.erase(0, prefix.size());
    return text;
}

}  // namespace

PreparedSource prepare_combine_source(CombineSource source) {
    if (source.current_bytes) {
        auto current = std::exchange(source.current_bytes, {})();
        if (!current) {
            PreparedSource failed{std::move(source), {}, unreadable_input_check(current.error().message())};
            failed.pdf = failed.source.bytes;
            return failed;
        }
        source.bytes = std::move(*current);
    }
    PreparedSource prepared{std::move(source), {}, std::unexpected(CheckFailure{})};
    auto pdf = engine::prepare_combine_input(prepared.source.name, prepared.source.bytes);
    if (!pdf) {
        prepared.pdf = prepared.source.bytes;
        // The converter's own text ("{name}: this file type can't be converted; ..."), not the wrapped one.
        const engine::EngineError& e = pdf.error();
        const bool own_text = e.kind() == engine::EngineError::Kind::Message || e.kind() == engine::EngineError::Kind::CouldNotUse;
        prepared.check = unreadable_input_check(without_name(own_text ? e.text() : e.message(), prepared.source.name));
        return prepared;
    }
    prepared.pdf = std::move(*pdf);
    auto check = check_combine_input(prepared.pdf, nullptr);
    if (!check && check.error().text) prepared.check = unreadable_input_check(*check.error().text);
    else prepared.check = std::move(check);
    return prepared;
}

std::vector<std::string> add_prepared_sources(CombineState& state, std::vector<PreparedSource> sources) {
    std::vector<std::string> refused;
    std::vector<CombineFile> rows;
    for (PreparedSource& prepared : sources) {
        if (!prepared.check) {
            refused.push_back(prepared.source.name);
            continue;
        }
        CombineFile row;
        if (prepared.source.document) row.origin = FromDocument{*prepared.source.document};
        row.name = std::move(prepared.source.name);
        row.note = std::move(prepared.source.note);
        row.source_bytes = std::move(prepared.source.bytes);
        row.pdf_bytes = std::move(prepared.pdf);
        row.modified = prepared.source.modified;
        apply_check(row, std::move(*prepared.check), nullptr);
        rows.push_back(std::move(row));
    }
    if (!rows.empty()) {
        push_combine_undo(state);
        for (CombineFile& row : rows) {
            row.id = row.source_key = state.next_id++;
            state.rows.push_back(std::move(row));
        }
        if (state.sort_direction != SortDirection::None)
            sort_combine_files(state, state.sort_column, state.sort_direction);
    }
    state.open = true;
    state.active = true;
    return refused;
}

std::vector<UnlockTry> unlock_tries(const CombineState& state, const std::vector<std::uint64_t>& ids) {
    std::set<std::uint64_t> keys;
    for (std::uint64_t id : ids)
        if (const CombineFile* row = state.row(id); row && row->locked()) keys.insert(row->source_key);
    std::vector<UnlockTry> tries;
    for (std::uint64_t key : keys)
        for (const CombineFile& row : state.rows)
            if (row.source_key == key) {
                tries.push_back({key, row.generation, row.pdf_bytes});
                break;
            }
    return tries;
}

std::vector<UnlockResult> try_unlocking(std::vector<UnlockTry> tries, const Password& password) {
    std::vector<UnlockResult> results;
    for (UnlockTry& t : tries) {
        auto check = check_combine_input(t.bytes, password);
        results.push_back({std::move(t), std::move(check)});
    }
    return results;
}

UnlockOutcome apply_unlock(CombineState& state, std::vector<UnlockResult> results, const Password& password) {
    UnlockOutcome outcome;
    outcome.tried = results.size();
    // A check is kept when it came back and rows of its source are still as it saw them.
    const auto current = [&](const UnlockResult& r) {
        for (const CombineFile& row : state.rows)
            if (row.source_key == r.tried.source_key && row.generation == r.tried.generation) return true;
        return false;
    };
    std::erase_if(results, [&](const UnlockResult& r) { return !r.check || !current(r); });
    if (results.empty()) return outcome;
    outcome.accepted = true;
    push_combine_undo(state);
    for (UnlockResult& r : results) {
        std::optional<std::uint64_t> generation;
        bool free = false;
        for (CombineFile& row : state.rows) {
            if (row.source_key != r.tried.source_key || row.generation != r.tried.generation) continue;
            apply_check(row, *r.check, password);
            if (!generation) generation = row.generation;
            row.generation = *generation;
            free = free || !row.locked();
        }
        if (free) ++outcome.unlocked;
    }
    return outcome;
}

std::optional<CombineRun> combine_run_inputs(const CombineState& state) {
    CombineRun run;
    std::set<std::uint64_t> keys;
    for (const CombineFile* row : combinable_rows(state)) {
        std::optional<std::string> pages;
        if (!base::trim_white_space(row->range.page_range).empty()) pages = row->range.page_range;
        run.inputs.push_back({strip_input_extension(row->name), row->pdf_bytes, std::move(pages)});
        run.keys.push_back(row->source_key);
        run.passwords.push_back(row->password);
        keys.insert(row->source_key);
    }
    if (run.inputs.empty()) return std::nullopt;
    run.sources = keys.size();
    return run;
}

}  // namespace zantorel::gui::combine
