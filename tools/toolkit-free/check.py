#!/usr/bin/env python3
"""Proves that the interface is toolkit-free outside the toolkit layer and the views.

Headers: runs `g++ -M` (system headers included: the toolkit is one) over every public
header of libs/gui (with the include paths the build uses, read from
compile_commands.json) and fails when one reaches imgui.h or imgui_internal.h, directly
or through another header. Headers listed in known-leaks.txt beside this script still
include the toolkit on purpose: the check fails when a header outside the list leaks,
and when a listed header no longer does (so the list only shrinks).

Sources: follows the #include lines of every source and private header under
libs/gui/*/src through the tree's own headers. Only the toolkit layer (input, shell,
theme, widgets, testing) and the views may reach the toolkit; a view is a file named
`*view.cpp` or `*views.cpp` or one in a `views/` folder. Older views with other names are
listed in known-views.txt, which likewise only shrinks: a new file outside that list
that reaches the toolkit fails.

Usage: check.py SOURCE_DIR BUILD_DIR
"""
import json
import pathlib
import re
import shlex
import concurrent.futures
import subprocess
import sys

TOOLKIT = ("imgui.h", "imgui_internal.h")
TOOLKIT_LAYER = ("input", "shell", "theme", "widgets", "testing")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def is_view_file(rel: pathlib.PurePosixPath) -> bool:
    """A view by its name: `*view.cpp`, `*views.cpp` or a file of a `views/` folder."""
    return rel.stem.endswith(("view", "views")) or "views" in rel.parts[:-1]


def include_flags(build_dir: pathlib.Path) -> list[str]:
    flags: list[str] = []
    seen: set[str] = set()
    for entry in json.loads((build_dir / "compile_commands.json").read_text()):
        if "/libs/gui/" not in entry["file"]:
            continue
        args = entry.get("arguments") or shlex.split(entry["command"])
        i = 0
        while i < len(args):
            a = args[i]
            pair = None
            if a in ("-I", "-isystem") and i + 1 < len(args):
                pair = (a, args[i + 1])
                i += 1
            elif a.startswith("-I") or a.startswith("-D"):
                pair = (a,)
            if pair and " ".join(pair) not in seen:
                seen.add(" ".join(pair))
                flags.extend(pair)
            i += 1
    return flags


def leaks(header: pathlib.Path, flags: list[str], build_dir: pathlib.Path) -> bool:
    done = subprocess.run(["g++", "-std=c++23", "-M", "-x", "c++", *flags, str(header)],
                          cwd=build_dir, capture_output=True, text=True)
    if done.returncode != 0:
        sys.stderr.write(f"{header}: the preprocessor failed\n{done.stderr}")
        return True
    deps = done.stdout.replace("\\\n", " ").split()
    return any(pathlib.Path(d).name in TOOLKIT for d in deps)


class Includes:
    """Which files of the tree reach the toolkit's headers through their #include lines."""

    def __init__(self, source_dir: pathlib.Path):
        self.source_dir = source_dir
        self.public: dict[str, pathlib.Path] = {}
        for include_dir in source_dir.glob("**/include"):
            if "build" in include_dir.relative_to(source_dir).parts or not include_dir.is_dir():
                continue
            for header in include_dir.rglob("*.h*"):
                self.public.setdefault(header.relative_to(include_dir).as_posix(), header)
        self.reaching: dict[pathlib.Path, bool] = {}

    def resolve(self, including: pathlib.Path, name: str) -> pathlib.Path | None:
        beside = including.parent / name
        if beside.is_file():
            return beside
        for parent in including.parents:
            if parent.name == "src" and (parent / name).is_file():
                return parent / name
            if parent == self.source_dir:
                break
        return self.public.get(name)

    def reaches_toolkit(self, path: pathlib.Path) -> bool:
        if path in self.reaching:
            return self.reaching[path]
        self.reaching[path] = False  # a cycle of includes adds nothing
        found = False
        for _, name in INCLUDE.findall(path.read_text(errors="replace")):
            if pathlib.PurePosixPath(name).name in TOOLKIT or name.startswith("imgui_impl_"):
                found = True
                break
            target = self.resolve(path, name)
            if target and self.reaches_toolkit(target):
                found = True
                break
        self.reaching[path] = found
        return found


def check_sources(source_dir: pathlib.Path, known_file: pathlib.Path) -> int:
    """Sources and private headers outside the toolkit layer and the views that reach the
    toolkit, against the list of older views with other names."""
    known = {line.strip() for line in known_file.read_text().splitlines()
             if line.strip() and not line.startswith("#")}
    includes = Includes(source_dir)
    failures = 0
    found: set[str] = set()
    for area in sorted((source_dir / "libs/gui").iterdir()):
        if not (area / "src").is_dir() or area.name in TOOLKIT_LAYER:
            continue
        for path in sorted((area / "src").rglob("*")):
            if path.suffix not in (".cpp", ".hpp") or not path.is_file():
                continue
            rel = pathlib.PurePosixPath(path.relative_to(source_dir).as_posix())
            if is_view_file(rel) or not includes.reaches_toolkit(path):
                continue
            found.add(rel.as_posix())
            if rel.as_posix() not in known:
                print(f"FAILED: {rel} reaches the toolkit's headers but is no view (name it *_view.cpp or keep the "
                      "toolkit out of it)")
                failures += 1
    for rel in sorted(known - found):
        print(f"FAILED: {rel} no longer reaches the toolkit: take it off {known_file.name}")
        failures += 1
    print(f"{len(found)} sources outside the views and the toolkit layer reach the toolkit ({len(known)} listed)")
    return failures


def main() -> int:
    source_dir, build_dir = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2]).resolve()
    known_file = pathlib.Path(__file__).with_name("known-leaks.txt")
    known = {line.strip() for line in known_file.read_text().splitlines()
             if line.strip() and not line.startswith("#")}
    flags = include_flags(build_dir)
    failures = 0
    found: set[str] = set()
    headers = sorted((source_dir / "libs/gui").glob("*/include/**/*.hpp"))
    # The preprocessor runs are independent: a few at once keep the check short on a loaded machine.
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        leaked = list(pool.map(lambda header: leaks(header, flags, build_dir), headers))
    for header, leaking in zip(headers, leaked):
        rel = header.relative_to(source_dir).as_posix()
        if leaking:
            found.add(rel)
            if rel not in known:
                print(f"FAILED: {rel} reaches the toolkit's headers")
                failures += 1
    for rel in sorted(known - found):
        print(f"FAILED: {rel} is toolkit-free now: take it off {known_file.name}")
        failures += 1
    print(f"{len(found)} public headers still reach the toolkit ({len(known)} listed)")
    failures += check_sources(source_dir, known_file.with_name("known-views.txt"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
