// ztstrings: the catalogue keys of the interface, harvested from the code and the
// engine's tables, and the check of the catalogues against them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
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

// Where a key is first used: the call that translates it and the call its result goes
// into ("Button", "tooltip_on_hover"; empty when it goes into a variable), and the
// width in points of a fixed box the call gives it.
struct Use {
    std::string where;  // "file:line", or "engine table" for the engine's own texts
    std::string call;
    std::string outer;
    std::optional<double> width;
};

// A translation call whose text could not be harvested.
struct Report {
    std::string file;
    std::string where;     // "file:line"
    std::string call;      // the called name
    std::string argument;  // the argument as written, white space runs as one space
};

// A function or lambda that passes one of its parameters to a translation call, which
// makes its callers' literals keys.
struct Wrapper {
    std::string name;
    std::size_t index = 0;  // the parameter
    std::string context;    // "" plain, "key" for tr_key, else the literal context of tr_ctx
    std::string file;       // empty: callable from every file
    std::string origin;     // the file that defines it
    friend bool operator==(const Wrapper&, const Wrapper&) = default;
    friend auto operator<=>(const Wrapper&, const Wrapper&) = default;
};

// One reasoned line of runtime_texts.tsv: the reports of `call` with `argument` in
// `file` pass texts that are no catalogue keys (document text, file names, system
// errors) or are keys already (through a table the harvest reads).
struct RuntimeText {
    std::string file;
    std::string call;
    std::string argument;
    std::string reason;
    std::size_t line = 0;  // in runtime_texts.tsv
};

struct Harvest {
    std::vector<Key> keys;  // each key once, in the order first found
    std::map<Key, Use> uses;
    std::vector<Report> reports;    // not explained by runtime_texts.tsv
    std::vector<Report> explained;  // explained by a line of runtime_texts.tsv
    // Calls that read a member named like the engine tables' texts (`x.label`, `t.title`):
    // taken as the engine's own, harvested from its tables.
    std::vector<Report> table_reads;
    std::vector<Wrapper> wrappers;
    std::vector<RuntimeText> unused_explanations;  // lines of runtime_texts.tsv no report matches
    std::vector<std::string> explanation_errors;   // faulty lines of runtime_texts.tsv

    void add(Key key, Use use = {});
    std::size_t count(Key::Kind kind) const;
    const Use* use_of(const Key& key) const;
};

// A source file to scan: its name relative to the tree and its text.
struct SourceText {
    std::string name;
    std::string text;
};

// The keys of a set of source files: literal texts passed to the translation calls,
// to our wrappers that translate their argument (found in the sources themselves) and
// to tr_noop / tr_noop_ctx; other arguments are reported unless they read a text of
// the catalog tables (a command's or tool's label, a title ...), a name defined by
// tr_noop texts (a constant, a table, a function returning them), or a table or function
// of literals only, whose literals are then the keys.
// `libraries`: sources read only for their literal tables and functions.
void scan_sources(const std::vector<SourceText>& files, Harvest& into, const std::vector<SourceText>& libraries = {});
void scan_source(std::string_view file_name, std::string_view source, Harvest& into);

// Every string literal in the bodies of the named functions ("Edit::label").
void scan_function_literals(std::string_view source, std::string_view qualified_name, Harvest& into);

// The texts of the engine's tables: command labels, ids and menus, tool pages,
// step kinds and built-in actions; and the texts the translation calls compose.
void add_table_keys(Harvest& into);

// Reads runtime_texts.tsv ("file<TAB>call<TAB>argument<TAB>reason", "#" comments) and
// moves the reports it explains from `reports` to `explained`.
void explain_reports(std::string_view runtime_texts, Harvest& harvest);

// The whole program below `root`: interface sources, engine undo labels and tables,
// with the reports explained by root/tools/ztstrings/runtime_texts.tsv.
Harvest harvest_tree(const std::filesystem::path& root);

// Catalogue text of one key list: "context<TAB>source" lines with the escapes.
std::string escape_column(std::string_view text);

// The interface's catalogue files and review lists of one source tree.
struct Tree {
    std::filesystem::path root;
    std::filesystem::path catalogue(std::string_view code) const;  // libs/gui/i18n/catalogs/<code>.tsv
    std::filesystem::path kept(std::string_view code) const;       // tools/ztstrings/kept/<code>.tsv
    std::filesystem::path glossary(std::string_view code) const;   // tools/ztstrings/glossary/<code>.tsv
};

// The languages with a catalogue, in table order ("ja" to "lt").
std::vector<std::string> catalogue_codes();

// Prints per language: rejected lines, missing and stale keys, the faults of each
// entry, and the counts. Returns whether every catalogue is complete and clean.
// `only_languages` empty: all.
bool check_catalogues(const Harvest& harvest, const Tree& tree, std::ostream& out, bool list_keys,
                      const std::vector<std::string>& only_languages);

// The missing keys of one language with what a translator needs to know of each.
// False when the language is unknown.
bool print_worklist(const Harvest& harvest, const Tree& tree, std::string_view code, std::ostream& out);

// Each plural entry of one language filled for the counts a reviewer reads.
bool print_plurals(const Tree& tree, std::string_view code, std::ostream& out);

// The read-only file text, or none.
std::optional<std::string> read_file(const std::filesystem::path& path);

}  // namespace zantorel::ztstrings
