// The command line: switches, start options and document paths; the renderer choice.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::app {

inline constexpr std::string_view edition_version = "1.0.0";
inline constexpr std::string_view product_version = "0.7.1";

// A further option: "--name value" or "--name=value", applied by the interface at start.
struct StartOption {
    std::string name;
    std::string value;
    friend bool operator==(const StartOption&, const StartOption&) = default;
};

struct CommandLine {
    bool version = false;  // "--version" was given: print it and end
    std::optional<std::string> control_file;
    bool new_window = false;
    bool create_images = false;
    std::vector<StartOption> start_options;
    std::vector<std::string> file_arguments;  // already converted by `file_url_to_path`
};

// Reads the arguments after the program name.
CommandLine parse_command_line(const std::vector<std::string>& args);

// "PDF Ostrel 1.0.0 (upstream 0.7.1)"
std::string version_line();

// A file:// URL becomes a path; anything else stays as it is.
std::string file_url_to_path(std::string_view argument);

// Rebuilds paths split at spaces: at most 32 consecutive arguments are joined when
// the joined text names an existing file, longer joins first.
std::vector<std::string> collect_start_paths(const std::vector<std::string>& arguments);

// Documents may go to a running copy only without options that ask for this window.
bool may_hand_off(const CommandLine& cl, const std::vector<std::string>& start_paths);

enum class RendererChoice { GpuWithFallback, GpuOnly, OpenGl };
// The GPU renderer's name in ZANTOREL_RENDERER and in the fallback warning.
inline constexpr std::string_view gpu_renderer_name = "gl3";
// From the value of ZANTOREL_RENDERER (none when unset).
RendererChoice renderer_choice(std::optional<std::string_view> value);
inline bool uses_gpu(RendererChoice c) { return c != RendererChoice::OpenGl; }
inline bool forced(RendererChoice c) { return c != RendererChoice::GpuWithFallback; }

}  // namespace zantorel::app
