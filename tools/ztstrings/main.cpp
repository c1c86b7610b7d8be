// ztstrings: the interface texts that need a translation, and the state of the
// catalogues of a source tree.
//   ztstrings harvest [--root DIR] [--wrappers]    catalogue keys of the code, one per line
//                                                  (--wrappers: the translating functions found;
//                                                  --uses: each key's first use; --table-reads: the
//                                                  calls taken as reading the engine's tables)
//   ztstrings check [--root DIR] [--keys] [LANG]   per language: rejected lines, missing and
//                                                  stale keys, the faults of each entry
//   ztstrings worklist [--root DIR] LANG           the missing keys with their kind, first use,
//                                                  placeholders, plural forms and box width
//   ztstrings plurals [--root DIR] LANG            each plural entry for the counts a reviewer reads
// Translation calls whose text is not a literal, and that tools/ztstrings/runtime_texts.tsv
// does not explain, are listed on standard error.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "zantorel/ztstrings/ztstrings.hpp"

using namespace zantorel::ztstrings;

namespace {

int usage() {
    std::fprintf(stderr, "usage: ztstrings harvest [--root DIR]\n"
                         "       ztstrings check [--root DIR] [--keys] [LANG...]\n"
                         "       ztstrings worklist [--root DIR] LANG\n"
                         "       ztstrings plurals [--root DIR] LANG\n");
    return 2;
}

void print_reports(const Harvest& harvest) {
    for (const Report& r : harvest.reports)
        std::cerr << r.where << ": " << r.call << " of a text that is not a literal: " << r.argument << "\n";
    for (const std::string& e : harvest.explanation_errors) std::cerr << e << "\n";
    for (const RuntimeText& t : harvest.unused_explanations)
        std::cerr << "runtime_texts.tsv line " << t.line << ": no call " << t.call << "(" << t.argument << ") in "
                  << t.file << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    std::filesystem::path root = ZT_SOURCE_DIR;
    bool keys = false;
    bool wrappers = false;
    bool uses = false;
    bool table_reads = false;
    std::vector<std::string> languages;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--root" && i + 1 < argc)
            root = argv[++i];
        else if (arg == "--keys")
            keys = true;
        else if (arg == "--wrappers")
            wrappers = true;
        else if (arg == "--uses")
            uses = true;
        else if (arg == "--table-reads")
            table_reads = true;
        else if (arg.starts_with("--"))
            return usage();
        else
            languages.push_back(arg);
    }
    if (!std::filesystem::is_directory(root / "libs")) {
        std::cerr << "ztstrings: " << root.string() << " is not the source tree (no libs folder)\n";
        return 2;
    }
    const Tree tree{root};
    if (command == "plurals") {
        if (languages.size() != 1 || keys) return usage();
        if (!print_plurals(tree, languages.front(), std::cout)) {
            std::cerr << "ztstrings: no catalogue language " << languages.front() << "\n";
            return 2;
        }
        return 0;
    }
    const Harvest harvest = harvest_tree(root);
    if (command == "harvest") {
        if (!languages.empty() || keys) return usage();
        print_reports(harvest);
        if (table_reads) {
            for (const Report& r : harvest.table_reads) std::cout << r.where << "\t" << r.call << "\t" << r.argument << "\n";
            return 0;
        }
        if (wrappers) {
            for (const Wrapper& w : harvest.wrappers)
                std::cout << w.name << "\t" << w.index << "\t" << w.context << "\t" << w.file << "\n";
            return 0;
        }
        std::cout << "# " << harvest.count(Key::Kind::Plain) << " plain, " << harvest.count(Key::Kind::Context)
                  << " context, " << harvest.count(Key::Kind::Id) << " @id, " << harvest.count(Key::Kind::Plural)
                  << " @plural\n";
        for (const Key& k : harvest.keys) {
            std::cout << escape_column(k.context) << "\t" << escape_column(k.source);
            if (const Use* u = uses ? harvest.use_of(k) : nullptr) std::cout << "\t" << u->where << "\t" << u->call << "\t" << u->outer;
            std::cout << "\n";
        }
        return 0;
    }
    if (command == "check") return check_catalogues(harvest, tree, std::cout, keys, languages) ? 0 : 1;
    if (command == "worklist") {
        if (languages.size() != 1 || keys) return usage();
        if (!print_worklist(harvest, tree, languages.front(), std::cout)) {
            std::cerr << "ztstrings: no catalogue language " << languages.front() << "\n";
            return 2;
        }
        return 0;
    }
    return usage();
}
