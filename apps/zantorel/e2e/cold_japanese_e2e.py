#!/usr/bin/python3
"""The first switches of the interface language on a machine whose caches are cold, in the real
window under a private Xvfb.

    cold_japanese_e2e.py held PROGRAM HELD_FONT_FILES CPU_LIMIT_MS [SHOT]
    cold_japanese_e2e.py languages PROGRAM CPU_LIMIT_MS

PROGRAM starts with a HOME and XDG_CACHE_HOME of its own, a fontconfig configuration whose cache
folder is new (fontconfig builds its cache again) and the system's font files dropped from the
page cache.

held: HELD_FONT_FILES is preloaded: the opening of the Noto CJK files is held until the check lets
it go, as on a slow disk. "ui.set language ja" is sent over the control channel; while the files
are held the window must go on answering and drawing its frames in the old faces, with the kana
still missing, and no opening may come from the interface thread. Once they are let go the kana
are drawn (no character without a glyph, and tesseract reads the Japanese "All tools" in SHOT).
The frames from the switch until then, from the program's own frame statistics
(ZANTOREL_FRAME_STATS), are printed with their longest wall and CPU time; each frame's logic and
views are held to CPU_LIMIT_MS, and no frame lasts as long as the files were held.

languages: Japanese typed into the palette of the English window, then the interface switched
to German, Arabic and Japanese, each drawn in full (its "All tools", no character without a
glyph) before the next; Japanese typed into the palette again. Each language's catalogue is
read for the first time in that run and its letters baked for the first time. Every frame of the
run is held to CPU_LIMIT_MS of logic and views, and to the 50 ms a frame of a language switch
may take at most, whichever is less.
"""
import contextlib
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

from control_e2e import Client, FrameStats, check, quit_cleanly, run_checks, start
from frame_work_e2e import Frames, frames_between

HELD_NAME = "NotoSansCJK"
# The most a frame of the switches may spend in its logic and views.
SWITCH_FRAME_MS = 50
# Frames the window must draw after the switch while the Japanese face cannot be read.
FRAMES_WHILE_HELD = 20


def private_fontconfig(root):
    """A configuration of the system's fonts and rules whose cache is a new, empty folder."""
    path = os.path.join(root, "fonts.conf")
    with open(path, "w") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n<fontconfig>\n'
                "  <dir>/usr/share/fonts</dir>\n  <dir>/usr/local/share/fonts</dir>\n"
                f"  <cachedir>{root}/fontconfig-cache</cachedir>\n"
                '  <include ignore_missing="yes">/etc/fonts/conf.d</include>\n</fontconfig>\n')
    return path


def drop_font_files_from_page_cache():
    dropped = 0
    for path in glob.glob("/usr/share/fonts/**/*", recursive=True):
        if not os.path.isfile(path):
            continue
        fd = os.open(path, os.O_RDONLY)
        try:
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            dropped += 1
        finally:
            os.close(fd)
    return dropped


def preload(program, library):
    """LD_PRELOAD for the library; a sanitizer build's runtime must come first."""
    libraries = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    runtime = [line.split("=>")[1].split()[0] for line in libraries.splitlines() if "libasan.so" in line]
    return ":".join(runtime + [library])


def translation(language, english):
    """The catalogue's translation of an English text, as the catalogue file holds it."""
    catalogue = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                             f"../../../libs/gui/i18n/catalogs/{language}.tsv")
    with open(catalogue, encoding="utf-8") as f:
        for line in f:
            columns = line.rstrip("\n").split("\t")
            if len(columns) == 3 and columns[0] == "" and columns[1] == english:
                return columns[2]
    raise AssertionError(f"the {language} catalogue lacks {english!r}")


def holds(record):
    """The held openings so far: (thread, main thread, path)."""
    if not os.path.exists(record):
        return []
    with open(record) as f:
        return [(int(t), int(p), path) for t, p, path in (line.split(" ", 2) for line in f.read().splitlines())]


@contextlib.contextmanager
def cold_window(program, prefix, env_in=lambda root: {}):
    """PROGRAM started with a HOME, cache folder and fontconfig cache of its own in a new folder and
    the font files dropped from the page cache; ENV_IN(folder) is added to its environment. Yields
    the folder, the process, its control client and the path of its frame statistics; the program
    is ended and the folder removed after."""
    root = tempfile.mkdtemp(prefix=prefix)
    proc = None
    try:
        for sub in ("home", "cache"):
            os.makedirs(os.path.join(root, sub))
        stats = os.path.join(root, "frames.jsonl")
        env = {"HOME": os.path.join(root, "home"), "XDG_CACHE_HOME": os.path.join(root, "cache"),
               "FONTCONFIG_FILE": private_fontconfig(root), "ZANTOREL_FRAME_STATS": stats, **env_in(root)}
        print(f"cold: {drop_font_files_from_page_cache()} font files dropped from the page cache; "
              f"a new fontconfig cache in {root}", flush=True)
        proc, details, _ = start(program, root, extra_env=env)
        yield root, proc, Client(details["port"], details["token"], details["pid"]), stats
    finally:
        if proc is not None and proc.poll() is None:
            proc.kill()
            proc.wait()
        shutil.rmtree(root, ignore_errors=True)


def held_checks(program, held_files, cpu_limit, shot):
    def held_env(root):
        return {"ZANTOREL_E2E_HELD_NAME": HELD_NAME, "ZANTOREL_E2E_HELD_GATE": os.path.join(root, "let-go"),
                "LD_PRELOAD": preload(program, held_files)}

    with cold_window(program, "zt_cold_japanese_", held_env) as (root, proc, c, stats):
        gate = os.path.join(root, "let-go")
        c.wait_until(lambda s: s["window"]["width"] > 0, 60)
        frames = FrameStats(stats)
        switched = time.monotonic_ns()
        c.request("ui.set", {"key": "language", "value": "ja"})
        c.wait_until(lambda s: s["language_drawn"] == "ja")
        # Each state asked for is answered by the interface thread in a frame: while the files
        # are held it must go on answering, and drawing in the faces it has.
        end = time.monotonic() + 60
        while not holds(gate + ".held") or sum(1 for s in frames.swaps() if s > switched) < FRAMES_WHILE_HELD:
            check(time.monotonic() < end, f"the window drew {sum(1 for s in frames.swaps() if s > switched)} frames "
                                          f"in a minute after the switch; held openings {holds(gate + '.held')}")
            c.state()
            time.sleep(0.05)
        state = c.state()
        check(state["glyphs_missing"], "the kana were drawn although their face could not be read yet")
        held = holds(gate + ".held")
        on_interface = [path for thread, pid, path in held if thread == pid]
        check(not on_interface, f"the interface thread opened {on_interface}")
        drawn_while_held = sum(1 for s in frames.swaps() if s > switched)
        let_go = time.monotonic_ns()
        open(gate, "w").close()
        settled = c.wait_until(lambda s: s["glyphs_missing"] == [], 120)
        check(settled["language_drawn"] == "ja", f"the window is drawn in {settled['language_drawn']}")
        frames.drawn(frames=3)
        done = time.monotonic_ns()
        held_ms = (let_go - switched) / 1e6
        print(f"cold: {drawn_while_held} frames drawn in the old faces while the Japanese face was held "
              f"(held openings: {len(held)}, none on the interface thread), the kana drawn "
              f"{(done - let_go) / 1e9:.1f} s after it was let go", flush=True)
        Frames(stats, cpu_limit, None).measure("first switch to Japanese, cold", switched, done)
        longest = max(f["wall_ns"] for f in frames_between(stats, switched, done)) / 1e6
        check(longest < held_ms, f"a frame took {longest:.0f} ms, as long as the face was held ({held_ms:.0f} ms)")
        if shot:
            import base64
            picture = c.request("ui.screenshot")
            with open(shot, "wb") as f:
                f.write(base64.b64decode(picture["png_base64"]))
            read = subprocess.run(["tesseract", shot, "stdout", "-l", "jpn"], capture_output=True, text=True,
                                  check=True).stdout
            all_tools = translation("ja", "All tools")
            check(all_tools in read.replace(" ", ""), f"tesseract -l jpn does not read {all_tools} in {shot}: {read!r}")
            print(f"cold: tesseract -l jpn reads {all_tools} in the window's picture", flush=True)
        quit_cleanly(c, proc)


def settled_glyphs(c):
    """The first state after three in a row with no character drawn without a glyph."""
    quiet = 0
    end = time.monotonic() + 60
    while quiet < 3:
        state = c.state()
        check(time.monotonic() < end, f"characters without a glyph: {state['glyphs_missing']}")
        quiet = quiet + 1 if not state["glyphs_missing"] else 0
    return c.state()


def labels(c):
    return [w.get("label") for w in c.request("ui.inspect", {"limit": 3000})["widgets"] if w.get("label")]


def language_checks(program, cpu_limit):
    with cold_window(program, "zt_cold_languages_") as (_, proc, c, stats):
        c.wait_until(lambda s: s["window"]["width"] > 0 and s["language_drawn"] == "en", 60)
        settled_glyphs(c)
        began = time.monotonic_ns()
        typed = "日本語のテキスト"
        c.request("ui.command", {"id": "view.palette"})
        c.wait_until(lambda s: s["palette_open"])
        c.type(typed)
        c.wait_until(lambda s: "U+65E5" in s["glyphs_missing"])
        c.key("Escape")
        c.wait_until(lambda s: not s["palette_open"])
        for language in ("de", "ar", "ja"):
            c.request("ui.set", {"key": "language", "value": language})
            c.wait_until(lambda s: s["language_drawn"] == language)
            settled_glyphs(c)
            shown = labels(c)
            check("All tools" not in shown, f"{language}: the English 'All tools' is still drawn")
            if language != "ar":  # Arabic is drawn in its joined forms, not as the catalogue holds it
                check(translation(language, "All tools") in shown,
                      f"{language}: no translated 'All tools' among {shown[:40]}")
        c.request("ui.command", {"id": "view.palette"})
        c.wait_until(lambda s: s["palette_open"])
        c.type(typed)
        settled_glyphs(c)
        c.key("Escape")
        c.wait_until(lambda s: not s["palette_open"])
        for _ in range(3):
            c.state()  # the frames after the last step: each state asked for draws one
        Frames(stats, min(cpu_limit, SWITCH_FRAME_MS), None).measure(
            "typing Japanese, then German, Arabic and Japanese, cold", began, time.monotonic_ns())
        quit_cleanly(c, proc)


def main():
    case = sys.argv[1]
    if case == "held":
        held_checks(sys.argv[2], sys.argv[3], float(sys.argv[4]), sys.argv[5] if len(sys.argv) > 5 else None)
    elif case == "languages":
        language_checks(sys.argv[2], float(sys.argv[3]))
    else:
        raise AssertionError(f"no case {case!r}")


if __name__ == "__main__":
    run_checks(main)
