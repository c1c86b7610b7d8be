// Crash-recovery snapshots: while a document has unsaved changes, a copy of its bytes
// ("KEY.pdf") and a small metadata file ("KEY.json") in the recovery folder. Both are
// replaced as a whole through a temporary file, and only the user may read them: the
// folder has mode 0700, the files 0600.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/base/byte_pieces.hpp"
#include "zantorel/base/bytes.hpp"

namespace zantorel::gui::recovery {

struct RecoveryError {
    std::string text;
    const std::string& message() const { return text; }
};

struct RecoveryMeta {
    std::string key;
    std::string name;
    std::optional<std::string> path;
    std::uint64_t saved_at = 0;  // seconds since 1970-01-01 UTC
    bool encrypted = false;
    friend bool operator==(const RecoveryMeta&, const RecoveryMeta&) = default;
};

// The metadata file's text: one member a line, indented by two spaces, keys in the
// order key, name, path, saved_at, encrypted; no newline at the end.
std::string serialize_meta(const RecoveryMeta& meta);
// Keys in any order, unknown ones ignored; a key given twice, a missing or mistyped
// key, name, saved_at or encrypted is refused ("missing field `name`").
std::expected<RecoveryMeta, RecoveryError> parse_meta(std::string_view text);

// "SECONDS-PID-DOCID": when the document got its first snapshot in this run, the
// process and the document.
std::string snapshot_key(std::uint64_t unix_seconds, std::uint64_t pid, std::uint64_t doc_id);
// The process id inside a key, when the key has the form above.
std::optional<pid_t> pid_of_key(std::string_view key);

// The running process `pid` is another copy of this program (its executable is ours).
bool is_live_instance(pid_t pid);

// Reads one environment variable: the process's, or a table in tests/store_test.cpp.
using Environment = std::function<std::optional<std::string>(const char* name)>;
// The portable folder's "Recovery", else $XDG_DATA_HOME/zantorel/Recovery (with
// ~/.local/share in place of a missing or relative XDG_DATA_HOME); none without HOME.
std::optional<std::filesystem::path> recovery_dir_for(const std::optional<std::filesystem::path>& portable,
                                                      const Environment& env);
// The same for this process: its portable state and environment.
std::optional<std::filesystem::path> recovery_dir();

class RecoveryStore {
public:
    explicit RecoveryStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
    const std::filesystem::path& folder() const { return folder_; }

    std::filesystem::path pdf_path(std::string_view key) const;
    std::filesystem::path json_path(std::string_view key) const;

    // Newest first (stable for equal times). Snapshots of another running copy of the
    // program (`live` answers for the pid in their key) are left out; a PDF file without
    // readable metadata is listed with fallback values and a warning. Never fails.
    std::vector<RecoveryMeta> list_snapshots(const std::function<bool(pid_t)>& live = is_live_instance) const;

    // Both files are written beside their names and flushed to disk, then the PDF file
    // is put in place, then the JSON file; the JSON file is not put in place when the
    // PDF file failed. The pieces are written one after another as the file.
    std::expected<void, RecoveryError> write_snapshot(const RecoveryMeta& meta, base::ByteView bytes) const;
    std::expected<void, RecoveryError> write_snapshot(const RecoveryMeta& meta, const base::BytePieces& bytes) const;
    std::expected<void, RecoveryError> write_snapshot(const RecoveryMeta& meta,
                                                      std::span<const base::ByteView> pieces) const;
    std::expected<base::ByteVec, RecoveryError> read_snapshot(std::string_view key) const;
    // Writes the metadata unless a valid file for this key is there already; failures
    // are logged.
    void update_meta(const RecoveryMeta& meta) const;
    // The JSON file, then the PDF file; every failure is ignored.
    void remove(std::string_view key) const;

private:
    std::expected<void, RecoveryError> ensure_folder() const;
    std::filesystem::path folder_;
};

}  // namespace zantorel::gui::recovery
