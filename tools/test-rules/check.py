#!/usr/bin/env python3
"""Keeps the tests honest about the tools they use.

    check.py SOURCE_DIR

Fails when
- a test's `if` asks have_tool(...) / has_tool(...) and then runs its checks only when the
  tool is there, or returns or goes on quietly when it is not: a missing tool must fail the
  test (ASSERT_TRUE(have_tool(...))) or skip it (GTEST_SKIP, which `make test` fails); a
  helper may still answer whether the tools are there (`if (!have_tool(t)) return false;`);
- a test, check, bench or fixture starts LibreOffice itself instead of through
  scripts/soffice-run, which waits for a new profile's first start, runs one LibreOffice at
  a time and reports a failed run.
"""
import pathlib
import re
import sys

TOOL_CALL = re.compile(r"\b(?:have|has)_tool\s*\(")
# LibreOffice started directly: a command line ("soffice --headless", "libreoffice --convert-to")
# or an argument list whose program is soffice or libreoffice handed to a process call.
SOFFICE_START = re.compile(r"""(?<![-\w/.])(?:soffice|libreoffice)\s+-{1,2}\w"""
                           r"""|(?:run|Popen|call|check_output|check_call)\(\s*\[\s*["'](?:/usr/bin/)?(?:soffice|libreoffice)["']""")
# The LibreOffice wrapper itself and its own check, which stand in a fake soffice for it.
SOFFICE_OWN = {"scripts/soffice-run", "tools/ztforms/soffice_run_check.py", "tools/test-rules/check.py",
               "tools/test-rules/check_test.py"}
CPP_SUFFIXES = {".cpp", ".hpp", ".h", ".cc"}
SCRIPT_SUFFIXES = {".py", ".sh", ".bash", ".cmake", ".txt", ""}
FOLDERS = ("libs", "apps", "tools", "tavrin", "fuzz", "scripts", "cmake")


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


# A test's own wrapper of have_tool: `bool have(const char* t) { return have_tool(t); }`.
WRAPPER = re.compile(r"\bbool\s+(\w+)\s*\([^)]*\)\s*(?:const\s*)?\{\s*return\b[^;]*\b(?:have|has)_tool\s*\(")


def tool_guard_problems(rel, text):
    code = strip_comments(text)
    wrappers = {m.group(1) for m in WRAPPER.finditer(code)} - {"have_tool", "has_tool"}
    calls_of = TOOL_CALL if not wrappers else \
        re.compile(r"\b(?:(?:have|has)_tool|%s)\s*\(" % "|".join(map(re.escape, sorted(wrappers))))
    problems = []
    for found in re.finditer(r"\bif\s*\(", code):
        open_at = found.end() - 1
        close = balanced(code, open_at)
        condition = code[open_at + 1:close - 1]
        calls = list(calls_of.finditer(condition))
        if not calls:
            continue
        body = code[close:close + 200].lstrip()
        body = body[1:].lstrip() if body.startswith("{") else body
        line = code.count("\n", 0, found.start()) + 1
        if body.startswith("GTEST_SKIP"):
            continue
        negated = all(re.search(r"!\s*(?:[\w:]+::)?$", condition[:c.start()]) for c in calls)
        answers = re.match(r"return\s+[^;\s]", body)
        if negated and answers:
            continue  # a helper that tells whether the tools are there
        what = "runs its checks only when the tool is there" if not negated else \
            "passes quietly when the tool is missing"
        problems.append(f"{rel}:{line}: this `if` on have_tool/has_tool {what}; "
                        "ASSERT_TRUE(have_tool(...)) instead (scripts/install-deps installs the tools)")
    return problems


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
    return "tests" in parts or rel.endswith(("_test.cpp", "_test.hpp", "_fixture.hpp"))


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    problems, read = [], 0
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if not path.is_file() or "/build/" in path.as_posix():
                continue
            rel = path.relative_to(root).as_posix()
            if rel.startswith("third_party/"):
                continue
            suffix = path.suffix
            if suffix in CPP_SUFFIXES and is_test_source(rel):
                read += 1
                problems += tool_guard_problems(rel, path.read_text(errors="replace"))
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
