#!/usr/bin/env python3
"""Checks that the rooms of libs/gui/app include each other only downwards.

The App's code lives in rooms, folders of src/ and include/zantorel/gui/app/ named by
what they are about. Their order is written at the top of app.hpp, one level a line from
the top down, rooms of one level side by side:

    //   frame/ control/
    //   hosts/
    ...

A file of a room may include its own room's headers, app.hpp, the rooms beside it and
the rooms below it; an #include line that climbs to a room above fails the check, as does
a source or header outside every room (only app.cpp and app.hpp stay at the top) and a
room folder the order does not name. The tests may include any room.

Usage: check.py SOURCE_DIR
"""
import pathlib
import re
import sys

APP = pathlib.Path("libs/gui/app")
HEADERS = APP / "include/zantorel/gui/app"
INCLUDE = re.compile(r'^\s*#\s*include\s+"zantorel/gui/app/([^"]+)"', re.MULTILINE)
ORDER_LINE = re.compile(r"^//\s+((?:[a-z_]+/\s*)+)$")


def room_levels(app_hpp: pathlib.Path) -> dict[str, int]:
    """The rooms of the order at the top of app.hpp, each with its level (0 the top)."""
    levels: dict[str, int] = {}
    for line in app_hpp.read_text().splitlines():
        if not line.startswith("//"):
            break
        found = ORDER_LINE.match(line.rstrip())
        if found:
            level = len(set(levels.values()))
            for room in found.group(1).split():
                levels[room.rstrip("/")] = level
    return levels


def room_of(rel: pathlib.PurePosixPath, base: pathlib.PurePosixPath) -> str | None:
    """The room a path under `base` lies in; none for a file at the top."""
    parts = rel.relative_to(base).parts
    return parts[0] if len(parts) > 1 else None


def main() -> int:
    source = pathlib.Path(sys.argv[1]).resolve()
    levels = room_levels(source / HEADERS / "app.hpp")
    if not levels:
        print(f"FAILED: {HEADERS / 'app.hpp'} names no rooms at its top")
        return 1
    failures: list[str] = []
    edges = 0
    for base, top_file in ((APP / "src", "app.cpp"), (HEADERS, "app.hpp")):
        for path in sorted((source / base).rglob("*")):
            if path.suffix not in (".cpp", ".hpp") or not path.is_file():
                continue
            rel = pathlib.PurePosixPath(path.relative_to(source).as_posix())
            room = room_of(rel, pathlib.PurePosixPath(base.as_posix()))
            if room is None:
                if rel.name != top_file:
                    failures.append(f"{rel} lies outside every room")
                continue
            if room not in levels:
                failures.append(f"{rel}: the room {room}/ is not in the order at the top of app.hpp")
                continue
            for target in INCLUDE.findall(path.read_text()):
                included = pathlib.PurePosixPath(target)
                if len(included.parts) == 1:
                    if included.name != "app.hpp":
                        failures.append(f"{rel} includes {target}, which lies outside every room")
                    continue
                edges += 1
                other = included.parts[0]
                if other not in levels:
                    failures.append(f"{rel} includes {target} of a room the order does not name")
                elif levels[other] < levels[room]:
                    failures.append(f"{rel} ({room}/) includes {target}, a room above it")
    for failure in failures:
        print("FAILED: " + failure)
    print(f"{edges} includes between the rooms of {len(levels)} checked, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
