#include "zantorel/gui/recovery/store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "zantorel/base/atomic_write.hpp"
#include "zantorel/base/log.hpp"
#include "zantorel/base/program_path.hpp"
#include "zantorel/base/release_beside.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/gui/recovery/portable.hpp"

namespace zantorel::gui::recovery {

namespace fs = std::filesystem;
using OrderedJson = nlohmann::ordered_json;

namespace {

constexpr std::string_view log_target = "zantorel_gui::recovery";
// Metadata is a few hundred bytes; anything far larger is not ours.
constexpr std::uintmax_t kMetaLimit = 1 << 20;

RecoveryError missing(std::string_view field) { return {"missing field `" + std::string(field) + "`"}; }
RecoveryError mistyped(std::string_view field, std::string_view wanted) {
    return {"field `" + std::string(field) + "` must be " + std::string(wanted)};
}

std::optional<std::uint64_t> parse_u64(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return v;
}

std::uint64_t mtime_seconds(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) return 0;
    return static_cast<std::uint64_t>(st.st_mtim.tv_sec);
}

std::expected<std::string, RecoveryError> read_meta_text(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (ec || status.type() == fs::file_type::not_found) return std::unexpected(RecoveryError{"no metadata file"});
    if (status.type() != fs::file_type::regular) return std::unexpected(RecoveryError{"metadata is not a plain file"});
    if (fs::file_size(path, ec) > kMetaLimit || ec) return std::unexpected(RecoveryError{"metadata file too large"});
    auto bytes = base::read_file(path);
    if (!bytes) return std::unexpected(RecoveryError{bytes.error()});
    return std::string(base::as_chars(base::ByteView(*bytes)));
}

std::expected<RecoveryMeta, RecoveryError> read_meta_for(const fs::path& json, std::string_view stem) {
    auto text = read_meta_text(json);
    if (!text) return std::unexpected(text.error());
    auto meta = parse_meta(*text);
    if (!meta) return meta;
    if (meta->key != stem) return std::unexpected(RecoveryError{"snapshot key mismatch"});
    return meta;
}

RecoveryError write_failure(const fs::path& path, const base::FileWriteError& error) {
    return {path.string() + ": " + error.message()};
}

// A plain file held open for reading. A file renamed over while held keeps its blocks
// until the hold is let go: freeing a large snapshot's blocks takes a good part of
// the time writing it took, so the snapshot being replaced is held across the rename
// and let go beside the autosave.
class HeldFile {
public:
    static HeldFile open_regular(const fs::path& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            return HeldFile(-1);
        }
        return HeldFile(fd);
    }
    HeldFile(HeldFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    HeldFile& operator=(HeldFile&&) = delete;
    ~HeldFile() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    explicit HeldFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace

std::string serialize_meta(const RecoveryMeta& meta) {
    OrderedJson j = OrderedJson::object();
    j["key"] = meta.key;
    j["name"] = meta.name;
    j["path"] = meta.path ? OrderedJson(*meta.path) : OrderedJson(nullptr);
    j["saved_at"] = meta.saved_at;
    j["encrypted"] = meta.encrypted;
    return j.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

std::expected<RecoveryMeta, RecoveryError> parse_meta(std::string_view text) {
    std::set<std::string> seen;
    bool repeated = false;
    auto watch_keys = [&](int depth, OrderedJson::parse_event_t event, OrderedJson& parsed) {
        if (event == OrderedJson::parse_event_t::key && depth == 1 && !seen.insert(parsed.get<std::string>()).second)
            repeated = true;
        return true;
    };
    OrderedJson j = OrderedJson::parse(text.begin(), text.end(), watch_keys, false);
    if (j.is_discarded()) return std::unexpected(RecoveryError{"metadata is not JSON"});
    if (repeated) return std::unexpected(RecoveryError{"metadata repeats a key"});
    if (!j.is_object()) return std::unexpected(RecoveryError{"metadata is not a JSON object"});
    RecoveryMeta meta;
    auto text_field = [&](const char* field, std::string& out) -> std::optional<RecoveryError> {
        auto it = j.find(field);
        if (it == j.end()) return missing(field);
        if (!it->is_string()) return mistyped(field, "a string");
        out = it->get<std::string>();
        return std::nullopt;
    };
    if (auto e = text_field("key", meta.key)) return std::unexpected(*e);
    if (auto e = text_field("name", meta.name)) return std::unexpected(*e);
    if (auto it = j.find("path"); it != j.end() && !it->is_null()) {
        if (!it->is_string()) return std::unexpected(mistyped("path", "a string or null"));
        meta.path = it->get<std::string>();
    }
    auto saved = j.find("saved_at");
    if (saved == j.end()) return std::unexpected(missing("saved_at"));
    if (!saved->is_number_unsigned()) return std::unexpected(mistyped("saved_at", "a non-negative integer"));
    meta.saved_at = saved->get<std::uint64_t>();
    auto encrypted = j.find("encrypted");
    if (encrypted == j.end()) return std::unexpected(missing("encrypted"));
    if (!encrypted->is_boolean()) return std::unexpected(mistyped("encrypted", "a boolean"));
    meta.encrypted = encrypted->get<bool>();
    return meta;
}

std::string snapshot_key(std::uint64_t unix_seconds, std::uint64_t pid, std::uint64_t doc_id) {
    return std::to_string(unix_seconds) + "-" + std::to_string(pid) + "-" + std::to_string(doc_id);
}

std::optional<pid_t> pid_of_key(std::string_view key) {
    const auto first = key.find('-');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = key.find('-', first + 1);
    if (second == std::string_view::npos || key.find('-', second + 1) != std::string_view::npos) return std::nullopt;
    if (!parse_u64(key.substr(0, first)) || !parse_u64(key.substr(second + 1))) return std::nullopt;
    auto pid = parse_u64(key.substr(first + 1, second - first - 1));
    if (!pid || *pid == 0 || *pid > static_cast<std::uint64_t>(INT32_MAX)) return std::nullopt;
    return static_cast<pid_t>(*pid);
}

bool is_live_instance(pid_t pid) {
    // This process has written nothing yet when the store is listed at start: a key with
    // our own pid was left by an earlier process that had the same number.
    if (pid <= 0 || pid == ::getpid()) return false;
    // An executable replaced by an update is named as it was in the older process.
    const std::optional<fs::path> ours = base::program_path();
    const std::optional<fs::path> theirs = base::program_path_of(pid);
    return ours && theirs && *ours == *theirs;
}

std::optional<fs::path> recovery_dir_for(const std::optional<fs::path>& portable, const Environment& env) {
    if (portable) return *portable / "Recovery";
    if (auto data = env("XDG_DATA_HOME"); data && !data->empty() && (*data)[0] == '/')
        return fs::path(*data) / "zantorel" / "Recovery";
    if (auto home = env("HOME"); home && !home->empty() && (*home)[0] == '/')
        return fs::path(*home) / ".local" / "share" / "zantorel" / "Recovery";
    return std::nullopt;
}

std::optional<fs::path> recovery_dir() {
    return recovery_dir_for(portable_dir(), [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        if (!v || !*v) return std::nullopt;
        return std::string(v);
    });
}

fs::path RecoveryStore::pdf_path(std::string_view key) const { return folder_ / (std::string(key) + ".pdf"); }
fs::path RecoveryStore::json_path(std::string_view key) const { return folder_ / (std::string(key) + ".json"); }

std::vector<RecoveryMeta> RecoveryStore::list_snapshots(const std::function<bool(pid_t)>& live) const {
    std::vector<RecoveryMeta> found;
    std::error_code ec;
    fs::directory_iterator it(folder_, ec);
    if (ec) return found;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path& path = it->path();
        if (path.extension().native() != ".pdf") continue;
        std::error_code type_ec;
        if (it->symlink_status(type_ec).type() != fs::file_type::regular || type_ec) continue;
        const std::string stem = path.stem().native();
        if (stem.empty() || !base::is_valid_utf8(stem)) continue;
        if (auto pid = pid_of_key(stem); pid && live && live(*pid)) continue;
        auto meta = read_meta_for(json_path(stem), stem);
        if (!meta) {
            base::log_warn(log_target,
                           "recovering snapshot without metadata: " + path.string() + ": " + meta.error().message());
            meta = RecoveryMeta{stem, stem + ".pdf", std::nullopt, mtime_seconds(path), false};
        }
        found.push_back(std::move(*meta));
    }
    std::ranges::stable_sort(found, std::greater<>{}, &RecoveryMeta::saved_at);
    return found;
}

std::expected<void, RecoveryError> RecoveryStore::ensure_folder() const {
    std::error_code ec;
    if (folder_.has_parent_path()) fs::create_directories(folder_.parent_path(), ec);
    if (ec) return std::unexpected(RecoveryError{folder_.parent_path().string() + ": " + ec.message()});
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(RecoveryError{folder_.string() + ": " + std::strerror(errno)});
    struct stat st {};
    if (::stat(folder_.c_str(), &st) != 0)
        return std::unexpected(RecoveryError{folder_.string() + ": " + std::strerror(errno)});
    if (!S_ISDIR(st.st_mode)) return std::unexpected(RecoveryError{folder_.string() + ": not a folder"});
    // An earlier folder made with looser rights is tightened: snapshots hold the user's documents.
    if ((st.st_mode & 07777) != 0700 && ::chmod(folder_.c_str(), 0700) != 0)
        return std::unexpected(RecoveryError{folder_.string() + ": " + std::strerror(errno)});
    return {};
}

std::expected<void, RecoveryError> RecoveryStore::write_snapshot(const RecoveryMeta& meta, base::ByteView bytes) const {
    return write_snapshot(meta, std::span(&bytes, 1));
}

std::expected<void, RecoveryError> RecoveryStore::write_snapshot(const RecoveryMeta& meta,
                                                                 const base::BytePieces& bytes) const {
    std::vector<base::ByteView> pieces;
    pieces.reserve(bytes.pieces().size());
    for (const base::SharedBytes& piece : bytes.pieces()) pieces.push_back(piece.view());
    return write_snapshot(meta, std::span<const base::ByteView>(pieces));
}

std::expected<void, RecoveryError> RecoveryStore::write_snapshot(const RecoveryMeta& meta,
                                                                 std::span<const base::ByteView> pieces) const {
    if (auto ready = ensure_folder(); !ready) return ready;
    const fs::path pdf = pdf_path(meta.key);
    const fs::path json = json_path(meta.key);
    auto pdf_temp = base::write_private_temp_file_beside(folder_, pdf.filename().native(), pieces);
    if (!pdf_temp) return std::unexpected(write_failure(pdf, pdf_temp.error()));
    const std::string text = serialize_meta(meta);
    const base::ByteView text_bytes = base::as_bytes(text);
    auto json_temp = base::write_private_temp_file_beside(folder_, json.filename().native(), std::span(&text_bytes, 1));
    if (!json_temp) {
        ::unlink(pdf_temp->c_str());
        return std::unexpected(write_failure(json, json_temp.error()));
    }
    HeldFile replaced = HeldFile::open_regular(pdf);
    if (::rename(pdf_temp->c_str(), pdf.c_str()) != 0) {
        const int error = errno;
        ::unlink(pdf_temp->c_str());
        ::unlink(json_temp->c_str());
        return std::unexpected(write_failure(pdf, {error, std::strerror(error)}));
    }
    // The old snapshot's blocks are freed where its hold is let go.
    base::release_beside(std::move(replaced));
    if (auto placed = base::move_into_place(*json_temp, json); !placed) {
        ::unlink(json_temp->c_str());
        return std::unexpected(write_failure(json, placed.error()));
    }
    return {};
}

std::expected<base::ByteVec, RecoveryError> RecoveryStore::read_snapshot(std::string_view key) const {
    auto bytes = base::read_file(pdf_path(key));
    if (!bytes) return std::unexpected(RecoveryError{bytes.error()});
    return std::move(*bytes);
}

void RecoveryStore::update_meta(const RecoveryMeta& meta) const {
    if (read_meta_for(json_path(meta.key), meta.key)) return;
    const std::string text = serialize_meta(meta);
    std::expected<void, RecoveryError> written = ensure_folder();
    if (written) {
        if (auto json = base::write_file_private(json_path(meta.key), base::as_bytes(text)); !json)
            written = std::unexpected(RecoveryError{json.error()});
    }
    if (!written)
        base::log_warn(log_target, "couldn't replace recovery metadata " + json_path(meta.key).string() + ": " +
                                       written.error().message());
}

void RecoveryStore::remove(std::string_view key) const {
    ::unlink(json_path(key).c_str());
    ::unlink(pdf_path(key).c_str());
}

}  // namespace zantorel::gui::recovery
