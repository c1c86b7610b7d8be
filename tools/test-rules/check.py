#!/usr/bin/env python3
"""Keeps the tests honest about the tools they use.

    check.py SOURCE_DIR

Fails when a test or bench (C++ under a tests folder or bench/) asks whether a tool is
there - have_tool(...), has_tool(...), a shell's `command -v` through std::system or sh,
a helper of its own that asks, or a variable that keeps the answer - and then
- runs its checks only when the tool is there (`if`, `while`, a ternary), or returns or goes
  on quietly when it is not: a missing tool must fail the test (ASSERT_TRUE(have_tool(...)))
  or skip it (GTEST_SKIP, which `make test` fails); a helper may still answer whether the
  tools are there (`if (!have_tool(t)) return false;`), but not answer true without them;
- joins a missing tool with `||` (`EXPECT_TRUE(!qpdf || agrees)`), which passes without it;
- a test or bench script does the same in the shell (`if command -v pdftotext; then`,
  `command -v valgrind || exit 0`);
- a test, check, bench or fixture starts LibreOffice itself instead of through
  scripts/soffice-run, which waits for a new profile's first start, runs one LibreOffice at
  a time and reports a failed run.
"""
import pathlib
import re
import sys

# LibreOffice started directly: a command line ("soffice --headless", "libreoffice --convert-to")
# or an argument list whose program is soffice or libreoffice handed to a process call.
SOFFICE_START = re.compile(r"""(?<![-\w/.])(?:soffice|libreoffice)\s+-{1,2}\w"""
                           r"""|(?:run|Popen|call|check_output|check_call)\(\s*\[\s*["'](?:/usr/bin/)?(?:soffice|libreoffice)["']""")
# The LibreOffice wrapper itself and its own check, which stand in a fake soffice for it.
SOFFICE_OWN = {"scripts/soffice-run", "tools/ztforms/soffice_run_check.py", "tools/test-rules/check.py",
               "tools/test-rules/check_test.py"}
CPP_SUFFIXES = {".cpp", ".hpp", ".h", ".cc"}
SCRIPT_SUFFIXES = {".py", ".sh", ".bash", ".cmake", ".txt", ""}
FOLDERS = ("libs", "apps", "tools", "tavrin", "fuzz", "scripts", "cmake", "bench")


def strip_comments(text):
    """C++ text with its comments and string contents blanked (lengths kept)."""
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif text[i] == "'" and re.match(r"'(?:\\.|[^'\\])'", text[i:i + 4]):
            j = text.index("'", i + 1 + (text[i + 1] == "\\"))
            out.append("'" + " " * (j - i - 1) + "'")
            i = j + 1
        elif text[i] == '"' and not text.startswith('R"', i - 1):
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append('"' + " " * (j - i - 1) + '"')
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def balanced(text, start):
    """The index just after the parenthesis that closes the one at `start`."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "(":
            depth += 1
        elif text[i] == ")":
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


# A command that asks the shell whether a tool is there: std::system("command -v qpdf"),
# sh("which mutool >/dev/null"); read in the text before its strings are blanked.
SHELL_PROBE = re.compile(r"""(?<![\w.>])(?:std::)?\w+\s*\(\s*"\s*(?:command\s+-v|which|type)\s""")
ASSERTION = re.compile(r"\b(?:EXPECT|ASSERT)_\w+\s*\(")


def statement_end(code, start):
    """Where the expression from `start` ends: at a `;`, `{`, `}` or `,` of its own level, or at
    the parenthesis that closes the one it stands in."""
    depth = 0
    for i in range(start, len(code)):
        c = code[i]
        if c in "([":
            depth += 1
        elif c in ")]":
            depth -= 1
            if depth < 0:
                return i
        elif c in ";{}" or (c == "," and depth == 0):
            return i
    return len(code)


def top_level(text, token):
    """Whether `token` stands in `text` outside any parentheses or brackets of its own."""
    depth = 0
    for i, c in enumerate(text):
        depth += {"(": 1, "[": 1, ")": -1, "]": -1}.get(c, 0)
        if depth == 0 and text.startswith(token, i):
            return True
    return False


class Probe:
    """One place that asks whether a tool is there: a call, or a variable that holds an answer."""

    def __init__(self, start, end, negated):
        self.start, self.end, self.negated = start, end, negated


def probe_calls(code, raw, names):
    """The calls of have_tool/has_tool, of the file's own helpers named in `names` and of a shell's
    `command -v`, with whether each is negated (`!have_tool(...)`, `std::system(...) != 0`)."""
    starts = [m.start() for m in SHELL_PROBE.finditer(raw)]
    calls = re.compile(r"(?<![\w.>:])(?:[\w]+::)*(?:(?:have|has)_tool%s)\s*\(" %
                       "".join("|" + re.escape(n) for n in sorted(names)))
    starts += [m.start() for m in calls.finditer(code)]
    probes = []
    for start in sorted(set(starts)):
        end = balanced(code, code.index("(", start))
        negated = bool(re.search(r"!\s*$", code[:start]))
        compared = re.match(r"\s*([!=])=\s*0\b", code[end:])
        if compared:
            end += compared.end()
            negated = negated != (compared.group(1) == "!")
        probes.append(Probe(start, end, negated))
    return probes


def probe_variables(code, probes):
    """Names of variables set from a probe: `const bool qpdf = std::system(...) == 0;`."""
    names = set()
    for m in re.finditer(r"\b(?:bool|auto)\s+(\w+)\s*=", code):
        end = statement_end(code, m.end())
        if any(m.end() <= p.start < end for p in probes):
            names.add(m.group(1))
    return names


def probe_helpers(code, probes):
    """Names of the file's functions that answer whether tools are there: a bool function whose
    body asks for one (`bool have(const char* t) { return have_tool(t); }`)."""
    names = set()
    for m in re.finditer(r"\bbool\s+(\w+)\s*\([^;{]*?\)\s*(?:const\s*)?(?:noexcept\s*)?\{", code):
        body_end = m.end()
        depth = 1
        while body_end < len(code) and depth:
            depth += {"{": 1, "}": -1}.get(code[body_end], 0)
            body_end += 1
        if any(m.end() <= p.start < body_end for p in probes):
            names.add(m.group(1))
    return names - {"have_tool", "has_tool"}


def all_probes(code, raw, shared_helpers=frozenset()):
    """Every probe of the file: the calls, the helpers that wrap them (its own and those of
    the headers it may include) and the variables that keep their answers, to a fixed point."""
    helpers, variables = set(shared_helpers), set()
    while True:
        probes = probe_calls(code, raw, helpers | variables)
        if variables:
            for m in re.finditer(r"(?<![\w.>:])(%s)\b(?!\s*(?:\(|=[^=]))" % "|".join(map(re.escape, sorted(variables))), code):
                negated = bool(re.search(r"!\s*$", code[:m.start()]))
                probes.append(Probe(m.start(), m.end(), negated))
        more_helpers = helpers | probe_helpers(code, probes)
        more_variables = variables | probe_variables(code, probes)
        if more_helpers == helpers and more_variables == variables:
            return probes, helpers
        helpers, variables = more_helpers, more_variables


def guarded_body(code, close):
    body = code[close:close + 200].lstrip()
    return body[1:].lstrip() if body.startswith("{") else body


def condition_problem(code, found, probes):
    """What is wrong with an `if`/`while` whose condition asks for a tool, or None: it may skip or
    fail the test, or let a helper answer false."""
    open_at = found.end() - 1
    close = balanced(code, open_at)
    inside = [p for p in probes if open_at < p.start < close]
    if not inside:
        return None, close
    body = guarded_body(code, close)
    if found.group(1) == "if" and re.match(r"(?:GTEST_SKIP|GTEST_FAIL|FAIL|ADD_FAILURE)\b", body):
        return None, close
    negated = all(p.negated for p in inside)
    if found.group(1) == "if" and negated and re.match(r"return\s+(?!true\b)[^;\s]", body):
        return None, close  # a helper that tells whether the tools are there
    if found.group(1) == "while":
        return "this `while` on a tool's presence runs its checks only when the tool is there", close
    if negated and re.match(r"return\s+true\b", body):
        return "this helper answers true when the tool is missing", close
    what = "runs its checks only when the tool is there" if not negated else "passes quietly when the tool is missing"
    return f"this `if` on a tool's presence {what}", close


def helpers_of(text):
    """The names of the helpers of a source that answer whether tools are there."""
    return all_probes(strip_comments(text), text)[1]


def tool_guard_problems(rel, text, shared_helpers=frozenset()):
    code = strip_comments(text)
    probes, _ = all_probes(code, text, shared_helpers)
    if not probes:
        return []
    problems = []

    def report(at, what):
        line = code.count("\n", 0, at) + 1
        problems.append(f"{rel}:{line}: {what}; ASSERT_TRUE(have_tool(...)) instead "
                        "(scripts/install-deps installs the tools)")

    conditions = []
    for found in re.finditer(r"\b(if|while)\s*\(", code):
        what, close = condition_problem(code, found, probes)
        conditions.append((found.end() - 1, close))
        if what:
            report(found.start(), what)
    in_condition = lambda p: any(o < p.start < c for o, c in conditions)
    for p in probes:
        rest = statement_end(code, p.end)
        after = code[p.end:rest]
        if top_level(after, "?"):
            report(p.start, "this ternary on a tool's presence checks only when the tool is there")
            continue
        if in_condition(p) or not p.negated:
            continue
        # `!have_tool(...) || check(...)`: true without the tool.
        start = p.start
        while start > 0 and code[start - 1] not in ";{}(,":
            start -= 1
        if top_level(code[start:rest], "||"):
            report(p.start, "this `||` on a missing tool passes without it")
    for m in ASSERTION.finditer(code):
        close = balanced(code, m.end() - 1)
        args = code[m.end():close - 1]
        if "||" in args and any(m.end() <= p.start < close and not p.negated for p in probes):
            report(m.start(), "this assertion's `||` lets it pass without the tool")
    return sorted(set(problems), key=lambda s: int(s.split(":")[1]))


def soffice_problems(rel, text):
    """Lines of code (not comments or Python docstrings) that start LibreOffice themselves."""
    problems = []
    in_docstring = False
    for number, line in enumerate(text.splitlines(), 1):
        if rel.endswith(".py"):
            line = re.sub(r'""".*?"""', "", line)
            if line.count('"""') % 2 == 1:
                in_docstring = not in_docstring
                continue
        if in_docstring or line.lstrip().startswith(("#", "//", "*")):
            continue
        if "soffice-run" in line or "soffice_run" in line:
            continue
        if SOFFICE_START.search(line):
            problems.append(f"{rel}:{number}: LibreOffice started directly; start it through scripts/soffice-run")
    return problems


def is_test_source(rel):
    parts = rel.split("/")
    return "tests" in parts or parts[0] == "bench" or rel.endswith(("_test.cpp", "_test.hpp", "_fixture.hpp"))


# A shell script's own guards: `if command -v pdftotext; then` with no `else` that reports the
# bench not measured (measured.bash) or fails, `command -v qpdf && ! qpdf --check` (checks only
# with the tool) and `command -v valgrind || exit 0` (ends well without it).
SHELL_IF_GUARD = re.compile(r"^(\s*)(?:if|elif)\s+(?:[^;]*?&&\s*)?!?\s*command\s+-v\b")
SHELL_GUARD = re.compile(r"""\bcommand\s+-v\s+[^|;&]*(?:&&\s*(?!continue\b)\S|\|\|\s*(?:exit|return)(?:\s+0)?\s*(?:$|[;}]))""")
REPORTS_A_FAULT = re.compile(r"\bnot_measured\b|\b(?:exit|return)\s+[1-9]|\bfail\b")


def shell_guard_problems(rel, text):
    problems = []
    lines = text.splitlines()
    for number, line in enumerate(lines, 1):
        if line.lstrip().startswith("#"):
            continue
        guarded = SHELL_IF_GUARD.match(line)
        if guarded:
            indent = guarded.group(1)
            rest = lines[number:]
            end = next((i for i, l in enumerate(rest) if l == indent + "fi" or l.startswith(indent + "fi ")), len(rest))
            other = next((i for i, l in enumerate(rest[:end]) if l.strip() == "else" and l.startswith(indent + "else")), None)
            negated = re.search(r"!\s*command\s+-v", line)
            branch = rest[:other if other is not None else end] if negated else \
                (rest[other + 1:end] if other is not None else [])
            if any(REPORTS_A_FAULT.search(l) for l in branch):
                continue
        elif not SHELL_GUARD.search(line):
            continue
        problems.append(f"{rel}:{number}: this line measures or checks only when the tool is there; "
                        "a missing tool must fail it or report it not measured (scripts/install-deps installs the tools)")
    return problems


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    files = []
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            rel = path.relative_to(root).as_posix()
            if path.is_file() and "/build/" not in path.as_posix() and not rel.startswith("third_party/"):
                files.append((rel, path))
    tests = [(rel, path.read_text(errors="replace")) for rel, path in files
             if path.suffix in CPP_SUFFIXES and is_test_source(rel)]
    # A helper in one test's header serves the tests that include it.
    shared_helpers = set().union(*(helpers_of(text) for _, text in tests))
    problems, read = [], len(tests)
    for rel, text in tests:
        problems += tool_guard_problems(rel, text, shared_helpers)
    for rel, path in files:
        suffix = path.suffix
        if suffix in {".sh", ".bash"} and is_test_source(rel):
            problems += shell_guard_problems(rel, path.read_text(errors="replace"))
        if (suffix in CPP_SUFFIXES or suffix in SCRIPT_SUFFIXES) and rel not in SOFFICE_OWN:
            try:
                text = path.read_text()
            except UnicodeDecodeError:
                continue
            problems += soffice_problems(rel, text)
    for p in problems:
        print(p)
    if problems:
        print(f"FAILED: {len(problems)} tests that pass without their tools or start LibreOffice themselves")
        return 1
    print(f"test rules: {read} test sources read; every tool a test asks for fails it when missing, "
          "and LibreOffice starts only through scripts/soffice-run")
    return 0


if __name__ == "__main__":
    sys.exit(main())
