#include "command_line.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::app {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool names_file(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec);
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine cl;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool has_next = i + 1 < args.size();
        if (a == "--version") {
            cl.version = true;
            return cl;
        }
        if (a == "--control") {
            cl.control_file = has_next ? std::optional(args[++i]) : std::nullopt;
        } else if (a == "--new-window") {
            cl.new_window = true;
        } else if (a == "--create-images") {
            cl.create_images = true;
        } else if (a.starts_with("--")) {
            std::string_view name = a;
            while (name.starts_with("--")) name.remove_prefix(2);
            // "--name=value" carries its value and takes no next argument.
            if (const std::size_t eq = name.find('='); eq != std::string_view::npos) {
                cl.start_options.push_back({std::string(name.substr(0, eq)), std::string(name.substr(eq + 1))});
            } else {
                cl.start_options.push_back({std::string(name), has_next ? args[++i] : std::string()});
            }
        } else {
            cl.file_arguments.push_back(file_url_to_path(a));
        }
    }
    return cl;
}

std::string version_line() {
    return "PDF Ostrel " + std::string(edition_version) + " (upstream " + std::string(product_version) + ")";
}

std::string file_url_to_path(std::string_view argument) {
    constexpr std::string_view scheme = "file://";
    if (!argument.starts_with(scheme)) return std::string(argument);
    std::string_view rest = argument.substr(scheme.size());
    if (rest.starts_with("localhost")) rest.remove_prefix(9);
    if (!rest.starts_with('/')) return std::string(argument);
    if (rest.size() > 2 && rest[2] == ':') rest.remove_prefix(1);
    std::string decoded;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && hex_value(rest[i + 1]) >= 0 && hex_value(rest[i + 2]) >= 0) {
            decoded.push_back(static_cast<char>(hex_value(rest[i + 1]) * 16 + hex_value(rest[i + 2])));
            i += 2;
        } else {
            decoded.push_back(rest[i]);
        }
    }
    if (!base::is_valid_utf8(decoded)) return std::string(argument);
    return decoded;
}

std::vector<std::string> collect_start_paths(const std::vector<std::string>& arguments) {
    std::vector<std::string> paths;
    std::size_t i = 0;
    while (i < arguments.size()) {
        if (names_file(arguments[i])) {
            paths.push_back(arguments[i++]);
            continue;
        }
        bool joined = false;
        for (std::size_t j = std::min(i + 32, arguments.size()); j >= i + 2; --j) {
            std::string text = arguments[i];
            for (std::size_t k = i + 1; k < j; ++k) text += " " + arguments[k];
            if (names_file(text)) {
                paths.push_back(std::move(text));
                i = j;
                joined = true;
                break;
            }
        }
        if (!joined) paths.push_back(arguments[i++]);
    }
    return paths;
}

bool may_hand_off(const CommandLine& cl, const std::vector<std::string>& start_paths) {
    return !cl.new_window && !start_paths.empty() && cl.start_options.empty() && !cl.control_file &&
           !cl.create_images;
}

RendererChoice renderer_choice(std::optional<std::string_view> value) {
    if (!value || !base::is_valid_utf8(*value)) return RendererChoice::GpuWithFallback;
    const std::string lower = base::ascii_lower(base::trim_ascii(*value));
    if (lower == gpu_renderer_name) return RendererChoice::GpuOnly;
    if (lower == "gl" || lower == "gl2" || lower == "opengl") return RendererChoice::OpenGl;
    return RendererChoice::GpuWithFallback;
}

}  // namespace zantorel::app
