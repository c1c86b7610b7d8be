#!/usr/bin/env python3
"""The tree `make run` builds has no test hooks.

    release_tree_check.py SOURCE_DIR CMAKE

Configures a tree with the options the Makefile gives `make run`'s build (read from make
itself), and once more with the benches switched on as well, and reads each tree's
compile commands: no source is compiled with a test hook (ZT_TEST_HOOKS, ZT_TEST_BUILD),
the update service gets the build's own address and key, and neither tests nor benches are
in `make run`'s tree. Nothing is compiled.
"""
import json
import pathlib
import re
import subprocess
import sys
import tempfile

HOOK_DEFINES = re.compile(r"-D(ZT_TEST_HOOKS|ZT_TEST_BUILD)\b")
SERVICE_SOURCE = "apps/zantorel/src/update/service.cpp"


def release_options(root):
    """The options `make run` configures its tree with, as make expands them."""
    out = subprocess.run(["make", "-s", "--no-print-directory", "-C", str(root),
                          "--eval", "zt-print-release-options: ; @echo $(RELEASE_OPTIONS)",
                          "zt-print-release-options"], check=True, capture_output=True, text=True).stdout
    return out.split()


def compile_commands(cmake, root, tree, options):
    subprocess.run([cmake, "-S", str(root), "-B", str(tree), "-G", "Ninja", *options],
                   check=True, capture_output=True, text=True)
    return json.loads((tree / "compile_commands.json").read_text())


def problems_of(commands, root, label):
    problems = []
    service = None
    for entry in commands:
        path = pathlib.Path(entry["file"]).resolve()
        # Sources the build writes itself (fonts, the logo) are named as they are.
        source = path.relative_to(root).as_posix() if path.is_relative_to(root) else path.as_posix()
        if HOOK_DEFINES.search(entry["command"]):
            problems.append(f"{label}: {source} is compiled with a test hook")
        if source.startswith(("bench/", "fuzz/")) or "/tests/" in source:
            problems.append(f"{label}: {source} is built, though the tree builds no tests or benches")
        if source == SERVICE_SOURCE:
            service = entry["command"]
    if service is None:
        problems.append(f"{label}: {SERVICE_SOURCE} is not compiled")
    elif not re.search(r"-DZT_UPDATE_SERVICE=\S+", service) or not re.search(r"-DZT_UPDATE_KEY=\S+", service):
        problems.append(f"{label}: {SERVICE_SOURCE} is not given the build's update address and key")
    return problems


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    cmake = sys.argv[2]
    options = release_options(root)
    if "-DZT_TEST_HOOKS=OFF" not in options:
        print(f"make run's build does not turn the test hooks off: {' '.join(options)}")
        return 1
    problems = []
    with tempfile.TemporaryDirectory(prefix="zt-release-tree-") as tree:
        tree = pathlib.Path(tree)
        problems += problems_of(compile_commands(cmake, root, tree / "run", options), root, "make run's tree")
        # The benches on beside make run's options: still no hook (only -DZT_TEST_HOOKS=ON brings one).
        with_benches = compile_commands(cmake, root, tree / "benches", options + ["-DZT_BENCH=ON"])
        problems += [p for p in problems_of(with_benches, root, "with the benches")
                     if "though the tree builds no tests or benches" not in p]
    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"make run's tree ({' '.join(options)}) has no test hooks")
    return 0


if __name__ == "__main__":
    sys.exit(main())
