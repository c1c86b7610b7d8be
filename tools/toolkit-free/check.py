#!/usr/bin/env python3
"""Proves with the preprocessor that the interface's public headers are toolkit-free.

Runs `g++ -M` (system headers included: the toolkit is one) over every public header of libs/gui (with the include paths the build
uses, read from compile_commands.json) and fails when one reaches imgui.h or
imgui_internal.h, directly or through another header. Headers listed in
known-leaks.txt beside this script still include the toolkit and are being moved
behind source files: the check fails when a header outside the list leaks, and when a
listed header no longer does (so the list only shrinks).

Usage: check.py SOURCE_DIR BUILD_DIR
"""
import json
import pathlib
import shlex
import subprocess
import sys

TOOLKIT = ("imgui.h", "imgui_internal.h")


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


def main() -> int:
    source_dir, build_dir = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2]).resolve()
    known_file = pathlib.Path(__file__).with_name("known-leaks.txt")
    known = {line.strip() for line in known_file.read_text().splitlines()
             if line.strip() and not line.startswith("#")}
    flags = include_flags(build_dir)
    failures = 0
    found: set[str] = set()
    for header in sorted((source_dir / "libs/gui").glob("*/include/**/*.hpp")):
        rel = header.relative_to(source_dir).as_posix()
        if leaks(header, flags, build_dir):
            found.add(rel)
            if rel not in known:
                print(f"FAILED: {rel} reaches the toolkit's headers")
                failures += 1
    for rel in sorted(known - found):
        print(f"FAILED: {rel} is toolkit-free now: take it off {known_file.name}")
        failures += 1
    print(f"{len(found)} public headers still reach the toolkit ({len(known)} listed)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
