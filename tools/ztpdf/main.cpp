#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "command.hpp"

namespace ztpdf {
std::vector<Command>& commands() {
    static std::vector<Command> all;
    return all;
}
}  // namespace ztpdf

namespace {
int usage() {
    auto cmds = ztpdf::commands();
    std::sort(cmds.begin(), cmds.end(), [](auto& a, auto& b) { return a.name < b.name; });
    std::fprintf(stderr, "usage: ztpdf COMMAND ARGS...\n");
    for (auto& c : cmds)
        std::fprintf(stderr, "  ztpdf %.*s %.*s\n", int(c.name.size()), c.name.data(), int(c.usage.size()),
                     c.usage.data());
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string name = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    for (auto& c : ztpdf::commands())
        if (c.name == name) return c.run(args);
    std::fprintf(stderr, "ztpdf: unknown command %s\n", name.c_str());
    return usage();
}
