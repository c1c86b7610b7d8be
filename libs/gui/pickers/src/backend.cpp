#include "zantorel/gui/pickers/backend.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "zantorel/base/log.hpp"
#include "zantorel/base/text.hpp"

namespace zantorel::gui::pickers {

namespace {

constexpr std::string_view log_target = "zantorel_gui::pickers";

// Chooses on the first dialog: the portal, else zenity, else none; kept for the run.
class AutomaticBackend final : public FileDialogBackend {
public:
    std::string_view name() const override { return "automatic"; }
    DialogOutcome run(DialogKind kind, const DialogDescription& description) override {
        std::shared_ptr<FileDialogBackend> chosen;
        {
            std::lock_guard lock(mutex_);
            if (!chosen_) {
                chosen_ = choose();
                base::log_info(log_target, std::string("file dialogs: ") +
                                               (*chosen_ ? std::string((*chosen_)->name()) : std::string("none")));
            }
            chosen = *chosen_;
        }
        if (!chosen)
            return std::unexpected(
                DialogFailure{"no file dialog is available: neither the desktop portal nor zenity was found"});
        return chosen->run(kind, description);
    }

private:
    static std::shared_ptr<FileDialogBackend> choose() {
        if (portal_file_chooser_answers()) return make_portal_backend();
        if (program_on_path("zenity")) return make_zenity_backend();
        return nullptr;
    }

    std::mutex mutex_;
    std::optional<std::shared_ptr<FileDialogBackend>> chosen_;
};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::expected<BackendSetting, std::string> parse_backend_setting(std::optional<std::string_view> value) {
    if (!value || value->empty()) return BackendSetting{};
    if (*value == "portal") return BackendSetting{BackendChoice::Portal, {}};
    if (*value == "zenity") return BackendSetting{BackendChoice::Zenity, {}};
    if (value->starts_with("script:")) {
        if (!scripted_backend_built()) return std::unexpected(std::string("this build has no scripted file dialog"));
        const std::string_view file = value->substr(7);
        if (file.empty()) return std::unexpected(std::string("“script:” names no file"));
        return BackendSetting{BackendChoice::Script, std::filesystem::path(std::string(file))};
    }
    return std::unexpected("unknown value “" + std::string(*value) + "” (portal, zenity or script:FILE)");
}

std::shared_ptr<FileDialogBackend> backend_for(const BackendSetting& setting) {
    switch (setting.choice) {
        case BackendChoice::Portal: return make_portal_backend();
        case BackendChoice::Zenity: return make_zenity_backend();
        case BackendChoice::Script: return make_script_backend(setting.script);
        case BackendChoice::Automatic: break;
    }
    return std::make_shared<AutomaticBackend>();
}

bool program_on_path(std::string_view program) {
    const char* path = std::getenv("PATH");
    if (!path || program.empty() || program.find('/') != std::string_view::npos) return false;
    for (std::string_view folder : base::split_at_any(path, ":")) {
        if (folder.empty()) folder = ".";
        const std::string candidate = std::string(folder) + "/" + std::string(program);
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

std::string extension_glob(std::string_view extension) {
    std::string glob = "*.";
    for (const char c : extension) {
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower < 'a' || lower > 'z') {
            glob.push_back(c);
            continue;
        }
        glob += {'[', lower, static_cast<char>(lower - 'a' + 'A'), ']'};
    }
    return glob;
}

std::optional<std::filesystem::path> path_from_file_uri(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    if (uri.size() < scheme.size() || base::ascii_lower(uri.substr(0, scheme.size())) != scheme) return std::nullopt;
    std::string_view rest = uri.substr(scheme.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && base::ascii_lower(host) != "localhost") return std::nullopt;
    rest = rest.substr(slash);
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '?' || c == '#') return std::nullopt;  // never part of a file's address
        if (c != '%') {
            path.push_back(c);
            continue;
        }
        if (i + 2 >= rest.size()) return std::nullopt;
        const int hi = hex_value(rest[i + 1]), lo = hex_value(rest[i + 2]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return std::nullopt;
        path.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return std::filesystem::path(path);
}

}  // namespace zantorel::gui::pickers
