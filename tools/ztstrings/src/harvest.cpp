#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>

#include "lexer.hpp"
#include "tsv_lines.hpp"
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
    FixedContext, // argument `index` is a text of the rule's context
    Key,          // argument 0 is a key name (context "key")
    Plural,       // arguments 2 and 3 are the one and the other form
    PluralAt,     // arguments `index` and `other` are the one and the other form
    Command,      // argument 0 is a command id, argument 1 its label
    AllLiterals,  // every literal among the arguments is a plain text
    Marker,       // tr_noop: argument 0 is a plain text
    ContextMarker // tr_noop_ctx: argument 0 is the context, argument 1 the text
};

struct CallRule {
    std::string_view name;
    Texts texts;
    std::size_t index = 0;
    std::string context;
    std::size_t other = 0;
};

// The translation calls and our wrappers that translate their argument; wrappers
// found in the code join them.
const CallRule kCalls[] = {
    {"tr", Texts::Plain, 0, "", 0},
    {"tr_string", Texts::Plain, 0, "", 0},
    {"tr_ctx", Texts::Context, 0, "", 0},
    {"tr_key", Texts::Key, 0, "", 0},
    {"tr_plural", Texts::Plural, 0, "", 0},
    {"tr_action", Texts::Plain, 0, "", 0},
    {"tr_label", Texts::Plain, 0, "", 0},
    {"tr_command", Texts::Command, 0, "", 0},
    {"show_toast", Texts::Plain, 0, "", 0},
    {"show_toast_fmt", Texts::Plain, 0, "", 0},
    {"dialog_action_row", Texts::AllLiterals, 0, "", 0},
    {"tr_noop", Texts::Marker, 0, "", 0},
    {"tr_noop_ctx", Texts::ContextMarker, 0, "", 0},
};

bool is_builtin(std::string_view name) {
    return std::any_of(std::begin(kCalls), std::end(kCalls), [&](const CallRule& c) { return c.name == name; });
}

// Members and functions that read a text of the catalog tables, harvested from the
// tables themselves.
constexpr std::string_view kTableTexts[] = {"label", "title", "description", "badge", "menu", "id", "name",
                                            "step_kind_label"};

constexpr std::string_view kNotFunctions[] = {"if", "for", "while", "switch", "catch", "return", "sizeof",
                                              "decltype", "noexcept", "alignas", "requires", "static_assert",
                                              "co_return", "throw", "alignof", "typeid"};

bool is_keyword_call(std::string_view name) {
    return std::find(std::begin(kNotFunctions), std::end(kNotFunctions), name) != std::end(kNotFunctions);
}

// Words before a name that make it a declaration rather than a call.
bool starts_expression(const Token& t) {
    static constexpr std::string_view kKeywords[] = {"return", "co_return", "co_yield", "case", "else", "do",
                                                     "throw",  "and",       "or",       "not"};
    if (t.kind == Token::Kind::Identifier)
        return std::find(std::begin(kKeywords), std::end(kKeywords), t.text) != std::end(kKeywords);
    return !(t.is(">") || t.is("*") || t.is("&") || t.is("&&") || t.is("~"));
}

bool is_opener(const Token& t) { return t.kind == Token::Kind::Punct && (t.is("(") || t.is("[") || t.is("{")); }
bool is_closer(const Token& t) { return t.kind == Token::Kind::Punct && (t.is(")") || t.is("]") || t.is("}")); }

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
        if (is_opener(tok)) {
            ++depth;
        } else if (is_closer(tok)) {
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

// `c ? a : b` at the top level of the range: the two branches.
std::optional<std::pair<Range, Range>> choice_of(const std::vector<Token>& t, Range r) {
    int depth = 0;
    std::optional<std::size_t> question, colon;
    for (std::size_t i = r.first; i < r.second; ++i) {
        if (is_opener(t[i])) ++depth;
        if (is_closer(t[i])) --depth;
        if (depth != 0) continue;
        if (t[i].is("?") && !question) question = i;
        if (t[i].is(":") && question && !colon) colon = i;
    }
    if (!question || !colon) return std::nullopt;
    return std::pair<Range, Range>{{*question + 1, *colon}, {*colon + 1, r.second}};
}

// The texts an argument can take: a literal (adjacent literals joined), a choice
// between literals (c ? "a" : "b"), or none when it is anything else.
std::optional<std::vector<std::string>> literal_texts(const std::vector<Token>& t, Range r) {
    if (r.first >= r.second) return std::nullopt;
    while (t[r.first].is("(") && t[r.second - 1].is(")") && arguments(t, r.first).second == r.second - 1) {
        ++r.first;
        --r.second;
    }
    if (const auto choice = choice_of(t, r)) {
        auto yes = literal_texts(t, choice->first);
        auto no = literal_texts(t, choice->second);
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

// The index of the opener that matches the closer at `close`, scanning back.
std::size_t opener_of(const std::vector<Token>& t, std::size_t close, std::size_t floor) {
    int depth = 0;
    std::size_t i = close + 1;
    while (i-- > floor) {
        if (is_closer(t[i])) ++depth;
        if (is_opener(t[i]) && --depth == 0) return i;
    }
    return floor;
}

// The name an argument reads: "x" of `x`, `a.x`, `p->x`, `ns::x`, `x(...)`, `x[...]`,
// and of `std::string_view(...)` the name its one argument reads.
std::optional<std::string> read_name(const std::vector<Token>& t, Range r) {
    if (r.first >= r.second) return std::nullopt;
    while (r.first < r.second && (t[r.first].is("*") || t[r.first].is("&"))) ++r.first;
    if (r.first >= r.second) return std::nullopt;
    std::size_t last = r.second - 1;
    for (int hops = 0; hops < 4 && (t[last].is(")") || t[last].is("]")); ++hops) {
        const std::size_t open = opener_of(t, last, r.first);
        if (open <= r.first) {
            // `(x)`: the whole argument in parentheses.
            if (open == r.first && t[open].is("(")) return read_name(t, {open + 1, last});
            return std::nullopt;
        }
        const Token& before = t[open - 1];
        if (t[last].is(")") && before.kind == Token::Kind::Identifier &&
            (before.text == "string_view" || before.text == "string"))
            return read_name(t, {open + 1, last});
        last = open - 1;
    }
    if (t[last].kind != Token::Kind::Identifier) return std::nullopt;
    return t[last].text;
}

// `{}`, `std::string_view{}`, `std::string()`: no text.
bool is_empty_text(const std::vector<Token>& t, Range r) {
    std::size_t i = r.first;
    if (i + 3 <= r.second && t[i].is("std") && t[i + 1].is("::")) i += 3;
    return r.second == i + 2 && ((t[i].is("{") && t[i + 1].is("}")) || (t[i].is("(") && t[i + 1].is(")")));
}

// A text translated already: `tr("Close")` passed to a wrapper.
bool is_translation(const std::vector<Token>& t, Range r) {
    if (r.first >= r.second || !t[r.second - 1].is(")")) return false;
    const auto name = read_name(t, r);
    return name && (*name == "tr" || *name == "tr_string" || *name == "tr_ctx" || *name == "tr_label" ||
                    *name == "tr_command" || *name == "tr_action" || *name == "tr_plural" ||
                    *name == "fill_placeholders");
}

// The first name of an argument, past `*`, `&` and namespace qualifiers: "kTabs" of
// `kTabs[i].second`, "side_panel_title" of `panels::side_panel_title(p)`.
std::optional<std::string> first_name(const std::vector<Token>& t, Range r) {
    std::size_t i = r.first;
    while (i < r.second && (t[i].is("*") || t[i].is("&") || t[i].is("::") || t[i].is("("))) ++i;
    while (i + 2 < r.second && t[i].kind == Token::Kind::Identifier && t[i + 1].is("::")) i += 2;
    if (i >= r.second || t[i].kind != Token::Kind::Identifier) return std::nullopt;
    return t[i].text;
}

bool reads_table_text(const std::vector<Token>& t, Range r) {
    const auto name = read_name(t, r);
    return name && std::find(std::begin(kTableTexts), std::end(kTableTexts), *name) != std::end(kTableTexts);
}

// "{batch}": a label that is its argument, translated as such.
bool is_lone_placeholder(std::string_view text) {
    return text.size() >= 2 && text.front() == '{' && text.find('}') == text.size() - 1;
}

std::string one_line(std::string_view text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            space = true;
            continue;
        }
        if (space && !out.empty()) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

std::string written(std::string_view source, const std::vector<Token>& t, Range r) {
    if (r.first >= r.second) return "";
    return one_line(source.substr(t[r.first].offset, t[r.second - 1].end - t[r.first].offset));
}

// A function or lambda body with the names of its parameters.
struct Body {
    std::size_t open = 0, close = 0;  // the braces
    std::string name;
    std::vector<std::string> parameters;
    bool local = false;  // a lambda, or a function of an unnamed namespace
};

bool is_qualifier(const Token& t) {
    return t.kind == Token::Kind::Identifier &&
           (t.text == "const" || t.text == "noexcept" || t.text == "override" || t.text == "final" ||
            t.text == "mutable" || t.text == "constexpr");
}

std::vector<std::string> parameter_names(const std::vector<Token>& t, std::size_t open, std::size_t close) {
    std::vector<std::string> names;
    std::size_t start = open + 1;
    int depth = 0;
    auto finish = [&](std::size_t end) {
        std::size_t stop = end;
        for (std::size_t k = start; k < end; ++k)
            if (t[k].is("=") && depth == 0) {
                stop = k;
                break;
            }
        if (stop >= start + 2 && t[stop - 1].kind == Token::Kind::Identifier)
            names.push_back(t[stop - 1].text);
        else
            names.push_back("");
    };
    for (std::size_t k = open + 1; k < close; ++k) {
        if (is_opener(t[k]) || t[k].is("<")) ++depth;
        if (is_closer(t[k]) || t[k].is(">")) --depth;
        if (t[k].is(",") && depth == 0) {
            finish(k);
            start = k + 1;
        }
    }
    if (close > open + 1) finish(close);
    return names;
}

class SourceFile {
public:
    SourceFile(std::string name, std::string text)
        : name_(std::move(name)), text_(std::move(text)), tokens_(tokenize(text_)) {
        match_brackets();
        find_bodies();
    }

    const std::string& name() const { return name_; }
    std::string_view text() const { return text_; }
    const std::vector<Token>& tokens() const { return tokens_; }
    bool is_header() const { return name_.ends_with(".hpp") || name_.ends_with(".h"); }

    // The innermost body holding the token.
    const Body* body_at(std::size_t token) const {
        const Body* best = nullptr;
        for (const Body& b : bodies_)
            if (b.open < token && token < b.close && (!best || b.open > best->open)) best = &b;
        return best;
    }
    bool in_unnamed_namespace(std::size_t token) const {
        return std::any_of(unnamed_.begin(), unnamed_.end(),
                           [&](const Range& r) { return r.first < token && token < r.second; });
    }
    std::size_t match(std::size_t token) const { return match_[token]; }
    bool defines(std::string_view function) const {
        return std::any_of(bodies_.begin(), bodies_.end(), [&](const Body& b) { return b.name == function; });
    }

private:
    void match_brackets() {
        match_.assign(tokens_.size(), tokens_.size());
        std::vector<std::size_t> open;
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            if (is_opener(tokens_[i])) open.push_back(i);
            if (is_closer(tokens_[i]) && !open.empty()) {
                match_[i] = open.back();
                match_[open.back()] = i;
                open.pop_back();
            }
        }
    }

    void find_bodies() {
        for (std::size_t i = 1; i < tokens_.size(); ++i) {
            if (!tokens_[i].is("{") || match_[i] >= tokens_.size()) continue;
            if (tokens_[i - 1].is("namespace")) {
                unnamed_.push_back({i, match_[i]});
                continue;
            }
            // Back over qualifiers and a trailing return type to the parameters' ")".
            std::size_t k = i - 1;
            std::size_t steps = 0;
            while (k > 0 && !tokens_[k].is(")") && steps < 16) {
                const Token& q = tokens_[k];
                if (q.is(";") || q.is("{") || q.is("}") || q.is("=") || q.is(",") || q.is("(")) break;
                if (q.kind == Token::Kind::String) break;
                --k;
                ++steps;
            }
            if (!tokens_[k].is(")") || match_[k] >= tokens_.size()) continue;
            // Something between ")" and "{" other than qualifiers must follow "->".
            bool shape = true;
            bool arrow = false;
            for (std::size_t q = k + 1; q < i; ++q) {
                if (tokens_[q].is("->")) arrow = true;
                if (!arrow && !is_qualifier(tokens_[q])) shape = false;
            }
            if (!shape) continue;
            const std::size_t open = match_[k];
            if (open == 0) continue;
            Body body{i, match_[i], "", parameter_names(tokens_, open, k), false};
            const Token& before = tokens_[open - 1];
            if (before.is("]")) {
                const std::size_t capture = match_[open - 1];
                if (capture < 2 || capture >= tokens_.size() || !tokens_[capture - 1].is("=") ||
                    tokens_[capture - 2].kind != Token::Kind::Identifier)
                    continue;
                body.name = tokens_[capture - 2].text;
                body.local = true;
            } else if (before.kind == Token::Kind::Identifier && !is_keyword_call(before.text)) {
                body.name = before.text;
            } else {
                continue;
            }
            bodies_.push_back(std::move(body));
        }
        for (Body& b : bodies_)
            if (in_unnamed_namespace(b.open)) b.local = true;
    }

    std::string name_;
    std::string text_;
    std::vector<Token> tokens_;
    std::vector<std::size_t> match_;
    std::vector<Body> bodies_;
    std::vector<Range> unnamed_;
};

// A name whose value is one of tr_noop's texts: a constant, a table, a function that
// returns them. `file` empty: known in every file.
struct MarkedName {
    std::string name;
    std::string file;
};

// The name a tr_noop call at `at` defines: the constant or table its initialiser
// belongs to, or the function whose body returns it.
std::optional<MarkedName> defined_by_marker(const SourceFile& f, std::size_t at) {
    const std::vector<Token>& t = f.tokens();
    auto name_before_assign = [&](std::size_t eq) -> std::optional<std::string> {
        std::size_t k = eq;
        if (k == 0) return std::nullopt;
        --k;
        while (k > 0 && t[k].is("]")) k = f.match(k) < t.size() && f.match(k) > 0 ? f.match(k) - 1 : 0;
        if (t[k].kind == Token::Kind::Identifier) return t[k].text;
        return std::nullopt;
    };
    auto scope_of = [&](std::size_t token) {
        const bool local = f.body_at(token) != nullptr || f.in_unnamed_namespace(token) ||
                           (!f.is_header() && token > 0 && false);
        return local ? f.name() : std::string();
    };
    std::size_t i = at;
    bool past_statement = false;
    while (i-- > 0) {
        const Token& tok = t[i];
        if (is_closer(tok)) {
            const std::size_t open = f.match(i);
            if (open >= t.size()) return std::nullopt;
            i = open;
            continue;
        }
        if (tok.is(";")) past_statement = true;
        if (tok.is("=") && !past_statement) {
            auto name = name_before_assign(i);
            if (!name) return std::nullopt;
            return MarkedName{*name, scope_of(i)};
        }
        if (!is_opener(tok)) continue;
        past_statement = false;
        if (!tok.is("{") || i == 0) continue;
        const Token& before = t[i - 1];
        if (const Body* body = f.body_at(i + 1); body && body->open == i) {
            // A function body: tables returned by it name the function.
            const bool local = body->local || f.body_at(i) != nullptr;
            return MarkedName{body->name, local ? f.name() : std::string()};
        }
        if (before.kind == Token::Kind::Identifier && !is_qualifier(before) && before.text != "return") {
            return MarkedName{before.text, scope_of(i)};
        }
        if (before.is("=")) {
            auto name = name_before_assign(i - 1);
            if (!name) return std::nullopt;
            return MarkedName{*name, scope_of(i)};
        }
        if (before.is("]")) {
            // `kTexts[] {`: the array's name.
            const std::size_t open = f.match(i - 1);
            if (open > 0 && open < t.size() && t[open - 1].kind == Token::Kind::Identifier)
                return MarkedName{t[open - 1].text, scope_of(i)};
        }
    }
    return std::nullopt;
}

// The literal texts a name stands for: an array or constant initialised with literals
// only, or a function whose every return is such a text.
struct LiteralSource {
    std::string name;
    std::string file;
    std::vector<std::string> texts;
    bool local = false;  // inside a function or an unnamed namespace: known in its file only
    // For a table of groups ({{"a", "b"}, ...}): each text's place in its group.
    std::vector<std::size_t> places;
    bool grouped = false;
    bool function = false;
};

// How an argument reads a named source: the whole of it, an element, or the first or
// second of an element's pair.
struct SourceRead {
    std::string name;
    std::string qualifier;  // "compare" of `zantorel::compare::kind_name(k)`
    enum class Shape { Whole, Element, Call } shape;
    std::optional<std::size_t> place;  // .first 0, .second 1
};

// The texts of an initialiser made of literals, commas and braces only, with their
// places in their groups. One group of texts is a list; texts in several groups
// (`{{"icon", "Label"}, ...}`) make a table of groups.
std::optional<LiteralSource> literal_list(const std::vector<Token>& t, std::size_t from, std::size_t to) {
    LiteralSource out;
    std::vector<std::size_t> place{0}, group{0};
    std::size_t groups = 0;
    std::set<std::size_t> groups_used;
    for (std::size_t i = from; i < to; ++i) {
        if (t[i].kind == Token::Kind::String) {
            std::string joined = t[i].text;
            while (i + 1 < to && t[i + 1].kind == Token::Kind::String) joined += t[++i].text;
            out.texts.push_back(std::move(joined));
            out.places.push_back(place.back());
            groups_used.insert(group.back());
            continue;
        }
        if (t[i].is("{")) {
            place.push_back(0);
            group.push_back(++groups);
        } else if (t[i].is("}")) {
            if (place.size() > 1) {
                place.pop_back();
                group.pop_back();
            }
        } else if (t[i].is(",")) {
            ++place.back();
        } else {
            return std::nullopt;
        }
    }
    if (out.texts.empty()) return std::nullopt;
    out.grouped = groups_used.size() > 1;
    return out;
}

void find_literal_arrays(const SourceFile& f, std::vector<LiteralSource>& into) {
    const std::vector<Token>& t = f.tokens();
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        // `name = {...};`, `name = "...";`, `name{...};`, `name[] = {...};`, `name[N]{...};`
        std::size_t name = i - 1;
        std::size_t at = i;
        if (t[at].is("[")) {
            const std::size_t close = f.match(at);
            if (close >= t.size()) continue;
            at = close + 1;
            if (at >= t.size()) continue;
        }
        if (t[name].kind != Token::Kind::Identifier || is_qualifier(t[name]) || t[name].is("return")) continue;
        std::size_t from = at, to = at;
        if (t[at].is("=")) {
            from = at + 1;
            to = from;
            int depth = 0;
            while (to < t.size() && !(depth == 0 && (t[to].is(";") || t[to].is(",") || t[to].is(")")))) {
                if (is_opener(t[to])) ++depth;
                if (is_closer(t[to])) {
                    if (depth == 0) break;
                    --depth;
                }
                ++to;
            }
        } else if (t[at].is("{")) {
            const std::size_t close = f.match(at);
            if (close >= t.size()) continue;
            to = close + 1;
            if (to < t.size() && !t[to].is(";") && !t[to].is(",")) continue;
            if (f.body_at(at + 1) && f.body_at(at + 1)->open == at) continue;
        } else {
            continue;
        }
        if (from >= to) continue;
        if (auto list = literal_list(t, from, to)) {
            list->name = t[name].text;
            list->file = f.name();
            list->local = f.body_at(name) != nullptr || f.in_unnamed_namespace(name);
            into.push_back(std::move(*list));
        }
    }
}

class Scanner {
public:
    explicit Scanner(const std::vector<SourceText>& files, const std::vector<SourceText>& libraries = {}) {
        for (const SourceText& s : files) files_.emplace_back(s.name, s.text);
        for (const SourceText& s : libraries) libraries_.emplace_back(s.name, s.text);
    }

    void run(Harvest& into) {
        find_marked_names();
        find_text_tables();
        find_literal_sources();
        // Wrappers of wrappers: scan until no new wrapper turns up.
        for (int round = 0; round < 8; ++round) {
            Harvest pass;
            const std::size_t before = wrappers_.size();
            for (const SourceFile& f : files_) scan_file(f, pass);
            if (wrappers_.size() == before || round == 7) {
                for (Key& k : pass.keys) into.add(k, pass.uses[k]);
                into.reports.insert(into.reports.end(), pass.reports.begin(), pass.reports.end());
                into.table_reads.insert(into.table_reads.end(), pass.table_reads.begin(), pass.table_reads.end());
                for (const Wrapper& w : wrappers_) into.wrappers.push_back(w);
                return;
            }
        }
    }

private:
    void find_marked_names() {
        for (const SourceFile& f : files_) {
            const std::vector<Token>& t = f.tokens();
            for (std::size_t i = 0; i + 1 < t.size(); ++i) {
                if (!(t[i].is("tr_noop") || t[i].is("tr_noop_ctx")) || !t[i + 1].is("(")) continue;
                if (i > 0 && !starts_expression(t[i - 1]) && !t[i - 1].is("::")) continue;
                if (auto name = defined_by_marker(f, i)) marked_.push_back(std::move(*name));
            }
        }
        // Functions that return what a marked table holds: `return kSortKeys[k].label;`.
        for (int round = 0; round < 2; ++round)
            for (const SourceFile& f : files_) {
                const std::vector<Token>& t = f.tokens();
                for (std::size_t k = 0; k + 1 < t.size(); ++k) {
                    if (!t[k].is("return")) continue;
                    const Body* body = f.body_at(k);
                    if (!body || body->name.empty()) continue;
                    std::size_t end = k + 1;
                    while (end < t.size() && !t[end].is(";")) ++end;
                    if (!is_marked(f, t, {k + 1, end}, k)) continue;
                    MarkedName m{body->name, body->local ? f.name() : std::string()};
                    if (std::none_of(marked_.begin(), marked_.end(), [&](const MarkedName& x) {
                            return x.name == m.name && x.file == m.file;
                        }))
                        marked_.push_back(std::move(m));
                }
            }
    }

    // The name of the table a range-for around the call walks with `name`.
    std::optional<std::string> loop_range_name(const SourceFile& f, std::size_t call, const std::string& name) const {
        const std::vector<Token>& t = f.tokens();
        for (std::size_t k = call; k-- > 1;) {
            if (!t[k].is("for") || !t[k + 1].is("(")) continue;
            const std::size_t close = f.match(k + 1);
            if (close >= t.size() || close > call) continue;
            std::size_t colon = k + 2;
            while (colon < close && !t[colon].is(":")) ++colon;
            if (colon >= close) continue;
            bool binds = false;
            for (std::size_t q = k + 2; q < colon; ++q) binds = binds || t[q].is(name);
            if (!binds) continue;
            return first_name(t, {colon + 1, close});
        }
        return std::nullopt;
    }

    bool is_marked(const SourceFile& f, const std::vector<Token>& t, Range r, std::size_t call = 0) const {
        std::optional<std::string> walked;
        if (call > 0)
            if (const auto first = first_name(t, r)) walked = loop_range_name(f, call, *first);
        for (const auto& name : {read_name(t, r), first_name(t, r), walked}) {
            if (!name) continue;
            if (std::any_of(marked_.begin(), marked_.end(), [&](const MarkedName& m) {
                    return m.name == *name && (m.file.empty() || m.file == f.name());
                }))
                return true;
        }
        return false;
    }

    // Tables of the interface's own sources whose initialiser holds a literal among other
    // values: `kRows[] = {{Kind::A, "Label"}, ...};`, `std::array<Row, 2> kRows{{...}};`.
    void find_text_tables() {
        for (const SourceFile& f : files_) {
            const std::vector<Token>& t = f.tokens();
            for (std::size_t i = 1; i + 1 < t.size(); ++i) {
                std::size_t name = i - 1;
                std::size_t at = i;
                if (t[name].kind != Token::Kind::Identifier || is_qualifier(t[name]) || t[name].is("return")) continue;
                if (t[at].is("[")) {
                    if (f.match(at) >= t.size()) continue;
                    at = f.match(at) + 1;
                }
                if (at < t.size() && t[at].is("=")) ++at;
                if (at >= t.size() || !t[at].is("{")) continue;
                const std::size_t close = f.match(at);
                if (close + 1 >= t.size() || !t[close + 1].is(";")) continue;
                if (const Body* body = f.body_at(at + 1); body && body->open == at) continue;
                bool text = false;
                for (std::size_t k = at + 1; k < close && !text; ++k) text = t[k].kind == Token::Kind::String;
                if (!text) continue;
                const bool local = f.body_at(name) != nullptr || f.in_unnamed_namespace(name);
                text_tables_.push_back({t[name].text, local ? f.name() : std::string()});
            }
        }
    }

    // Whether the argument reads a member of a row of such a table: through a range-for
    // over it (`for (const Row& r : kRows) tr(r.label)`) or an element (`kRows[i].label`).
    bool reads_interface_table(const SourceFile& f, std::size_t call, Range r) const {
        const auto first = first_name(f.tokens(), r);
        if (!first) return false;
        const std::string table = loop_range_name(f, call, *first).value_or(*first);
        return std::any_of(text_tables_.begin(), text_tables_.end(), [&](const MarkedName& m) {
            return m.name == table && (m.file.empty() || m.file == f.name());
        });
    }

    void find_literal_sources() {
        std::vector<const SourceFile*> all;
        for (const SourceFile& f : files_) all.push_back(&f);
        for (const SourceFile& f : libraries_) all.push_back(&f);
        for (const SourceFile* f : all) find_literal_arrays(*f, sources_);
        // Functions whose returns are literals or read such arrays; twice, for a
        // function that returns another's text.
        for (int round = 0; round < 2; ++round)
            for (const SourceFile* f : all) find_literal_functions(*f);
    }

    // The texts of a return expression: literals, or an array or function of literals.
    std::optional<std::vector<std::string>> expression_texts(const SourceFile& f, Range r) const {
        if (auto texts = literal_texts(f.tokens(), r)) return texts;
        if (is_empty_text(f.tokens(), r)) return std::vector<std::string>{};
        if (auto choice = choice_of(f.tokens(), r)) {
            auto yes = expression_texts(f, choice->first);
            auto no = expression_texts(f, choice->second);
            if (!yes || !no) return std::nullopt;
            yes->insert(yes->end(), no->begin(), no->end());
            return yes;
        }
        return argument_sources(f, r, true);
    }

    // The shape of `name`, `name[i]`, `name[i].second`, `name(...)`, past namespaces.
    std::optional<SourceRead> source_read(const SourceFile& f, Range r) const {
        const std::vector<Token>& t = f.tokens();
        std::size_t i = r.first;
        std::string qualifier;
        while (i + 2 < r.second && t[i].kind == Token::Kind::Identifier && t[i + 1].is("::")) {
            qualifier = t[i].text;
            i += 2;
        }
        if (i >= r.second || t[i].kind != Token::Kind::Identifier) return std::nullopt;
        SourceRead read{t[i].text, qualifier, SourceRead::Shape::Whole, std::nullopt};
        ++i;
        if (i == r.second) return read;
        if (t[i].is("(") || t[i].is("[")) {
            const std::size_t close = f.match(i);
            if (close >= r.second) return std::nullopt;
            read.shape = t[i].is("(") ? SourceRead::Shape::Call : SourceRead::Shape::Element;
            i = close + 1;
            // `choices()[i]`: an element of the table a function returns.
            if (read.shape == SourceRead::Shape::Call && i < r.second && t[i].is("[")) {
                const std::size_t index_close = f.match(i);
                if (index_close >= r.second) return std::nullopt;
                i = index_close + 1;
            }
        }
        if (i == r.second) return read;
        if (read.shape == SourceRead::Shape::Element && i + 2 == r.second && t[i].is(".") &&
            (t[i + 1].is("first") || t[i + 1].is("second"))) {
            read.place = t[i + 1].is("first") ? 0 : 1;
            return read;
        }
        return std::nullopt;
    }

    // The libraries whose headers a file includes directly: "libs/a11y/", "libs/gui/panels/".
    std::vector<std::string> included_libraries(const SourceFile& f) const {
        std::vector<std::string> out;
        std::size_t at = 0;
        const std::string_view text = f.text();
        while ((at = text.find("#include \"zantorel/", at)) != std::string_view::npos) {
            at += 19;
            const std::size_t slash = text.find('/', at);
            if (slash == std::string_view::npos) break;
            std::string lib(text.substr(at, slash - at));
            if (lib == "gui") {
                const std::size_t next = text.find('/', slash + 1);
                if (next == std::string_view::npos) break;
                lib += "/" + std::string(text.substr(slash + 1, next - slash - 1));
            }
            out.push_back("libs/" + lib + "/");
        }
        return out;
    }

    std::optional<std::vector<std::string>> argument_sources(const SourceFile& f, Range r,
                                                             bool whole_tables = false) const {
        const auto read = source_read(f, r);
        if (!read) return std::nullopt;
        std::vector<const LiteralSource*> same_file, elsewhere;
        for (const LiteralSource& s : sources_)
            if (s.name == read->name) {
                if (s.file == f.name())
                    same_file.push_back(&s);
                else if (!s.local)
                    elsewhere.push_back(&s);
            }
        if (same_file.empty() && elsewhere.size() > 1) {
            // The same name in several libraries: those of the namespace that qualifies it,
            // else of the interface area's own library, else whose headers the file includes.
            std::vector<std::string> libraries;
            if (!read->qualifier.empty()) {
                libraries = {"libs/" + read->qualifier + "/", "libs/gui/" + read->qualifier + "/"};
            } else {
                libraries = included_libraries(f);
                if (f.name().starts_with("libs/gui/")) {
                    const std::string area = f.name().substr(9, f.name().find('/', 9) - 9);
                    libraries.push_back("libs/" + area + "/");
                    libraries.push_back("libs/gui/" + area + "/");
                }
            }
            std::erase_if(elsewhere, [&](const LiteralSource* s) {
                return std::none_of(libraries.begin(), libraries.end(),
                                    [&](const std::string& lib) { return s->file.starts_with(lib); });
            });
            std::set<std::string> files;
            for (const LiteralSource* s : elsewhere) files.insert(s->file.substr(0, s->file.find("/src/")));
            if (files.size() > 1) return std::nullopt;
        }
        const auto& chosen = same_file.empty() ? elsewhere : same_file;
        if (chosen.empty()) return std::nullopt;
        std::vector<std::string> out;
        for (const LiteralSource* s : chosen) {
            const bool call = read->shape == SourceRead::Shape::Call;
            if (call != s->function) return std::nullopt;
            if (s->grouped && !read->place) return std::nullopt;
            if (!s->grouped && read->place) return std::nullopt;
            if (!whole_tables && !s->function && !s->grouped && read->shape == SourceRead::Shape::Whole &&
                s->texts.size() != 1)
                return std::nullopt;
            for (std::size_t k = 0; k < s->texts.size(); ++k)
                if (!read->place || s->places[k] == *read->place) out.push_back(s->texts[k]);
        }
        return out;
    }

    void find_literal_functions(const SourceFile& f) {
        const std::vector<Token>& t = f.tokens();
        for (std::size_t i = 1; i + 1 < t.size(); ++i) {
            if (!t[i].is("{")) continue;
            const Body* body = f.body_at(i + 1);
            if (!body || body->open != i || body->name.empty()) continue;
            if (std::any_of(sources_.begin(), sources_.end(),
                            [&](const LiteralSource& s) { return s.name == body->name && s.file == f.name(); }))
                continue;
            std::vector<std::string> texts;
            bool all_literal = true, any = false;
            for (std::size_t k = body->open + 1; k < body->close && all_literal; ++k) {
                if (!t[k].is("return")) continue;
                // A return inside a lambda of the body belongs to the lambda.
                if (const Body* inner = f.body_at(k); inner && inner->open != body->open) continue;
                std::size_t end = k + 1;
                int depth = 0;
                while (end < body->close && !(depth == 0 && t[end].is(";"))) {
                    if (is_opener(t[end])) ++depth;
                    if (is_closer(t[end])) --depth;
                    ++end;
                }
                const Range r{k + 1, end};
                if (end == k + 2 && (t[k + 1].is("nullopt") || t[k + 1].is("nullptr"))) continue;
                if (end == k + 4 && t[k + 1].is("std") && t[k + 3].is("nullopt")) continue;
                if (end == k + 3 && t[k + 1].is("{") && t[k + 2].is("}")) continue;
                auto values = expression_texts(f, r);
                if (!values) {
                    all_literal = false;
                    break;
                }
                any = true;
                texts.insert(texts.end(), values->begin(), values->end());
                k = end;
            }
            if (all_literal && any) {
                LiteralSource source{body->name, f.name(), std::move(texts), body->local, {}, false, true};
                source.places.assign(source.texts.size(), 0);
                sources_.push_back(std::move(source));
            }
        }
    }

    // A local variable initialised with literals: `const std::string_view text = c ? "a" : "b";`,
    // a loop over a list of literals (`for (std::string_view s : {"a", "b"})`) or over a
    // table of them (`for (const auto& [text, command] : kEntries)`), or a choice of such
    // variables (`n == 1 ? one : many`).
    std::optional<std::vector<std::string>> local_texts(const SourceFile& f, std::size_t call, Range r) const {
        const std::vector<Token>& t = f.tokens();
        if (auto choice = choice_of(t, r)) {
            auto yes = local_texts(f, call, choice->first);
            auto no = local_texts(f, call, choice->second);
            if (!yes || !no) return std::nullopt;
            yes->insert(yes->end(), no->begin(), no->end());
            return yes;
        }
        if (r.second == r.first + 2 && t[r.first].is("*")) ++r.first;  // `*message` of an optional
        if (r.second != r.first + 1 || t[r.first].kind != Token::Kind::Identifier) return std::nullopt;
        const Body* body = f.body_at(call);
        if (!body) return std::nullopt;
        if (auto looped = loop_texts(f, call, t[r.first].text)) return looped;
        for (std::size_t k = call; k-- > body->open + 1;) {
            if (!t[k].is(t[r.first].text) || !t[k + 1].is("=") || k == 0 || t[k - 1].is(".")) continue;
            std::size_t end = k + 2;
            int depth = 0;
            // To the ";" of a declaration, or the ")" of `if (auto x = f(); ...)`.
            while (end < call && !(depth == 0 && t[end].is(";"))) {
                if (is_opener(t[end])) ++depth;
                if (is_closer(t[end]) && --depth < 0) break;
                ++end;
            }
            return expression_texts(f, {k + 2, end});
        }
        return std::nullopt;
    }

    // The texts a range-for variable takes, for the innermost loop around the call that
    // binds the name.
    std::optional<std::vector<std::string>> loop_texts(const SourceFile& f, std::size_t call,
                                                       const std::string& name) const {
        const std::vector<Token>& t = f.tokens();
        for (std::size_t k = call; k-- > 1;) {
            if (!t[k].is("for") || !t[k + 1].is("(")) continue;
            const std::size_t close = f.match(k + 1);
            if (close >= t.size() || close > call) continue;
            // The loop's statement must hold the call: its body runs to the matching "}" or ";".
            std::size_t colon = k + 2;
            int depth = 0;
            while (colon < close && !(depth == 0 && t[colon].is(":"))) {
                if (is_opener(t[colon])) ++depth;
                if (is_closer(t[colon])) --depth;
                ++colon;
            }
            if (colon >= close) continue;
            // The bound name: `x` or one of `[a, b]`.
            std::optional<std::size_t> place;
            bool binds = false;
            if (t[colon - 1].is("]")) {
                const std::size_t open = f.match(colon - 1);
                std::size_t index = 0;
                for (std::size_t q = open + 1; q < colon - 1; ++q) {
                    if (t[q].is(",")) ++index;
                    if (t[q].is(name)) {
                        place = index;
                        binds = true;
                    }
                }
            } else {
                binds = t[colon - 1].is(name);
            }
            if (!binds) continue;
            const Range range{colon + 1, close};
            if (t[range.first].is("{")) {
                auto list = literal_list(t, range.first, range.second);
                if (!list) return std::nullopt;
                if (list->grouped != place.has_value()) return std::nullopt;
                std::vector<std::string> out;
                for (std::size_t i = 0; i < list->texts.size(); ++i)
                    if (!place || list->places[i] == *place) out.push_back(list->texts[i]);
                return out;
            }
            if (place) {
                const auto table = first_name(t, range);
                if (!table || range.second != range.first + 1) return std::nullopt;
                for (const LiteralSource& s : sources_)
                    if (s.name == *table && s.file == f.name() && !s.function && s.grouped) {
                        std::vector<std::string> out;
                        for (std::size_t i = 0; i < s.texts.size(); ++i)
                            if (s.places[i] == *place) out.push_back(s.texts[i]);
                        return out;
                    }
                return std::nullopt;
            }
            return argument_sources(f, range, true);
        }
        return std::nullopt;
    }

    std::vector<CallRule> rules_for(const SourceFile& f, std::string_view name) const {
        std::vector<CallRule> out;
        for (const CallRule& c : kCalls)
            if (c.name == name) out.push_back(c);
        for (const Wrapper& w : wrappers_) {
            if (w.name != name || (!w.file.empty() && w.file != f.name()) || w.context == "@plural") continue;
            // A file's own function of the same name hides a wrapper of another file.
            if (w.origin != f.name() && f.defines(w.name)) continue;
            if (w.context.empty())
                out.push_back({w.name, Texts::Plain, w.index, ""});
            else
                out.push_back({w.name, Texts::FixedContext, w.index, w.context});
        }
        for (const PluralWrapper& w : plural_wrappers_)
            if (w.name == name && (w.file.empty() || w.file == f.name()))
                out.push_back({w.name, Texts::PluralAt, w.one, "", w.other});
        // One rule of each shape: a file's own wrapper may repeat one found elsewhere.
        std::vector<CallRule> unique;
        for (CallRule& r : out)
            if (std::none_of(unique.begin(), unique.end(), [&](const CallRule& u) {
                    return u.texts == r.texts && u.index == r.index && u.context == r.context && u.other == r.other;
                }))
                unique.push_back(std::move(r));
        return unique;
    }

    bool is_declaration(const std::vector<Token>& t, std::size_t name) const {
        std::size_t i = name;
        while (i >= 2 && t[i - 1].is("::") && t[i - 2].kind == Token::Kind::Identifier) i -= 2;
        if (i >= 1 && t[i - 1].is("::")) return false;  // ::tr(...)
        return i >= 1 && !starts_expression(t[i - 1]);
    }

    void scan_file(const SourceFile& f, Harvest& into) {
        const std::vector<Token>& t = f.tokens();
        for (std::size_t i = 0; i + 1 < t.size(); ++i) {
            if (t[i].kind != Token::Kind::Identifier || !t[i + 1].is("(")) continue;
            const std::vector<CallRule> rules = rules_for(f, t[i].text);
            if (rules.empty() || is_declaration(t, i)) continue;
            for (const CallRule& rule : rules) call(f, rule, i, into);
        }
    }

    // The call the translated text goes into, and the fixed width it gives.
    // A width written as a number, or as a constant of the file (`constexpr float kWidth = 120;`).
    static std::optional<double> width_value(const SourceFile& f, std::size_t at) {
        const std::vector<Token>& t = f.tokens();
        auto number = [](const Token& tok) -> std::optional<double> {
            if (tok.kind != Token::Kind::Number) return std::nullopt;
            try {
                const double w = std::stod(tok.text);
                if (w > 0) return w;
            } catch (...) {
            }
            return std::nullopt;
        };
        if (at >= t.size()) return std::nullopt;
        if (auto w = number(t[at])) return w;
        if (t[at].kind != Token::Kind::Identifier) return std::nullopt;
        for (std::size_t k = 0; k + 2 < t.size(); ++k)
            if (t[k].is(t[at].text) && (t[k + 1].is("=") || t[k + 1].is("{")) && k > 0 &&
                (t[k - 1].is("float") || t[k - 1].is("double") || t[k - 1].is(",")))
                return number(t[k + 2]);
        return std::nullopt;
    }

    Use use_at(const SourceFile& f, std::size_t name, std::size_t close) const {
        const std::vector<Token>& t = f.tokens();
        Use use{f.name() + ":" + std::to_string(t[name].line), t[name].text, "", std::nullopt};
        std::size_t start = name;
        std::size_t i = 0;
        for (;;) {
            while (start >= 2 && t[start - 1].is("::")) start -= 2;
            // The unmatched "(" before the call: the outer call.
            int depth = 0;
            i = start;
            while (i-- > 0) {
                if (is_closer(t[i])) ++depth;
                if (is_opener(t[i])) {
                    if (depth == 0) break;
                    --depth;
                }
                if (depth == 0 && (t[i].is(";") || t[i].is("{") || t[i].is("}"))) return use;
            }
            if (i >= t.size() || !t[i].is("(") || i == 0 || t[i - 1].kind != Token::Kind::Identifier) return use;
            // `std::string(tr(...))` only converts: the call around it is the one.
            if (!(t[i - 1].is("string") || t[i - 1].is("string_view"))) break;
            start = i - 1;
        }
        // `const std::string label(tr(...))`: a variable, not a call.
        if (i >= 2 && !starts_expression(t[i - 2]) && !t[i - 2].is("::") && !t[i - 2].is(".") && !t[i - 2].is("->"))
            return use;
        use.outer = t[i - 1].text;
        const std::size_t outer_close = f.match(i);
        // A width: `ImVec2(80, ...)` or `ImVec2{kWidth, ...}` among the outer call's arguments.
        for (std::size_t k = i + 1; k + 2 < outer_close && k < t.size(); ++k) {
            if (k > name && k <= close) continue;
            if (!(t[k].is("ImVec2") && (t[k + 1].is("(") || t[k + 1].is("{")))) continue;
            use.width = width_value(f, k + 2);
            break;
        }
        // Or the item width set just before: SetNextItemWidth(120) on the two lines above.
        if (!use.width) {
            for (std::size_t k = i; k-- > 0 && t[k].line + 2 >= t[name].line;) {
                if (t[k].is("SetNextItemWidth") && k + 3 < t.size() && t[k + 3].is(")")) {
                    use.width = width_value(f, k + 2);
                    break;
                }
            }
        }
        return use;
    }

    void call(const SourceFile& f, const CallRule& rule, std::size_t name, Harvest& into) {
        const std::vector<Token>& t = f.tokens();
        const auto [args, close] = arguments(t, name + 1);
        auto arg = [&](std::size_t k) { return k < args.size() ? args[k] : Range{0, 0}; };
        const Use use = use_at(f, name, close);
        switch (rule.texts) {
            case Texts::Plain: text(f, rule, name, arg(rule.index), "", use, into); break;
            case Texts::Marker: text(f, rule, name, arg(0), "", use, into); break;
            case Texts::Key: text(f, rule, name, arg(0), "key", use, into); break;
            case Texts::FixedContext: text(f, rule, name, arg(rule.index), rule.context, use, into); break;
            case Texts::Context:
            case Texts::ContextMarker: {
                auto context = literal_texts(t, arg(0));
                if (!context || context->size() != 1) {
                    report(f, rule, name, arg(0), into);
                    break;
                }
                text(f, rule, name, arg(1), context->front(), use, into);
                break;
            }
            case Texts::Plural:
            case Texts::PluralAt: {
                const Range a = rule.texts == Texts::Plural ? arg(2) : arg(rule.index);
                const Range b = rule.texts == Texts::Plural ? arg(3) : arg(rule.other);
                auto one = literal_texts(t, a), other = literal_texts(t, b);
                if (one && other && one->size() == 1 && other->size() == 1)
                    into.add({"@plural", one->front() + "|" + other->front()}, use);
                else if (!reads_table_text(t, a) && !is_marked(f, t, a) && !plural_wrapper(f, name, a, b))
                    report(f, rule, name, a.first < b.first ? Range{a.first, b.second} : Range{b.first, a.second},
                           into);
                break;
            }
            case Texts::Command: {
                auto id = literal_texts(t, arg(0));
                if (id)
                    for (auto& v : *id) into.add({"@id", std::move(v)}, use);
                else if (!reads_table_text(t, arg(0)))
                    report(f, rule, name, arg(0), into);
                text(f, rule, name, arg(1), "", use, into);
                break;
            }
            case Texts::AllLiterals:
                for (std::size_t i = name + 2; i < close; ++i)
                    if (t[i].kind == Token::Kind::String) {
                        std::string joined = t[i].text;
                        while (i + 1 < close && t[i + 1].kind == Token::Kind::String) joined += t[++i].text;
                        into.add({"", std::move(joined)}, use);
                    }
                break;
        }
    }

    void text(const SourceFile& f, const CallRule& rule, std::size_t name, Range r, const std::string& context,
              const Use& use, Harvest& into) {
        const std::vector<Token>& t = f.tokens();
        if (auto values = literal_texts(t, r)) {
            for (std::string& v : *values) into.add({context, std::move(v)}, use);
            return;
        }
        if (rule.texts == Texts::Marker || rule.texts == Texts::ContextMarker) {
            report(f, rule, name, r, into);
            return;
        }
        if (is_marked(f, t, r, name) || is_translation(t, r)) return;
        // The body of one of the translation calls translates what its callers pass.
        if (const Body* body = f.body_at(name); body && is_builtin(body->name) && r.second == r.first + 1 &&
            std::find(body->parameters.begin(), body->parameters.end(), t[r.first].text) != body->parameters.end())
            return;
        if (parameter_wrapper(f, name, r, context)) return;
        for (const auto& values : {local_texts(f, name, r), argument_sources(f, r)})
            if (values) {
                for (const std::string& v : *values) into.add({context, v}, use);
                return;
            }
        // A wrapper called without the argument: its default is in force.
        if (r.first >= r.second && !is_builtin(rule.name)) return;
        // A row of a table the interface writes itself is no text of the engine's: its
        // literals want a marker, else the call is reported.
        if (reads_interface_table(f, name, r)) {
            report(f, rule, name, r, into);
            return;
        }
        if (reads_table_text(t, r)) {
            into.table_reads.push_back({f.name(), f.name() + ":" + std::to_string(t[name].line), std::string(rule.name),
                                        written(f.text(), t, r)});
            return;
        }
        report(f, rule, name, r, into);
    }

    // When the text is a parameter of the function or lambda around the call, that
    // function becomes a wrapper: its callers' literals are the keys.
    bool parameter_wrapper(const SourceFile& f, std::size_t name, Range r, const std::string& context) {
        const std::vector<Token>& t = f.tokens();
        if (r.second != r.first + 1 || t[r.first].kind != Token::Kind::Identifier) return false;
        const Body* body = f.body_at(name);
        if (!body || body->name.empty() || is_builtin(body->name)) return false;
        const auto at = std::find(body->parameters.begin(), body->parameters.end(), t[r.first].text);
        if (at == body->parameters.end()) return false;
        Wrapper w{body->name, static_cast<std::size_t>(at - body->parameters.begin()), context,
                  body->local ? f.name() : std::string(), f.name()};
        if (std::find(wrappers_.begin(), wrappers_.end(), w) == wrappers_.end()) wrappers_.push_back(std::move(w));
        return true;
    }

    // tr_plural(language, n, one, other) with `one` and `other` parameters: each caller's
    // pair is a plural key, harvested through two plain wrappers' positions.
    bool plural_wrapper(const SourceFile& f, std::size_t name, Range one, Range other) {
        const std::vector<Token>& t = f.tokens();
        if (one.second != one.first + 1 || other.second != other.first + 1) return false;
        const Body* body = f.body_at(name);
        if (!body || body->name.empty()) return false;
        const auto a = std::find(body->parameters.begin(), body->parameters.end(), t[one.first].text);
        const auto b = std::find(body->parameters.begin(), body->parameters.end(), t[other.first].text);
        if (a == body->parameters.end() || b == body->parameters.end()) return false;
        PluralWrapper w{body->name, static_cast<std::size_t>(a - body->parameters.begin()),
                        static_cast<std::size_t>(b - body->parameters.begin()), body->local ? f.name() : std::string()};
        if (std::find(plural_wrappers_.begin(), plural_wrappers_.end(), w) == plural_wrappers_.end()) {
            plural_wrappers_.push_back(w);
            wrappers_.push_back({w.name, w.one, "@plural", w.file, f.name()});
        }
        return true;
    }

    void report(const SourceFile& f, const CallRule& rule, std::size_t name, Range r, Harvest& into) {
        const std::vector<Token>& t = f.tokens();
        into.reports.push_back({f.name(), f.name() + ":" + std::to_string(t[name].line), std::string(rule.name),
                                written(f.text(), t, r)});
    }

    struct PluralWrapper {
        std::string name;
        std::size_t one, other;
        std::string file;
        friend bool operator==(const PluralWrapper&, const PluralWrapper&) = default;
    };

    std::vector<SourceFile> files_;
    std::vector<SourceFile> libraries_;  // read for literal tables and functions only
    std::vector<LiteralSource> sources_;
    std::vector<MarkedName> marked_;
    std::vector<Wrapper> wrappers_;
    std::vector<PluralWrapper> plural_wrappers_;
    std::vector<MarkedName> text_tables_;  // tables of the interface whose rows hold literals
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

void Harvest::add(Key key, Use use) {
    if (key.source.empty()) return;
    if (uses.contains(key)) return;
    uses.emplace(key, std::move(use));
    keys.push_back(std::move(key));
}

std::size_t Harvest::count(Key::Kind kind) const {
    return static_cast<std::size_t>(std::count_if(keys.begin(), keys.end(), [&](const Key& k) { return k.kind() == kind; }));
}

const Use* Harvest::use_of(const Key& key) const {
    const auto it = uses.find(key);
    return it == uses.end() ? nullptr : &it->second;
}

void scan_sources(const std::vector<SourceText>& files, Harvest& into, const std::vector<SourceText>& libraries) {
    Scanner(files, libraries).run(into);
}

void scan_source(std::string_view file_name, std::string_view source, Harvest& into) {
    scan_sources({{std::string(file_name), std::string(source)}}, into);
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
            if (t[k].kind == Token::Kind::String && !is_lone_placeholder(t[k].text))
                into.add({"", t[k].text}, {"engine undo label " + std::string(qualified_name), "", "", std::nullopt});
        }
    }
}

void add_table_keys(Harvest& into) {
    const Use command{"engine command table", "command", "", std::nullopt};
    const Use tool{"engine tool table", "tool page", "", std::nullopt};
    const Use action{"engine action table", "action", "", std::nullopt};
    for (const engine::Command& c : engine::commands()) {
        into.add({"", std::string(c.label)}, command);
        // Shortcut keys with a name ("Tab"); letters and digits are never translated.
        if (c.shortcut && c.shortcut->key.size() > 1)
            into.add({"key", std::string(c.shortcut->key)}, {"engine shortcut table", "tr_key", "", std::nullopt});
        into.add({"@id", std::string(c.id)}, command);
        if (c.menu) into.add({"", std::string(*c.menu)}, {"engine command table", "menu", "", std::nullopt});
    }
    for (const engine::ToolPage& page : engine::tool_pages()) {
        into.add({"", std::string(page.title)}, tool);
        if (page.badge) into.add({"", std::string(*page.badge)}, tool);
        for (const engine::ToolSection& section : page.sections) {
            into.add({"", std::string(section.title)}, tool);
            for (const engine::ToolItem& item : section.items) into.add({"", std::string(item.label)}, tool);
        }
    }
    for (const engine::ActionStep& step : engine::ActionStep::all())
        into.add({"", std::string(engine::step_kind_label(step.kind()))}, action);
    for (const engine::Action& a : engine::builtin_actions()) {
        into.add({"", a.name}, action);
        into.add({"", a.description}, action);
    }
    for (const gui::i18n::ComposedText& text : gui::i18n::composed_texts())
        into.add({std::string(text.context), text.source}, {"translation calls", "composed", "", std::nullopt});
    for (const std::string_view text : a11y::translatable_texts())
        into.add({"", std::string(text)}, {"accessibility checker table", "check", "", std::nullopt});
}

void explain_reports(std::string_view runtime_texts, Harvest& harvest) {
    std::vector<RuntimeText> lines;
    for_each_tsv_line(runtime_texts, [&](std::size_t number, std::string_view line) {
        const std::vector<std::string> cols = split_tabs(line);
        if (cols.size() != 4 || cols[0].empty() || cols[1].empty() || cols[2].empty() || cols[3].empty())
            harvest.explanation_errors.push_back("runtime_texts.tsv line " + std::to_string(number) +
                                                 ": expected file<TAB>call<TAB>argument<TAB>reason");
        else
            lines.push_back({cols[0], cols[1], one_line(cols[2]), cols[3], number});
    });
    std::vector<bool> used(lines.size(), false);
    std::vector<Report> open;
    for (Report& r : harvest.reports) {
        bool matched = false;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].file == r.file && lines[i].call == r.call && lines[i].argument == r.argument) {
                used[i] = true;
                matched = true;
            }
        (matched ? harvest.explained : open).push_back(std::move(r));
    }
    harvest.reports = std::move(open);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!used[i]) harvest.unused_explanations.push_back(lines[i]);
}

Harvest harvest_tree(const std::filesystem::path& root) {
    Harvest harvest;
    const std::vector<std::filesystem::path> interface_dirs = {root / "apps", root / "libs" / "gui", root / "tavrin"};
    // The translation layer's own calls translate texts that reach it from elsewhere.
    const std::vector<std::filesystem::path> excluded = {root / "libs" / "gui" / "i18n"};
    std::vector<SourceText> files;
    for (const auto& dir : interface_dirs)
        for (const auto& file : sources_below(dir, excluded))
            files.push_back({std::filesystem::relative(file, root).string(), read_text(file)});
    // The libraries below the interface: their tables of literal texts and functions
    // returning them, read where the interface translates what they return.
    std::vector<SourceText> libraries;
    for (const auto& dir : std::filesystem::directory_iterator(root / "libs")) {
        if (!dir.is_directory() || dir.path().filename() == "gui") continue;
        for (const auto& file : sources_below(dir.path(), {}))
            libraries.push_back({std::filesystem::relative(file, root).string(), read_text(file)});
    }
    std::sort(libraries.begin(), libraries.end(), [](const SourceText& a, const SourceText& b) { return a.name < b.name; });
    scan_sources(files, harvest, libraries);
    // Undo labels: the texts the engine's label functions return.
    for (const auto& file : sources_below(root / "libs" / "engine" / "src", {})) {
        const std::string text = read_text(file);
        scan_function_literals(text, "Edit::label", harvest);
        scan_function_literals(text, "add_comment_label", harvest);
    }
    add_table_keys(harvest);
    if (auto runtime = read_file(root / "tools" / "ztstrings" / "runtime_texts.tsv"))
        explain_reports(*runtime, harvest);
    else
        explain_reports("", harvest);
    return harvest;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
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
