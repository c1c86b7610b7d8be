#include "zantorel/gui/home/reveal.hpp"

#include <filesystem>

#include "zantorel/base/desktop_open.hpp"

namespace zantorel::gui::home {

namespace {

constexpr std::string_view kNotRevealed = "Could not reveal the file in the system file manager";

bool kept_in_uri(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '/' || c == '_' || c == '~';
}

std::expected<bool, std::string> run_with_base(const std::string& program, const std::vector<std::string>& args) {
    return base::run_program(program, args);
}

}  // namespace

std::string percent_encode_path(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (kept_in_uri(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::expected<ProgramCall, std::string> reveal_command(std::string_view platform, std::string_view path) {
    if (platform == "windows") return ProgramCall{"explorer.exe", {"/select," + std::string(path)}};
    if (platform == "macos") return ProgramCall{"open", {"-R", std::string(path)}};
    if (platform == "linux" || platform == "freebsd")
        return ProgramCall{"dbus-send",
                           {"--session", "--print-reply", "--reply-timeout=2000", "--dest=org.freedesktop.FileManager1",
                            "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                            "array:string:file://" + percent_encode_path(path), "string:"}};
    return std::unexpected(std::string("File reveal is not available on this platform"));
}

std::expected<void, std::string> open_parent_folder(std::string_view platform, std::string_view path,
                                                    const ProgramRunner& run) {
    const std::expected<ProgramCall, std::string> call = reveal_command(platform, path);
    if (!call) return std::unexpected(call.error());
    if (const std::expected<bool, std::string> ran = run(call->program, call->arguments); ran && *ran) return {};
    if (platform != "linux" && platform != "freebsd") return std::unexpected(std::string(kNotRevealed));
    const std::filesystem::path file{std::string(path)};
    if (file.relative_path().empty() || file.parent_path().empty())
        return std::unexpected(std::string("The file has no parent directory"));
    const std::expected<bool, std::string> opened = run("xdg-open", {file.parent_path().string()});
    if (!opened) return std::unexpected(opened.error());
    if (!*opened) return std::unexpected(std::string(kNotRevealed));
    return {};
}

std::expected<void, std::string> open_parent_folder(std::string_view platform, std::string_view path) {
    return open_parent_folder(platform, path, run_with_base);
}

std::expected<void, std::string> reveal_file(std::string_view path, const ProgramRunner& run) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::string(path), error);
    if (error) return std::unexpected(error.message());
    if (path.empty()) return std::unexpected(std::make_error_code(std::errc::invalid_argument).message());
    const bool exists = std::filesystem::exists(absolute, error);
    if (error) return std::unexpected(error.message());
    if (!exists) return std::unexpected(std::string("The file no longer exists"));
    return open_parent_folder(kThisPlatform, absolute.string(), run);
}

std::expected<void, std::string> reveal_file(std::string_view path) { return reveal_file(path, run_with_base); }

}  // namespace zantorel::gui::home
