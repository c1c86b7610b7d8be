// The shell's storage: texts by key, kept in one JSON file ("app.json") in the data
// folder. The file is written only when something changed, through a temporary file
// that is flushed to disk and renamed into place; it is readable by its owner only
// (0600) in a folder only the owner can enter (0700).
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zantorel::gui::shell {

class Storage {
public:
    // Storage kept in memory only (no data folder).
    Storage() = default;
    // Reads `file` when it exists. A file that can't be read as a storage text is
    // moved aside (its name gets ".unreadable" and, when that is taken, a number) and
    // the storage starts empty; when it can't be moved aside, nothing is ever written
    // over it. `notice` then says what happened.
    static Storage open(std::filesystem::path file);

    std::optional<std::string> get_string(std::string_view key) const;
    void set_string(std::string key, std::string value);
    void remove(std::string_view key);
    bool empty() const { return values_.empty(); }

    // Writes the file when a value changed since the last write.
    std::expected<void, std::string> flush();

    const std::optional<std::filesystem::path>& file() const { return file_; }
    const std::optional<std::string>& notice() const { return notice_; }
    bool dirty() const { return dirty_; }

private:
    std::optional<std::filesystem::path> file_;
    std::map<std::string, std::string, std::less<>> values_;
    bool dirty_ = false;
    bool writable_ = true;
    std::optional<std::string> notice_;
};

}  // namespace zantorel::gui::shell
