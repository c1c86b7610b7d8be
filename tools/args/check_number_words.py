#!/usr/bin/env python3
"""Every developer tool refuses a number word it can't take with its usage text and exit 2.

Each row below is one command line of one tool with # at the place of a number (a
page, a count, an object number, a scale, ...). The line is run with # as "-1", as
"abc" and as a number of 30 digits, on a real three-page PDF and with outputs in a
scratch folder, so that a tool which opens the file before it reads its numbers, or
which takes the number and fails later, is caught: each run must exit 2 and print
"usage: TOOL" on standard error, and must write no output.

Tools that take no number words (ztinspect, ztpdfa, ztoptimize, ztxfdf, ztstrings,
ztgallery) have no rows.

Usage: check_number_words.py PDF NAME=PATH...
"""
import os
import subprocess
import sys
import tempfile

BAD = ("-1", "abc", "123456789012345678901234567890")

# (tool, words); # is the number word, IN the PDF, OUT a file and DIR a folder in the
# scratch folder.
ROWS = [
    ("ztpdf", "content IN #"),
    ("ztpdf", "fonts IN #"),
    ("ztpdf", "show IN #"),
    ("ztrender", "IN # 1 OUT"),
    ("ztrender", "IN 1 # OUT"),
    ("ztrender", "IN 1 1 OUT --tile #,0,5,5"),
    ("zttext", "IN #"),
    ("zttext", "IN 1-#"),
    ("zta11y", "check IN --pages #"),
    ("zta11y", "check IN --rules #"),
    ("zta11y", "decorative IN # OUT"),
    ("zta11y", "move IN 1 # before OUT"),
    ("ztadd", "text IN # 0,0,100,100 words OUT"),
    ("ztadd", "image IN 1 0,0,100,100 # OUT"),
    ("ztadd", "text IN 1 0,0,100,100 words OUT --align #"),
    ("ztadd", "image IN 1 0,0,100,100 3 OUT --turns #"),
    ("ztadd", "edit IN 1 # OUT"),
    ("ztadd", "delete IN # 1 OUT"),
    ("ztannot", "appearance IN # 0"),
    ("ztannot", "appearance IN 1 #"),
    ("ztcreate", "blank OUT # 792"),
    ("ztcreate", "blank OUT 612 792 #"),
    ("ztcreate", "images OUT IN --dpi #"),
    ("ztedit", "runs IN #"),
    ("ztedit", "replace IN 1 # words OUT"),
    ("ztedit", "paragraphs IN #"),
    ("ztedit", "hide IN 1 # OUT"),
    ("ztedit", "hit IN # 1 1"),
    ("ztedit", "image IN 1 # delete OUT"),
    ("ztedit", "rewrite IN 1 1 words OUT --range 0:#"),
    ("ztedit", "check IN 1 words --against IN #"),
    ("ztexport", "images IN --pages # DIR"),
    ("ztexport", "images IN --min # DIR"),
    ("ztexport", "image IN # OUT"),
    ("ztformcalc", "-e 1 --loops #"),
    ("ztformcalc", "-e 1 --page #"),
    ("ztforms", "add IN OUT # text 0 0 100 100"),
    ("ztforms", "copy IN OUT name #"),
    ("ztforms", "detect IN --ruling #"),
    ("ztforms", "detect IN OUT #"),
    ("ztjs", "run -e 1 --loops #"),
    ("ztjs", "run -e 1 --memory #"),
    ("ztjs", "run -e 1 --page #"),
    ("ztjs", "xfa -e 1 --depth #"),
    ("ztmeasure", "add IN # distance 0 0 1 1 --factor 1 --unit in OUT"),
    ("ztmeasure", "add IN 1 distance 0 0 1 1 --factor 1 --unit in --precision # OUT"),
    ("ztmeasure", "viewport IN # 0 0 1 1 name --factor 1 --unit in OUT"),
    ("ztmeasure", "snap IN #"),
    ("ztocr", "recognize IN OUT --pages #"),
    ("ztocr", "recognize IN OUT --dpi #"),
    ("ztorganize", "extract IN # OUT"),
    ("ztorganize", "delete IN 1-# OUT"),
    ("ztorganize", "move IN 1 # OUT"),
    ("ztorganize", "split IN --every # DIR"),
    ("ztorganize", "split IN --at # DIR"),
    ("ztorganize", "combine OUT IN:#"),
    ("ztorganize", "labels IN #-2 D OUT"),
    ("ztorganize", "labels IN 1-2 D OUT --start #"),
    ("ztorganize", "boxes IN # crop remove OUT"),
    ("ztorganize", "view IN OUT --page #"),
    ("ztorganize", "bookmarks IN --depth #"),
    ("ztprint", "send IN --copies #"),
    ("ztprint", "ready IN OUT --layout multiple:#"),
    ("ztredact", "count IN # 0,0,100,100"),
    ("ztredact", "rewrite IN 1-# 0,0,100,100 OUT"),
    ("ztredact", "mark IN # 0,0,100,100 OUT"),
    ("ztredact", "mark IN 1 0,0,100,100 --align # OUT"),
    ("ztredact", "apply IN OUT --pages #"),
    ("ztsign", "sign IN OUT --id none --page #"),
    ("ztsign", "sign IN OUT --id none --certify #"),
    ("ztxfa", "xml IN --nodes #"),
]


def words_of(template, number, pdf, scratch):
    named = {"IN": pdf, "OUT": os.path.join(scratch, "out.pdf"), "DIR": os.path.join(scratch, "dir")}
    words = []
    for word in template.replace("#", number).split():
        head, colon, rest = word.partition(":")
        words.append(named[head] + colon + rest if head in named else word)
    return words


def main():
    pdf = sys.argv[1]
    tools = dict(arg.split("=", 1) for arg in sys.argv[2:])
    failures = []
    for tool, template in ROWS:
        if tool not in tools:
            failures.append("%s: not given to the check" % tool)
            continue
        for number in BAD:
            with tempfile.TemporaryDirectory() as scratch:
                words = words_of(template, number, pdf, scratch)
                run = subprocess.run([tools[tool], *words], capture_output=True, text=True, errors="replace",
                                     stdin=subprocess.DEVNULL, timeout=120)
                line = "%s %s" % (tool, " ".join(words).replace(pdf, "IN").replace(scratch, "SCRATCH"))
                if run.returncode != 2:
                    failures.append("%s: exit %d, not 2 (%s)" % (line, run.returncode, run.stderr.strip()[-200:]))
                elif "usage: " + tool not in run.stderr:
                    failures.append("%s: no usage text (%s)" % (line, run.stderr.strip()[-200:]))
                left = sorted(os.listdir(scratch))
                if left:
                    failures.append("%s: wrote %s" % (line, ", ".join(left)))
    for failure in failures:
        print("FAILED", failure)
    print("%d command lines, %d failures" % (len(ROWS) * len(BAD), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
