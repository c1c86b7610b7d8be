#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "zantorel/base/log.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/gui/shell/storage.hpp"

namespace zantorel::gui::shell {

namespace {

constexpr std::string_view log_target = "zantorel::storage";

std::optional<std::map<std::string, std::string, std::less<>>> parse_storage(const std::string& text) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    std::map<std::string, std::string, std::less<>> out;
    for (const auto& [key, value] : j.items()) {
        if (!value.is_string()) return std::nullopt;
        out[key] = value.get<std::string>();
    }
    return out;
}

// "app.json" -> "app.json.unreadable", then "app.json.unreadable-2", ... for a name not in use.
std::optional<std::filesystem::path> free_aside_name(const std::filesystem::path& file) {
    for (int n = 1; n <= 100; ++n) {
        std::filesystem::path p = file;
        p += n == 1 ? std::string(".unreadable") : ".unreadable-" + std::to_string(n);
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(p, ec))) return p;
    }
    return std::nullopt;
}

}  // namespace

Storage Storage::open(std::filesystem::path file) {
    Storage s;
    s.file_ = file;
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return s;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in) {
        s.writable_ = false;
        s.notice_ = file.string() + " can't be read; it is left as it is and nothing is saved over it";
        base::log_warn(log_target, *s.notice_);
        return s;
    }
    if (auto values = parse_storage(text.str())) {
        s.values_ = std::move(*values);
        return s;
    }
    std::optional<std::filesystem::path> aside = free_aside_name(file);
    if (aside && ::rename(file.c_str(), aside->c_str()) == 0) {
        s.notice_ = file.string() + " could not be read and was kept as " + aside->string();
    } else {
        s.writable_ = false;
        s.notice_ = file.string() + " could not be read and could not be moved aside; nothing is saved over it";
    }
    base::log_warn(log_target, *s.notice_);
    return s;
}

std::optional<std::string> Storage::get_string(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void Storage::set_string(std::string key, std::string value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == value) return;
    values_[std::move(key)] = std::move(value);
    dirty_ = true;
}

void Storage::remove(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

std::expected<void, std::string> Storage::flush() {
    if (!dirty_ || !file_ || !writable_) return {};
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : values_) j[k] = v;
    // The data folder is ours alone: made 0700, and brought back to it when it is ours.
    const std::filesystem::path folder = file_->parent_path();
    std::error_code ec;
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec) return std::unexpected(folder.string() + ": " + ec.message());
        struct stat st{};
        if (::stat(folder.c_str(), &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 0777) != 0700)
            ::chmod(folder.c_str(), 0700);
    }
    const std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    auto written = base::write_file_private(*file_, base::as_bytes(text));
    if (written) dirty_ = false;
    return written;
}

}  // namespace zantorel::gui::shell
