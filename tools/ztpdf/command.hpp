// Subcommand registry of ztpdf. Each cmd_*.cpp file defines one subcommand and
// registers it with a static `Registration` object.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ztpdf {

struct Command {
    std::string_view name;
    std::string_view usage;  // one line: arguments after the subcommand name
    int (*run)(std::span<const std::string> args);  // args after the subcommand name; returns the exit code
};

std::vector<Command>& commands();

struct Registration {
    explicit Registration(Command c) { commands().push_back(c); }
};

}  // namespace ztpdf
