// ztstrings: the interface texts that need a translation, and the state of the
// compiled-in catalogues.
//   ztstrings harvest [--root DIR]                 catalogue keys of the code, one per line
//   ztstrings check [--root DIR] [--keys] [LANG]   per language: rejected lines, missing and
//                                                  stale keys, entry counts
// Translation calls whose text is not a literal are listed on standard error.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "zantorel/ztstrings/ztstrings.hpp"

using namespace zantorel::ztstrings;

namespace {

int usage() {
    std::fprintf(stderr, "usage: ztstrings harvest [--root DIR]\n"
                         "       ztstrings check [--root DIR] [--keys] [LANG...]\n");
    return 2;
}

void print_reports(const Harvest& harvest) {
    for (const Report& r : harvest.reports)
        std::cerr << r.where << ": " << r.call << " of a text that is not a literal: " << r.argument << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    std::filesystem::path root = ZT_SOURCE_DIR;
    bool keys = false;
    std::vector<std::string> languages;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--root" && i + 1 < argc)
            root = argv[++i];
        else if (arg == "--keys")
            keys = true;
        else if (arg.starts_with("--"))
            return usage();
        else
            languages.push_back(arg);
    }
    if (!std::filesystem::is_directory(root / "libs")) {
        std::cerr << "ztstrings: " << root.string() << " is not the source tree (no libs folder)\n";
        return 2;
    }
    const Harvest harvest = harvest_tree(root);
    print_reports(harvest);
    if (command == "harvest") {
        if (!languages.empty() || keys) return usage();
        std::cout << "# " << harvest.count(Key::Kind::Plain) << " plain, " << harvest.count(Key::Kind::Context)
                  << " context, " << harvest.count(Key::Kind::Id) << " @id, " << harvest.count(Key::Kind::Plural)
                  << " @plural\n";
        for (const Key& k : harvest.keys) std::cout << escape_column(k.context) << "\t" << escape_column(k.source) << "\n";
        return 0;
    }
    if (command == "check") return check_catalogues(harvest, std::cout, keys, languages) ? 0 : 1;
    return usage();
}
