#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "lexer.hpp"
#include "zantorel/a11y/checker.hpp"
#include "zantorel/engine/actions.hpp"
#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/engine/tool_catalog.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/ztstrings/ztstrings.hpp"

namespace zantorel::ztstrings {

namespace {

// How a call passes its texts.
enum class Texts {
    Plain,        // argument `index` is a plain text
    Context,      // argument 0 is the context, argument 1 the text
    Key,          // argument 0 is a key name (context "key")
    Plural,       // arguments 2 and 3 are the one and the other form
    Command,      // argument 0 is a command id, argument 1 its label
    AllLiterals,  // every literal among the arguments is a plain text
};

struct CallRule {
    std::string_view name;
    Texts texts;
};

// The translation calls and our wrappers that translate their argument.
constexpr CallRule kCalls[] = {
    {"tr", Texts::Plain},
    {"tr_string", Texts::Plain},
    {"tr_ctx", Texts::Context},
    {"tr_key", Texts::Key},
    {"tr_plural", Texts::Plural},
    {"tr_action", Texts::Plain},
    {"tr_label", Texts::Plain},
    {"tr_command", Texts::Command},
    {"show_toast", Texts::Plain},
    {"show_toast_fmt", Texts::Plain},
    {"dialog_action_row", Texts::AllLiterals},
};

// Members and functions that read a text of the catalog tables, harvested from the
// tables themselves.
constexpr std::string_view kTableTexts[] = {"label", "title", "description", "badge", "menu", "id", "name",
                                            "step_kind_label"};

// Words before a name that make it a declaration rather than a call.
bool starts_expression(const Token& t) {
    static constexpr std::string_view kKeywords[] = {"return", "co_return", "co_yield", "case", "else", "do",
                                                     "throw",  "and",       "or",       "not"};
    if (t.kind == Token::Kind::Identifier)
        return std::find(std::begin(kKeywords), std::end(kKeywords), t.text) != std::end(kKeywords);
    return !(t.is(">") || t.is("*") || t.is("&") || t.is("&&") || t.is("~"));
}

using Range = std::pair<std::size_t, std::size_t>;  // token indices [first, last)

// The arguments of the call whose "(" is at `open`, split at top-level commas, and
// the index of the closing ")".
std::pair<std::vector<Range>, std::size_t> arguments(const std::vector<Token>& t, std::size_t open) {
    std::vector<Range> args;
    int depth = 0;
    std::size_t start = open + 1;
    for (std::size_t i = open; i < t.size(); ++i) {
        const Token& tok = t[i];
        if (tok.kind != Token::Kind::Punct) continue;
        if (tok.is("(") || tok.is("[") || tok.is("{")) {
            ++depth;
        } else if (tok.is(")") || tok.is("]") || tok.is("}")) {
            if (--depth == 0) {
                if (i > start || !args.empty()) args.push_back({start, i});
                return {args, i};
            }
        } else if (tok.is(",") && depth == 1) {
            args.push_back({start, i});
            start = i + 1;
        }
    }
    return {args, t.size()};
}

// The texts an argument can take: a literal (adjacent literals joined), a choice
// between literals (c ? "a" : "b"), or none when it is anything else.
std::optional<std::vector<std::string>> literal_texts(const std::vector<Token>& t, Range r) {
    if (r.first >= r.second) return std::nullopt;
    while (t[r.first].is("(") && t[r.second - 1].is(")") && arguments(t, r.first).second == r.second - 1) {
        ++r.first;
        --r.second;
    }
    int depth = 0;
    std::optional<std::size_t> question, colon;
    for (std::size_t i = r.first; i < r.second; ++i) {
        if (t[i].is("(") || t[i].is("[") || t[i].is("{")) ++depth;
        if (t[i].is(")") || t[i].is("]") || t[i].is("}")) --depth;
        if (depth != 0) continue;
        if (t[i].is("?") && !question) question = i;
        if (t[i].is(":") && question && !colon) colon = i;
    }
    if (question && colon) {
        auto yes = literal_texts(t, {*question + 1, *colon});
        auto no = literal_texts(t, {*colon + 1, r.second});
        if (!yes || !no) return std::nullopt;
        yes->insert(yes->end(), no->begin(), no->end());
        return yes;
    }
    std::string joined;
    for (std::size_t i = r.first; i < r.second; ++i) {
        if (t[i].kind != Token::Kind::String) return std::nullopt;
        joined += t[i].text;
    }
    return std::vector<std::string>{joined};
}

bool reads_table_text(const std::vector<Token>& t, Range r) {
    if (r.first >= r.second) return false;
    std::size_t last = r.second - 1;
    if (t[last].is(")")) {
        // name(...) or x.name(): find the name before the parenthesis.
        int depth = 0;
        std::size_t i = last + 1;
        while (i-- > r.first) {
            if (t[i].is(")")) ++depth;
            if (t[i].is("(") && --depth == 0) break;
        }
        if (i == r.first || i > last) return false;
        last = i - 1;
    }
    const Token& name = t[last];
    if (name.kind != Token::Kind::Identifier) return false;
    return std::find(std::begin(kTableTexts), std::end(kTableTexts), name.text) != std::end(kTableTexts);
}

// "{batch}": a label that is its argument, translated as such.
bool is_lone_placeholder(std::string_view text) {
    return text.size() >= 2 && text.front() == '{' && text.find('}') == text.size() - 1;
}

std::string written(std::string_view source, const std::vector<Token>& t, Range r) {
    if (r.first >= r.second) return "";
    return std::string(source.substr(t[r.first].offset, t[r.second - 1].end - t[r.first].offset));
}

class FileScan {
public:
    FileScan(std::string_view file, std::string_view source, Harvest& into)
        : file_(file), source_(source), tokens_(tokenize(source)), into_(into) {}

    void run() {
        for (std::size_t i = 0; i + 1 < tokens_.size(); ++i) {
            const Token& name = tokens_[i];
            if (name.kind != Token::Kind::Identifier || !tokens_[i + 1].is("(")) continue;
            const auto rule = std::find_if(std::begin(kCalls), std::end(kCalls),
                                           [&](const CallRule& c) { return c.name == name.text; });
            if (rule == std::end(kCalls) || is_declaration(i)) continue;
            call(*rule, i);
        }
    }

private:
    bool is_declaration(std::size_t name) const {
        std::size_t i = name;
        while (i >= 2 && tokens_[i - 1].is("::") && tokens_[i - 2].kind == Token::Kind::Identifier) i -= 2;
        if (i >= 1 && tokens_[i - 1].is("::")) return false;  // ::tr(...)
        return i >= 1 && !starts_expression(tokens_[i - 1]);
    }

    void call(const CallRule& rule, std::size_t name) {
        const auto [args, close] = arguments(tokens_, name + 1);
        auto arg = [&](std::size_t k) { return k < args.size() ? args[k] : Range{0, 0}; };
        switch (rule.texts) {
            case Texts::Plain: text(rule, name, arg(0), ""); break;
            case Texts::Key: text(rule, name, arg(0), "key"); break;
            case Texts::Context: {
                auto context = literal_texts(tokens_, arg(0));
                if (!context || context->size() != 1) {
                    report(rule, name, arg(0));
                    break;
                }
                text(rule, name, arg(1), context->front());
                break;
            }
            case Texts::Plural: {
                auto one = literal_texts(tokens_, arg(2)), other = literal_texts(tokens_, arg(3));
                if (one && other && one->size() == 1 && other->size() == 1)
                    into_.add({"@plural", one->front() + "|" + other->front()});
                else if (!reads_table_text(tokens_, arg(2)))
                    report(rule, name, {arg(2).first, arg(3).second});
                break;
            }
            case Texts::Command: {
                auto id = literal_texts(tokens_, arg(0));
                if (id)
                    for (auto& v : *id) into_.add({"@id", std::move(v)});
                else if (!reads_table_text(tokens_, arg(0)))
                    report(rule, name, arg(0));
                text(rule, name, arg(1), "");
                break;
            }
            case Texts::AllLiterals:
                for (std::size_t i = name + 2; i < close; ++i)
                    if (tokens_[i].kind == Token::Kind::String) {
                        std::string joined = tokens_[i].text;
                        while (i + 1 < close && tokens_[i + 1].kind == Token::Kind::String) joined += tokens_[++i].text;
                        into_.add({"", std::move(joined)});
                    }
                break;
        }
    }

    void text(const CallRule& rule, std::size_t name, Range r, const std::string& context) {
        if (auto values = literal_texts(tokens_, r)) {
            for (std::string& v : *values) into_.add({context, std::move(v)});
            return;
        }
        if (!reads_table_text(tokens_, r)) report(rule, name, r);
    }

    void report(const CallRule& rule, std::size_t name, Range r) {
        into_.reports.push_back({file_ + ":" + std::to_string(tokens_[name].line), std::string(rule.name),
                                 written(source_, tokens_, r)});
    }

    std::string file_;
    std::string_view source_;
    std::vector<Token> tokens_;
    Harvest& into_;
};

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

bool is_source(const std::filesystem::path& p) {
    const auto ext = p.extension();
    return ext == ".cpp" || ext == ".hpp" || ext == ".h" || ext == ".cc";
}

// Source files below `dir` in a stable order, leaving out tests and excluded folders.
std::vector<std::filesystem::path> sources_below(const std::filesystem::path& dir,
                                                 const std::vector<std::filesystem::path>& excluded) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return out;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const auto& p = it->path();
        if (it->is_directory()) {
            const auto name = p.filename();
            if (name == "tests" || name == "testing" ||
                std::find(excluded.begin(), excluded.end(), p) != excluded.end())
                it.disable_recursion_pending();
            continue;
        }
        if (is_source(p)) out.push_back(p);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

Key::Kind Key::kind() const {
    if (context.empty()) return Kind::Plain;
    if (context == "@id") return Kind::Id;
    if (context == "@plural") return Kind::Plural;
    return Kind::Context;
}

void Harvest::add(Key key) {
    if (key.source.empty()) return;
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
}

std::size_t Harvest::count(Key::Kind kind) const {
    return static_cast<std::size_t>(std::count_if(keys.begin(), keys.end(), [&](const Key& k) { return k.kind() == kind; }));
}

void scan_source(std::string_view file_name, std::string_view source, Harvest& into) {
    FileScan(file_name, source, into).run();
}

void scan_function_literals(std::string_view source, std::string_view qualified_name, Harvest& into) {
    const std::vector<Token> t = tokenize(source);
    const auto sep = qualified_name.rfind("::");
    const std::string_view owner = sep == std::string_view::npos ? "" : qualified_name.substr(0, sep);
    const std::string_view name = sep == std::string_view::npos ? qualified_name : qualified_name.substr(sep + 2);
    for (std::size_t i = 2; i + 1 < t.size(); ++i) {
        if (!t[i].is(name) || !t[i + 1].is("(")) continue;
        if (!owner.empty() && !(t[i - 1].is("::") && t[i - 2].is(owner))) continue;
        // Past the parameters and any qualifiers to the body's "{"; a ";" first means a declaration.
        std::size_t k = arguments(t, i + 1).second + 1;
        while (k < t.size() && !t[k].is("{") && !t[k].is(";")) ++k;
        if (k >= t.size() || t[k].is(";")) continue;
        int depth = 0;
        for (; k < t.size(); ++k) {
            if (t[k].is("{")) ++depth;
            if (t[k].is("}") && --depth == 0) break;
            if (t[k].kind == Token::Kind::String && !is_lone_placeholder(t[k].text)) into.add({"", t[k].text});
        }
    }
}

void add_table_keys(Harvest& into) {
    for (const engine::Command& c : engine::commands()) {
        into.add({"", std::string(c.label)});
        into.add({"@id", std::string(c.id)});
        if (c.menu) into.add({"", std::string(*c.menu)});
    }
    for (const engine::ToolPage& page : engine::tool_pages()) {
        into.add({"", std::string(page.title)});
        if (page.badge) into.add({"", std::string(*page.badge)});
        for (const engine::ToolSection& section : page.sections) {
            into.add({"", std::string(section.title)});
            for (const engine::ToolItem& item : section.items) into.add({"", std::string(item.label)});
        }
    }
    for (const engine::ActionStep& step : engine::ActionStep::all())
        into.add({"", std::string(engine::step_kind_label(step.kind()))});
    for (const engine::Action& action : engine::builtin_actions()) {
        into.add({"", action.name});
        into.add({"", action.description});
    }
    for (const gui::i18n::ComposedText& text : gui::i18n::composed_texts())
        into.add({std::string(text.context), text.source});
    for (const std::string_view text : a11y::translatable_texts()) into.add({"", std::string(text)});
}

Harvest harvest_tree(const std::filesystem::path& root) {
    Harvest harvest;
    const std::vector<std::filesystem::path> interface_dirs = {root / "apps", root / "libs" / "gui", root / "tavrin"};
    // The translation layer's own calls translate texts that reach it from elsewhere.
    const std::vector<std::filesystem::path> excluded = {root / "libs" / "gui" / "i18n"};
    for (const auto& dir : interface_dirs)
        for (const auto& file : sources_below(dir, excluded))
            scan_source(std::filesystem::relative(file, root).string(), read_text(file), harvest);
    // Undo labels: the texts the engine's label functions return.
    for (const auto& file : sources_below(root / "libs" / "engine" / "src", {})) {
        const std::string text = read_text(file);
        scan_function_literals(text, "Edit::label", harvest);
        scan_function_literals(text, "add_comment_label", harvest);
    }
    add_table_keys(harvest);
    return harvest;
}

std::string escape_column(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

}  // namespace zantorel::ztstrings
