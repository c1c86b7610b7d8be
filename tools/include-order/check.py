#!/usr/bin/env python3
"""Checks that the rooms of libs/gui/app include and call each other only downwards.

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

Every room includes app.hpp, so app.hpp holds the App record and the records it is made
of, never the functions of a room above the lowest: a header of such a room that app.hpp
reaches (itself or through the room headers it includes) and that declares a function at
namespace scope fails the check, since through app.hpp the lowest room would reach that
function without an include that climbs. Headers not split yet are listed in
known-functions.txt beside this script, which only shrinks: a listed header that no longer
declares a function, or that app.hpp no longer reaches, fails too.

Usage: check.py SOURCE_DIR [KNOWN_FUNCTIONS]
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


def code_of(text: str) -> str:
    """The text without comments, string and character literals, and preprocessor lines."""
    text = re.sub(r"//[^\n]*|/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"' + r"|'(?:\\.|[^'\\\n])*'", '""', text)
    return "\n".join(line for line in text.splitlines() if not line.lstrip().startswith("#"))


FUNCTION = re.compile(r"[\w:~>\]]\s*\(.*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:->[^;{]*)?(?:=\s*delete\s*)?$", re.S)
NOT_A_FUNCTION = re.compile(r"^\s*(?:using|typedef|namespace|struct|class|union|enum|friend|static_assert|extern\s+\"C\")\b")


def declares_functions(text: str) -> list[str]:
    """The functions declared or defined at namespace scope (not members of a record), by
    the text that names them."""
    code = code_of(text)
    found: list[str] = []
    scopes: list[bool] = []  # for each open brace: whether it opens a namespace
    statement = ""
    for ch in code:
        at_namespace = all(scopes)
        if ch == "{":
            if at_namespace:
                head = statement.strip()
                if FUNCTION.search(head) and not NOT_A_FUNCTION.match(head) and "=" not in head.split("(")[0]:
                    found.append(" ".join(head.split())[-80:])
            scopes.append(bool(re.match(r"^\s*(?:inline\s+)?namespace\b", statement)) if at_namespace else False)
            statement = ""
        elif ch == "}":
            if scopes:
                scopes.pop()
            statement = ""
        elif ch == ";":
            if at_namespace:
                head = statement.strip()
                if FUNCTION.search(head) and not NOT_A_FUNCTION.match(head) and "=" not in head.split("(")[0]:
                    found.append(" ".join(head.split())[-80:])
            statement = ""
        elif at_namespace:
            statement += ch
    return found


def headers_reached(source: pathlib.Path, start: pathlib.PurePosixPath) -> set[pathlib.PurePosixPath]:
    """The room headers (as include paths below zantorel/gui/app/) that `start` includes,
    directly or through other room headers."""
    reached: set[pathlib.PurePosixPath] = set()
    todo = [start]
    while todo:
        path = source / HEADERS / todo.pop()
        if not path.is_file():
            continue
        for target in INCLUDE.findall(path.read_text()):
            included = pathlib.PurePosixPath(target)
            if len(included.parts) > 1 and included not in reached:
                reached.add(included)
                todo.append(included)
    return reached


def app_hpp_functions(source: pathlib.Path, levels: dict[str, int], known: set[str]) -> list[str]:
    """The failures of the rule that app.hpp reaches no function of a room above the lowest."""
    lowest = max(levels.values())
    failures: list[str] = []
    offending: set[str] = set()
    for included in sorted(headers_reached(source, pathlib.PurePosixPath("app.hpp"))):
        room = included.parts[0]
        if levels.get(room, lowest) == lowest:
            continue
        path = source / HEADERS / included
        functions = declares_functions(path.read_text()) if path.is_file() else []
        if not functions:
            continue
        offending.add(included.as_posix())
        if included.as_posix() not in known:
            failures.append(f"app.hpp reaches {included}, a header of {room}/ that declares functions "
                            f"(first: {functions[0]}): every room reaches them through app.hpp; keep the "
                            f"records app.hpp needs in a header of their own")
    for stale in sorted(known - offending):
        failures.append(f"{stale} no longer declares functions that app.hpp reaches: take it off known-functions.txt")
    return failures


MEMBER_HEAD = re.compile(r"(?:^|[\s*&>:])(~?[A-Za-z_]\w*)\s*\($")
APP_CLASS = re.compile(r"\bclass\s+App\b[^;{]*\{")


def member_functions(app_hpp_text: str) -> set[str]:
    """The names of the member functions the App record declares (not its nested records')."""
    code = code_of(app_hpp_text)
    start = APP_CLASS.search(code)
    if not start:
        return set()
    names: set[str] = set()
    depth, angle, statement = 1, 0, ""
    for ch in code[start.end():]:
        if ch == "{":
            depth += 1
        elif ch == "}":
            depth -= 1
            if depth == 0:
                break
            if depth == 1:
                statement = ""
        elif depth == 1:
            if ch == "<":
                angle += 1
            elif ch == ">":
                angle = max(angle - 1, 0)
            elif (ch == ";" or (ch == ":" and statement.strip() in ("public", "protected", "private"))) and not angle:
                statement = ""
                continue
            elif ch == "(" and not angle:
                head = statement + ch
                named = MEMBER_HEAD.search(head)
                if named and "=" not in statement and not named.group(1).startswith("operator"):
                    names.add(named.group(1))
                statement = "\0"  # the rest of the statement names nothing more
                continue
            if statement != "\0":
                statement += ch
    names.discard("App")
    names.discard("~App")
    return names


MEMBER_DEFINITION = re.compile(r"(?<![\w:&])(?:\w+::)*App::(~?\w+)\s*\(")
APP_NAMES = re.compile(r"\bApp\s*(?:const\s*)?[&*]+\s*(?:const\s*)?(\w+)")


def member_bodies(code: str) -> list[tuple[int, int]]:
    """Where the bodies of the App's member functions defined in `code` begin and end."""
    bodies: list[tuple[int, int]] = []
    for found in MEMBER_DEFINITION.finditer(code):
        depth, i = 0, found.end() - 1
        while i < len(code) and (depth or code[i] not in "{;"):
            depth += {"(": 1, ")": -1}.get(code[i], 0)
            i += 1
        if i >= len(code) or code[i] == ";":
            continue
        begin, depth = i, 0
        while i < len(code):
            depth += {"{": 1, "}": -1}.get(code[i], 0)
            if depth == 0:
                break
            i += 1
        bodies.append((begin, i))
    return bodies


def member_calls(code: str, names: set[str], receivers: set[str]) -> list[str]:
    """The App members `code` calls: through `receivers`, the names declared an App where
    it can see them, and bare inside the bodies of members it defines."""
    called: list[str] = []
    receivers = receivers | set(APP_NAMES.findall(code)) | {"this"}
    for found in re.finditer(r"\b(\w+)\s*(?:\.|->)\s*(\w+)\s*\(", code):
        if found.group(1) in receivers and found.group(2) in names:
            called.append(found.group(2))
    for begin, end in member_bodies(code):
        for found in re.finditer(r"(?<![\w.:>~])(\w+)\s*\(", code[begin:end]):
            if found.group(1) in names:
                called.append(found.group(1))
    return called


def climbing_calls(source: pathlib.Path, levels: dict[str, int]) -> tuple[int, list[str]]:
    """The calls of the App's members from the rooms, counted, and those that climb to a
    room above the caller."""
    names = member_functions((source / HEADERS / "app.hpp").read_text())
    files: list[tuple[pathlib.PurePosixPath, str | None, str, list[str]]] = []
    for base in (APP / "src", HEADERS):
        for path in sorted((source / base).rglob("*")):
            if path.suffix in (".cpp", ".hpp") and path.is_file():
                rel = pathlib.PurePosixPath(path.relative_to(source).as_posix())
                text = path.read_text()
                files.append((rel, room_of(rel, pathlib.PurePosixPath(base.as_posix())), code_of(text),
                              INCLUDE.findall(text)))
    # An App held by a record of a header (`App* app_;`) is called through in the files
    # that include it.
    header_receivers = {rel.relative_to(HEADERS).as_posix(): set(APP_NAMES.findall(code))
                        for rel, _, code, _ in files if rel.is_relative_to(HEADERS)}
    defined: dict[str, tuple[str, pathlib.PurePosixPath]] = {}
    for rel, room, code, _ in files:
        for found in MEMBER_DEFINITION.finditer(code):
            if room is not None and found.group(1) in names:
                defined.setdefault(found.group(1), (room, rel))
    count, failures = 0, []
    for rel, room, code, includes in files:
        if room not in levels:
            continue
        receivers = set().union(*(header_receivers.get(target, set()) for target in includes))
        for name in member_calls(code, names, receivers):
            count += 1
            if name not in defined:
                continue  # defined in app.cpp or app.hpp, of no room
            callee_room, callee = defined[name]
            if levels.get(callee_room, 0) < levels[room]:
                failures.append(f"{rel} ({room}/) calls App::{name}, which {callee} defines in {callee_room}/, "
                                f"a room above it")
    return count, sorted(set(failures))


def known_functions(path: pathlib.Path) -> set[str]:
    if not path.is_file():
        return set()
    return {line.strip() for line in path.read_text().splitlines() if line.strip() and not line.startswith("#")}


def main() -> int:
    source = pathlib.Path(sys.argv[1]).resolve()
    levels = room_levels(source / HEADERS / "app.hpp")
    if not levels:
        print(f"FAILED: {HEADERS / 'app.hpp'} names no rooms at its top")
        return 1
    known = known_functions(pathlib.Path(sys.argv[2]) if len(sys.argv) > 2
                            else pathlib.Path(__file__).with_name("known-functions.txt"))
    failures: list[str] = app_hpp_functions(source, levels, known)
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
    calls, climbing = climbing_calls(source, levels)
    failures += climbing
    for failure in failures:
        print("FAILED: " + failure)
    print(f"{edges} includes and {calls} calls of the App's members between the rooms of {len(levels)} checked, "
          f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
