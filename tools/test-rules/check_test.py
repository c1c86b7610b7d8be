#!/usr/bin/env python3
"""Tests of check.py on small trees written for each case: a test that asserts or skips on
a missing tool passes, one that checks only when the tool is there or returns quietly
without it fails in each form a guard takes (an `if`, a `while`, a ternary, a kept answer,
`||`, a helper, a shell's `command -v`; in the tests, the benches and their scripts), and
so does a LibreOffice started other than through scripts/soffice-run.

Usage: check_test.py
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).with_name("check.py")
TEST = "libs/demo/tests/demo_test.cpp"


def run(files):
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for rel, text in files.items():
            path = root / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
        return done.returncode, done.stdout


class ToolGuards(unittest.TestCase):
    PASSING = {
        "asserted": 'TEST(A, B) {\n    ASSERT_TRUE(have_tool("qpdf"));\n    EXPECT_EQ(1, 1);\n}\n',
        "skipped": 'TEST(A, B) {\n    if (!have_tool("qpdf") || !have_tool("mutool"))\n        GTEST_SKIP() << "x";\n}\n',
        "a helper answering": 'bool tools() {\n    for (auto t : {"a"})\n        if (!has_tool(t)) return false;\n'
                              '    return true;\n}\n',
        "a char literal beside it": "int f(char c) {\n    if ((c == '(' || c == ')') && x) return 1;\n"
                                    '    if (!have_tool("qpdf")) GTEST_SKIP();\n    return 0;\n}\n',
        "a shell's answer asserted": 'TEST(A, B) {\n    ASSERT_TRUE(sh("command -v certtool")) << "missing";\n'
                                     '    ASSERT_EQ(std::system("command -v identify >/dev/null"), 0);\n}\n',
        "a kept answer asserted": 'TEST(A, B) {\n    const bool qpdf = have_tool("qpdf");\n    ASSERT_TRUE(qpdf);\n'
                                  '    if (x) EXPECT_EQ(1, 1);\n}\n',
        "a missing tool failed by hand": 'TEST(A, B) {\n    if (!have_tool("qpdf")) {\n        ADD_FAILURE() << "qpdf";\n'
                                         '        return;\n    }\n}\n',
        "both tools asserted in one": 'TEST(A, B) {\n    ASSERT_TRUE(have_tool("qpdf") && have_tool("mutool"));\n}\n',
    }
    FAILING = {
        "checks only with the tool": 'TEST(A, B) {\n    if (have_tool("pdftotext")) {\n        EXPECT_EQ(1, 1);\n    }\n}\n',
        "a case flag beside it": 'TEST(A, B) {\n    if (c.agrees && have_tool("qpdf")) { EXPECT_EQ(1, 1); }\n}\n',
        "returns quietly": 'TEST(A, B) {\n    if (!have_tool("qpdf")) return;\n    EXPECT_EQ(1, 1);\n}\n',
        "through the test's own wrapper": 'bool have(const char* t) { return zantorel::testing::have_tool(t); }\n'
                                          'TEST(A, B) {\n    if (have("mutool") && p != 2) { EXPECT_EQ(1, 1); }\n}\n',
        "a shell's command -v through sh": 'TEST(A, B) {\n    if (sh("command -v certtool")) {\n'
                                           '        ASSERT_TRUE(sh("certtool --to-p12"));\n    }\n}\n',
        "a shell's command -v through std::system": 'TEST(A, B) {\n    if (std::system("command -v identify >/dev/null") == 0)'
                                                    ' {\n        EXPECT_EQ(1, 1);\n    }\n}\n',
        "std::system's status read as missing": 'TEST(A, B) {\n    if (std::system("which qpdf") != 0) return;\n'
                                                '    EXPECT_EQ(1, 1);\n}\n',
        "a guard kept in a variable": 'TEST(A, B) {\n    const bool qpdf = std::system("command -v qpdf >/dev/null") == 0;\n'
                                      '    EXPECT_EQ(1, 1);\n    if (qpdf) EXPECT_EQ(check(), 0);\n}\n',
        "a ternary": 'TEST(A, B) {\n    const auto text = have_tool("pdftotext") ? run("pdftotext a.pdf -") : "";\n'
                     '    EXPECT_EQ(text.find("x"), std::string::npos);\n}\n',
        "|| inside an assertion": 'TEST(A, B) {\n    EXPECT_TRUE(!have_tool("qpdf") || qpdf_check(out));\n}\n',
        "|| of a kept answer inside an assertion": 'TEST(A, B) {\n    const bool q = have_tool("qpdf");\n'
                                                   '    EXPECT_TRUE(!q || qpdf_check(out));\n}\n',
        "a helper that answers true without its tool": 'bool qpdf_agrees(const char* p) {\n'
                                                       '    if (!have_tool("qpdf")) return true;\n'
                                                       '    return run(p);\n}\n',
        "a while": 'TEST(A, B) {\n    while (have_tool("mutool") && more()) {\n        EXPECT_EQ(1, 1);\n    }\n}\n',
    }
    # The guard forms in a shell script of the benches or the tests.
    SCRIPTS_FAILING = {
        "an if with no report": 'if command -v pdftotext >/dev/null; then\n  ptt=$(best pdftotext a.pdf)\nfi\n',
        "an if whose else says nothing": 'if command -v pdftotext >/dev/null; then\n  x=1\nelse\n  printf "\\n"\nfi\n',
        "a check only with its tool": 'check() {\n  if command -v qpdf >/dev/null && ! qpdf --check "$1"; then\n'
                                      '    not_measured "qpdf --check failed"\n  fi\n}\n',
        "ends well without the tool": 'command -v valgrind >/dev/null || exit 0\n',
        "returns without the tool": 'command -v valgrind >/dev/null || return 0\n',
    }
    SCRIPTS_PASSING = {
        "fails without the tool": 'command -v qpdf >/dev/null || { echo "qpdf missing: not measured"; exit 1; }\n',
        "an else that reports it": 'if command -v cupsfilter >/dev/null; then\n  x=1\nelse\n'
                                   '  not_measured "cupsfilter missing"\nfi\n',
        "a lookup that goes on to the report": 'for t in a b; do\n  command -v "$t" >/dev/null && continue\n'
                                               '  not_measured "$t missing"\ndone\n',
    }

    def test_cases(self):
        for name, text in self.PASSING.items():
            with self.subTest(name):
                code, out = run({TEST: text})
                self.assertEqual(code, 0, out)
        for name, text in self.FAILING.items():
            with self.subTest(name):
                code, out = run({TEST: text})
                self.assertEqual(code, 1, out)
                self.assertIn("demo_test.cpp:", out)

    def test_scripts(self):
        for cases, status in ((self.SCRIPTS_FAILING, 1), (self.SCRIPTS_PASSING, 0)):
            for name, text in cases.items():
                with self.subTest(name):
                    code, out = run({"bench/demo.sh": text})
                    self.assertEqual(code, status, out)

    def test_the_benches_are_read(self):
        code, out = run({"bench/bench_demo.cpp": self.FAILING["a shell's command -v through sh"]})
        self.assertEqual(code, 1, out)
        self.assertIn("bench/bench_demo.cpp:2:", out)

    def test_a_helper_of_a_shared_header(self):
        # The helper stands in a header the test includes: its `return` without the tool is a guard.
        code, out = run({"libs/demo/tests/tools.hpp": 'inline bool have_openssl() { return sh("command -v openssl"); }\n',
                         TEST: 'void SetUpTestSuite() {\n    if (!have_openssl()) return;\n    make();\n}\n'})
        self.assertEqual(code, 1, out)
        self.assertIn("demo_test.cpp:2:", out)
        code, out = run({"libs/demo/tests/tools.hpp": 'inline bool have_openssl() { return sh("command -v openssl"); }\n',
                         TEST: 'void SetUpTestSuite() {\n    ASSERT_TRUE(have_openssl());\n    make();\n}\n'})
        self.assertEqual(code, 0, out)

    def test_the_same_code_outside_the_tests_is_not_read(self):
        code, out = run({"libs/demo/src/demo.cpp": self.FAILING["checks only with the tool"]})
        self.assertEqual(code, 0, out)


class LibreOfficeStarts(unittest.TestCase):
    def test_cases(self):
        cases = {
            "a shell line in a C++ test": (TEST, 'auto r = run_command("cd d && soffice --headless --convert-to pdf a.docx");\n', 1),
            "an argument list in Python": ("tools/demo/check.py", 'subprocess.run(["soffice", "--headless", x])\n', 1),
            "a fixture script": ("libs/demo/tests/make.sh", 'libreoffice --convert-to pdf a.odt\n', 1),
            "through soffice-run": ("tools/demo/check.py",
                                    'subprocess.run([ROOT + "/scripts/soffice-run", p, "--", "--convert-to", "pdf"])\n', 0),
            "a list of tools to look for": ("tools/demo/check.py", 'for t in ["soffice", "unzip"]:\n    which(t)\n', 0),
            "named in a comment or docstring": ("tools/demo/check.py",
                                                '"""It runs soffice --convert-to fods once."""\n# soffice --headless\n', 0),
        }
        for name, (rel, text, status) in cases.items():
            with self.subTest(name):
                code, out = run({rel: text})
                self.assertEqual(code, status, out)


if __name__ == "__main__":
    unittest.main()
