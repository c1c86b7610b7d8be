#!/usr/bin/env python3
"""Tests of check.py on small trees written for each case: a test that asserts or skips on
a missing tool passes, one that checks only when the tool is there or returns quietly
without it fails, and so does a LibreOffice started other than through scripts/soffice-run.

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
    }
    FAILING = {
        "checks only with the tool": 'TEST(A, B) {\n    if (have_tool("pdftotext")) {\n        EXPECT_EQ(1, 1);\n    }\n}\n',
        "a case flag beside it": 'TEST(A, B) {\n    if (c.agrees && have_tool("qpdf")) { EXPECT_EQ(1, 1); }\n}\n',
        "returns quietly": 'TEST(A, B) {\n    if (!have_tool("qpdf")) return;\n    EXPECT_EQ(1, 1);\n}\n',
        "through the test's own wrapper": 'bool have(const char* t) { return zantorel::testing::have_tool(t); }\n'
                                          'TEST(A, B) {\n    if (have("mutool") && p != 2) { EXPECT_EQ(1, 1); }\n}\n',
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
