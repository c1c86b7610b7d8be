#include "zantorel/gui/app/documents/recovering.hpp"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <algorithm>

#include "zantorel/base/log.hpp"
#include "zantorel/engine/reading_jobs.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::app {

namespace {

constexpr std::string_view log_target = "zantorel_gui::recovery";

std::uint64_t unix_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

// One document's snapshot as the job writes it.
struct SnapshotWrite {
    recovery::RecoveryMeta meta;
    std::function<std::expected<base::BytePieces, engine::EngineError>()> current_bytes;
};

std::expected<engine::JobOutput, engine::EngineError> write_snapshots(const recovery::RecoveryStore& store,
                                                                      LiveSnapshotKeys& live,
                                                                      const std::vector<SnapshotWrite>& writes) {
    engine::WrittenFiles written;
    for (const SnapshotWrite& w : writes) {
        auto bytes = w.current_bytes();
        if (!bytes) {
            base::log_warn(log_target, "autosave failed: " + bytes.error().message());
            continue;
        }
        if (auto saved = store.write_snapshot(w.meta, *bytes); !saved) {
            base::log_warn(log_target, "autosave failed: " + saved.error().message());
            continue;
        }
        if (live.keep_or_remove(store, w.meta.key)) written.paths.push_back(store.pdf_path(w.meta.key).string());
    }
    return written;
}

}  // namespace

// --- the keys the autosave job may write ----------------------------------------------------

void LiveSnapshotKeys::add(const std::string& key) {
    std::lock_guard lock(mutex_);
    keys_.insert(key);
}

void LiveSnapshotKeys::discard(const recovery::RecoveryStore& store, const std::string& key) {
    std::lock_guard lock(mutex_);
    keys_.erase(key);
    store.remove(key);
}

bool LiveSnapshotKeys::keep_or_remove(const recovery::RecoveryStore& store, const std::string& key) {
    std::lock_guard lock(mutex_);
    if (keys_.contains(key)) return true;
    store.remove(key);
    return false;
}

// --- start ------------------------------------------------------------------------------------

void open_recovery_store(App& app, std::optional<std::filesystem::path> folder) {
    if (!folder) {
        app.recovery.recoverable.clear();
        app.recovery.store.reset();
        return;
    }
    recovery::RecoveryStore store(std::move(*folder));
    app.recovery.recoverable = store.list_snapshots();
    if (!app.recovery.recoverable.empty()) {
        app.dialog = settings::Dialog::Recovery;
        app.dialog_state = {};
    }
    app.recovery.store = std::move(store);
}

// --- autosave ---------------------------------------------------------------------------------

void autosave_when_due(App& app, double now) {
    RecoveryState& r = app.recovery;
    if (!r.store || r.writing || now - r.last_autosave < r.interval) return;
    r.last_autosave = now;
    autosave_recovery(app);
}

void autosave_recovery(App& app) {
    RecoveryState& r = app.recovery;
    if (!r.store) return;
    std::vector<engine::RecoveryPieces> due = engine::recovery_pieces_due(app.engine);
    if (due.empty()) return;
    const std::uint64_t now = unix_now();
    std::vector<SnapshotWrite> writes;
    for (engine::RecoveryPieces& listed : due) {
        const engine::RecoverySnapshot& s = listed.snapshot;
        auto [entry, made] = r.keys.try_emplace(s.id);
        if (made) {
            entry->second = recovery::snapshot_key(now, static_cast<std::uint64_t>(::getpid()), s.id.value);
            r.live->add(entry->second);
        }
        writes.push_back(
            {recovery::RecoveryMeta{entry->second, s.name, s.path, now, s.encrypted}, std::move(listed.current_pieces)});
    }
    engine::JobOrder order;
    order.kind = engine::JobKind::Autosave;
    order.cancellable = false;
    order.work = [store = *r.store, live = r.live, writes = std::move(writes)](engine::JobControl&) {
        return write_snapshots(store, *live, writes);
    };
    auto started = start_job(app, std::move(order), [](App& a, engine::JobResult) { a.recovery.writing = false; });
    if (started)
        r.writing = true;
    else
        base::log_warn(log_target, "autosave failed: " + started.error().message());
}

// --- linking, discarding, quitting -------------------------------------------------------------

void remember_recovery_key(App& app, const recovery::RecoveryMeta& meta) {
    if (app.tabs.empty()) return;
    const engine::DocId id = app.tabs.back().doc_id;
    app.engine.restore_document_path(id, meta.path);
    app.recovery.keys[id] = meta.key;
    app.recovery.live->add(meta.key);
    if (!app.recovery.store) return;
    recovery::RecoveryMeta linked = meta;
    if (const engine::OpenDocument* doc = app.engine.document(id)) linked.encrypted = doc->summary().encrypted;
    app.recovery.store->update_meta(linked);
}

void discard_recovery_snapshot(App& app, engine::DocId id) {
    const auto found = app.recovery.keys.find(id);
    if (found == app.recovery.keys.end()) return;
    const std::string key = std::move(found->second);
    app.recovery.keys.erase(found);
    if (app.recovery.store) app.recovery.live->discard(*app.recovery.store, key);
}

void remove_run_snapshots(App& app) {
    if (app.recovery.store)
        for (const auto& [id, key] : app.recovery.keys) app.recovery.live->discard(*app.recovery.store, key);
    app.recovery.keys.clear();
}

// --- the recovery dialog's answers ---------------------------------------------------------------

void restore_snapshots(App& app, const std::vector<std::string>& keys) {
    RecoveryState& r = app.recovery;
    if (!r.store) return;
    std::vector<recovery::RecoveryMeta> chosen;
    for (const std::string& key : keys)
        if (const auto found = std::ranges::find(r.recoverable, key, &recovery::RecoveryMeta::key);
            found != r.recoverable.end())
            chosen.push_back(*found);
    std::erase_if(r.recoverable, [&](const recovery::RecoveryMeta& m) { return std::ranges::find(keys, m.key) != keys.end(); });
    if (chosen.empty()) return;
    auto failed = [](App& a, const recovery::RecoveryMeta& meta, const std::string& e) {
        a.show_toast_fmt("Couldn't recover {name}: {e}", {{"name", meta.name}, {"e", e}});
    };
    // The snapshots are read on a job, never in the frame, and each then goes to the open
    // worker, so that a large snapshot never holds the frame.
    engine::JobOrder order;
    order.kind = engine::JobKind::Read;
    order.cancellable = false;
    order.operation = chosen.size() == 1
                          ? i18n::fill_placeholders(i18n::tr("Reading \u201c{name}\u201d\u2026"), {{"name", chosen[0].name}})
                          : i18n::fill_placeholders(i18n::tr("Reading {count} files\u2026"),
                                                    {{"count", std::to_string(chosen.size())}});
    order.work = [store = *r.store, chosen](engine::JobControl&) -> std::expected<engine::JobOutput, engine::EngineError> {
        engine::ReadFiles out;
        for (const recovery::RecoveryMeta& meta : chosen) {
            engine::ReadFile file{meta.name, {}, std::nullopt, std::nullopt};
            if (auto bytes = store.read_snapshot(meta.key))
                file.bytes = base::SharedBytes(std::move(*bytes));
            else
                file.unreadable = bytes.error().message();
            out.files.push_back(std::move(file));
        }
        return engine::JobOutput(std::move(out));
    };
    auto started = start_job(app, std::move(order), [chosen, failed](App& a, engine::JobResult result) {
        const auto* read = result.outcome ? std::get_if<engine::ReadFiles>(&*result.outcome) : nullptr;
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            const recovery::RecoveryMeta& meta = chosen[i];
            if (!read || i >= read->files.size()) {
                failed(a, meta, result.outcome ? std::string("the snapshot was not read") : result.outcome.error().message());
                continue;
            }
            const engine::ReadFile& file = read->files[i];
            if (file.unreadable) {
                failed(a, meta, *file.unreadable);
                continue;
            }
            // A snapshot comes back beside what the user opened meanwhile, not in front of it.
            auto queued = queue_open(a, meta.name, OpenSource{std::nullopt, file.bytes}, std::nullopt, std::nullopt,
                                     {}, !a.user_opened);
            if (!queued) {
                failed(a, meta, queued.error());
                continue;
            }
            a.recovery.requests[*queued] = meta;
        }
    });
    if (!started)
        for (const recovery::RecoveryMeta& meta : chosen) failed(app, meta, started.error().message());
}

void discard_recoverable(App& app) {
    RecoveryState& r = app.recovery;
    std::vector<std::string> keys;
    for (const recovery::RecoveryMeta& m : r.recoverable) keys.push_back(m.key);
    if (r.store)
        for (const std::string& key : keys) r.store->remove(key);
    std::erase_if(r.recoverable, [&](const recovery::RecoveryMeta& m) { return std::ranges::find(keys, m.key) != keys.end(); });
}

void answer_recovery(App& app, RecoveryAnswer answer) {
    switch (answer) {
        case RecoveryAnswer::Recover: {
            std::vector<std::string> keys;
            for (const recovery::RecoveryMeta& m : app.recovery.recoverable) keys.push_back(m.key);
            restore_snapshots(app, keys);
            return;
        }
        case RecoveryAnswer::Discard: discard_recoverable(app); return;
        case RecoveryAnswer::None: return;
    }
}

std::vector<RecoveryRow> recovery_rows_of(const App& app) {
    std::vector<RecoveryRow> rows;
    for (const recovery::RecoveryMeta& m : app.recovery.recoverable) rows.push_back({m.name, m.saved_at, m.encrypted});
    return rows;
}

void link_restored_snapshot(App& app, recovery::RecoveryMeta meta, std::size_t tabs_before,
                            std::size_t prompts_before) {
    if (app.tabs.size() > tabs_before) {
        remember_recovery_key(app, meta);
        return;
    }
    if (app.waiting_password_prompts.size() + (app.password_prompt ? 1 : 0) <= prompts_before) return;
    PasswordPrompt& prompt = app.waiting_password_prompts.empty() ? *app.password_prompt
                                                                   : app.waiting_password_prompts.back();
    prompt.recovery_key = meta.key;
    app.recovery.prompted[meta.key] = std::move(meta);
}

void restore_after_password(App& app, const std::string& key, std::optional<std::uint64_t> request_id) {
    auto node = app.recovery.prompted.extract(key);
    if (!node) return;
    if (request_id)
        app.recovery.requests[*request_id] = std::move(node.mapped());
    else
        app.recovery.recoverable.push_back(std::move(node.mapped()));
}

std::optional<recovery::RecoveryMeta> take_recovery_request(App& app, std::uint64_t request_id) {
    auto node = app.recovery.requests.extract(request_id);
    if (!node) return std::nullopt;
    return std::move(node.mapped());
}

std::optional<double> autosave_seconds_from(const char* value) {
    if (!value || !*value) return std::nullopt;
    char* end = nullptr;
    const double seconds = std::strtod(value, &end);
    if (*end != '\0' || !std::isfinite(seconds) || seconds <= 0) return std::nullopt;
    return seconds;
}

}  // namespace zantorel::gui::app
