// What the App keeps for crash recovery (documents/recovering.hpp): the recovery folder,
// the snapshots found at start, this run's snapshot keys and the autosave's clock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/gui/recovery/store.hpp"

namespace zantorel::gui::app {

inline constexpr double kAutosaveSeconds = 60.0;

// The snapshot keys of this run that may still be written, shared by the interface and
// the autosave job: a key the interface drops while the job writes its files is removed
// again by the job once they are written, so a discarded snapshot never comes back.
class LiveSnapshotKeys {
public:
    void add(const std::string& key);
    // Drops the key and removes its files.
    void discard(const recovery::RecoveryStore& store, const std::string& key);
    // After a write: true when the key is still wanted, else its files are removed.
    bool keep_or_remove(const recovery::RecoveryStore& store, const std::string& key);

private:
    std::mutex mutex_;
    std::set<std::string, std::less<>> keys_;
};

struct RecoveryState {
    std::optional<recovery::RecoveryStore> store;
    // Found at start and not answered yet, newest first.
    std::vector<recovery::RecoveryMeta> recoverable;
    // The documents of this run with a snapshot.
    std::map<engine::DocId, std::string> keys;
    std::shared_ptr<LiveSnapshotKeys> live = std::make_shared<LiveSnapshotKeys>();
    // The interface clock at the last autosave, and the time between two.
    double last_autosave = 0;
    double interval = kAutosaveSeconds;
    // Restores waiting for the open worker, by request number.
    std::map<std::uint64_t, recovery::RecoveryMeta> requests;
    // Restores waiting for their password prompt's answer, by key.
    std::map<std::string, recovery::RecoveryMeta, std::less<>> prompted;
    bool writing = false;  // an autosave job runs
};

}  // namespace zantorel::gui::app
