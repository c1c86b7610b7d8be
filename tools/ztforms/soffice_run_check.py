#!/usr/bin/python3
"""scripts/soffice-run, the one way the checks start LibreOffice, with a stand-in soffice
in front of the real one that fails its first starts:

- a first start on a new profile that fails once is tried again, and the conversion then
  made by the real LibreOffice reads back with pdftotext; what the failed start said and
  its exit code are printed;
- a first start that fails twice ends the run with exit code 1 and both outputs;
- a conversion that makes no file fails with LibreOffice's own words and exit code;
- a LibreOffice that outlasts ZT_SOFFICE_TIMEOUT is stopped and named so.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from checks import SOFFICE_RUN, check, libreoffice, run, summary

STAND_IN = """#!/bin/bash
# Fails the first FAILS starts with exit code 81, then is the real LibreOffice.
count=$(cat "$0.count" 2>/dev/null || echo 0)
echo $((count + 1)) > "$0.count"
if [[ $count -lt ${FAILS:-0} ]]; then echo "stand-in start $count failed"; exit 81; fi
[[ -n "${SLEEP:-}" ]] && sleep "$SLEEP"
exec %s "$@"
"""

WRITER = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:body><office:text><text:p>Converted after a second first start</text:p></office:text></office:body>
</office:document>
"""


def with_stand_in(folder, fails, sleep=None):
    """The environment whose soffice is the stand-in failing its first FAILS starts."""
    real = shutil.which("soffice")
    check(real is not None, "soffice is missing (libreoffice-writer-nogui)")
    bin_dir = os.path.join(folder, "bin")
    os.makedirs(bin_dir, exist_ok=True)
    stand_in = os.path.join(bin_dir, "soffice")
    with open(stand_in, "w") as f:
        f.write(STAND_IN % real)
    os.chmod(stand_in, 0o755)
    if os.path.exists(stand_in + ".count"):
        os.remove(stand_in + ".count")
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"], FAILS=str(fails))
    if sleep:
        env["SLEEP"] = str(sleep)
    return env


def stand_in_run(folder, fails, profile, args, expect, sleep=None, limit=None):
    env = with_stand_in(folder, fails, sleep)
    if limit:
        env["ZT_SOFFICE_TIMEOUT"] = str(limit)
    expected = [word for path in expect for word in ("--expect", path)]
    return subprocess.run([SOFFICE_RUN, profile, *expected, "--", *args], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=900)


def main():
    folder = tempfile.mkdtemp(prefix="zt_soffice_run_")
    try:
        source = os.path.join(folder, "letter.fodt")
        with open(source, "w") as f:
            f.write(WRITER)
        pdf = os.path.join(folder, "letter.pdf")

        once = stand_in_run(folder, 1, os.path.join(folder, "once"), ["--convert-to", "pdf", "--outdir", folder, source],
                            [pdf])
        check(once.returncode == 0, "a first start failing once: exit code %d\n%s" % (once.returncode, once.stdout))
        check("first start on the new profile" in once.stdout and "exit code 81" in once.stdout and
              "stand-in start 0 failed" in once.stdout and "starting once more" in once.stdout,
              "the failed first start is reported with its output and exit code:\n" + once.stdout)
        text = run(["pdftotext", pdf, "-"])
        check(b"Converted after a second first start" in text.stdout, "pdftotext of the conversion: %r" % text.stdout)

        twice = stand_in_run(folder, 2, os.path.join(folder, "twice"), ["--convert-to", "pdf", "--outdir", folder, source],
                             [pdf])
        check(twice.returncode == 1, "a first start failing twice: exit code %d" % twice.returncode)
        check("stand-in start 0 failed" in twice.stdout and "stand-in start 1 failed" in twice.stdout,
              "both failed starts are reported:\n" + twice.stdout)

        nothing = os.path.join(folder, "none.pdf")
        missing = libreoffice(os.path.join(folder, "once"),
                              ["--convert-to", "pdf", "--outdir", folder, os.path.join(folder, "none.fodt")],
                              expect=[nothing])
        check(missing.returncode == 1 and "made no " + nothing in missing.stdout and
              "source file could not be loaded" in missing.stdout and "exit code 0" in missing.stdout,
              "a conversion that makes nothing is reported with LibreOffice's words:\n" + missing.stdout)

        slow = stand_in_run(folder, 0, os.path.join(folder, "once"), ["--convert-to", "pdf", "--outdir", folder, source],
                            [pdf], sleep=30, limit=2)
        check(slow.returncode == 1 and "exit code 124, stopped after 2 s" in slow.stdout,
              "a LibreOffice past its time is stopped and reported:\n" + slow.stdout)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return summary("soffice-run")


if __name__ == "__main__":
    sys.exit(main())
