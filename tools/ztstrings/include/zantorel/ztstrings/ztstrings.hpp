// ztstrings: the catalogue keys of the interface, harvested from the code and the
// engine's tables, and the check of the compiled-in catalogues against them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::ztstrings {

// One catalogue key: the context column and the English source ("one|other" for a
// plural). The context is "" for a plain text, "@id" for a command id, "@plural".
struct Key {
    std::string context;
    std::string source;

    enum class Kind { Plain, Context, Id, Plural };
    Kind kind() const;
    friend bool operator==(const Key&, const Key&) = default;
    friend auto operator<=>(const Key&, const Key&) = default;
};

// A translation call whose text could not be harvested.
struct Report {
    std::string where;     // "file:line"
    std::string call;      // the called name
    std::string argument;  // the argument as written
};

struct Harvest {
    std::vector<Key> keys;  // each key once, in the order first found
    std::vector<Report> reports;

    void add(Key key);
    std::size_t count(Key::Kind kind) const;
};

// The keys of one source file: literal texts passed to the translation calls and to
// our wrappers that translate their argument; other arguments are reported unless
// they read a text of the catalog tables (a command's or tool's label, a title ...).
void scan_source(std::string_view file_name, std::string_view source, Harvest& into);

// Every string literal in the bodies of the named functions ("Edit::label").
void scan_function_literals(std::string_view source, std::string_view qualified_name, Harvest& into);

// The texts of the engine's tables: command labels, ids and menus, tool pages,
// step kinds and built-in actions; and the texts the translation calls compose.
void add_table_keys(Harvest& into);

// The whole program below `root`: interface sources, engine undo labels and tables.
Harvest harvest_tree(const std::filesystem::path& root);

// Catalogue text of one key list: "context<TAB>source" lines with the escapes.
std::string escape_column(std::string_view text);

// Prints per language: rejected lines, missing and stale keys, and the counts.
// Returns whether every catalogue is complete and clean.
bool check_catalogues(const Harvest& harvest, std::ostream& out, bool list_keys,
                      const std::vector<std::string>& only_languages);

}  // namespace zantorel::ztstrings
