#!/usr/bin/env python3
"""Keeps README.md true to the tree it describes.

    check.py SOURCE_DIR

Fails when the README names a folder or file of the tree (a path in backticks under one of
the tree's top folders) that does not exist, when a library folder (libs/*, libs/gui/*,
tavrin/*, third_party/*, apps/*) has no row of its own in the layout table, or when a folder
of tools/ is named nowhere. A path with <...> in it is a pattern, not a path. The interval
the README gives for recovery snapshots is the one the program takes (kAutosaveSeconds). The
configure line the README gives for `make run`'s build is the Makefile's, and it has the
test hooks off.
"""
import pathlib
import re
import sys

TOP_FOLDERS = ("libs", "tavrin", "tools", "third_party", "apps", "bench", "fuzz", "scripts", "cmake", "assets")


def named_paths(text):
    for span in re.findall(r"`([^`\n]+)`", text):
        for word in span.split():
            word = word.rstrip(",.;:")
            if "<" in word or "*" in word:
                continue
            if word.split("/")[0] in TOP_FOLDERS and "/" in word:
                yield word


def layout_rows(text):
    """The folders named in the first cell of the layout table's rows."""
    section = text.split("## Layout", 1)
    if len(section) < 2:
        return set()
    rows = set()
    for line in section[1].split("\n## ", 1)[0].splitlines():
        if not line.startswith("| `"):
            continue
        first_cell = line.split("|")[1]
        rows.update(p.rstrip("/") for p in re.findall(r"`([^`]+)`", first_cell))
    return rows


AUTOSAVE_HEADER = "libs/gui/app/include/zantorel/gui/app/documents/recovering_state.hpp"


def snapshot_interval_problems(root, text):
    """The README's "Snapshots ... every N seconds" against the program's own constant."""
    found = re.search(r"kAutosaveSeconds\s*=\s*([0-9]+)(?:\.0)?\s*;", (root / AUTOSAVE_HEADER).read_text())
    if not found:
        return [f"{AUTOSAVE_HEADER} no longer holds kAutosaveSeconds"]
    said = re.findall(r"Snapshots[^.]*?every ([0-9]+) seconds", " ".join(text.split()))
    if not said:
        return ["README.md no longer says how often recovery snapshots are taken (Snapshots ... every N seconds)"]
    return [f"README.md says snapshots are taken every {n} seconds; the program takes them every {found.group(1)}"
            for n in said if n != found.group(1)]


def release_build_problems(root, text):
    """The README's `cmake -S . -B build/release ...` against the Makefile's RELEASE_OPTIONS."""
    found = re.search(r"^RELEASE_OPTIONS\s*:=(.*)$", (root / "Makefile").read_text(), re.M)
    if not found:
        return ["the Makefile no longer gives make run's build its options (RELEASE_OPTIONS)"]
    options = found.group(1).split()
    problems = []
    if "-DZT_TEST_HOOKS=OFF" not in options:
        problems.append("make run's build does not turn the test hooks off (-DZT_TEST_HOOKS=OFF in the Makefile)")
    said = re.findall(r"cmake -S \. -B build/release -G Ninja ((?:-D\S+ ?)+)", text)
    if not said:
        problems.append("README.md no longer gives the configure line of make run's build (cmake -S . -B build/release)")
    problems += [f"README.md configures make run's build with {line.strip()}; the Makefile with {' '.join(options)}"
                 for line in said if line.split() != options]
    return problems


def library_folders(root):
    folders = []
    for parent in ("libs", "libs/gui", "tavrin", "third_party", "apps"):
        for d in sorted((root / parent).iterdir()):
            if d.is_dir() and (d / "CMakeLists.txt").exists():
                folders.append(d.relative_to(root).as_posix())
    return folders


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    text = (root / "README.md").read_text(encoding="utf-8")
    problems = []
    for path in sorted(set(named_paths(text))):
        if not (root / path).exists():
            problems.append(f"README.md names {path}, which does not exist")
    rows = layout_rows(text)
    for folder in library_folders(root):
        if folder not in rows:
            problems.append(f"{folder} has no row in README.md's layout table")
    for tool in sorted(p for p in (root / "tools").iterdir() if p.is_dir()):
        if tool.name == "__pycache__":
            continue
        name = tool.relative_to(root).as_posix()
        if name not in text and not re.search(r"\b%s\b" % re.escape(tool.name), text):
            problems.append(f"{name} is named nowhere in README.md")
    problems += snapshot_interval_problems(root, text)
    problems += release_build_problems(root, text)
    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"README.md: {len(rows)} layout rows, every named path exists")
    return 0


if __name__ == "__main__":
    sys.exit(main())
