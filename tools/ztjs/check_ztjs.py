#!/usr/bin/env python3
"""ztjs against outside references.

- The language's conversions (ToString, ToNumber) and the getters of dates made from
  local components, in ztjs and in node, under several time zones: the same texts.
- util.printf's fixed notation against Python's '%.*f' and its integers against '%d';
  util.printx's upper and lower case against Python's str.upper() and str.lower().
- The scripts that pdfinfo -js extracts from real documents (the animation scripts of
  texlive-pictures-doc's tikz-among-us.pdf and tile-graphic's choo.pdf) each run to a
  complete outcome, none of them a syntax error.
- The texts that XFA scripts store when they write values to fields (ztjs xfa) against
  node's String() of the same values.
- Scripts that leave more for the host than the memory cap allows (resets of a million
  names, values of 10 MiB, a thousand console lines of 1 MiB, 100,000 alerts): each ends
  with the cap's error or within the host's own bounds, and the process's peak resident
  memory (the kernel's high-water mark, VmHWM, as wait4 reports it) rises at most a fifth
  above the cap over that of a run of "1"; a script under the cap runs to its end.
- Scripts that fill the engine's own heap (many small objects, `s += p` in a loop, a
  large array of objects, deep recursion), as document scripts and as XFA scripts, under
  caps of 64 and 256 MiB: each ends with the cap's error, and the process's peak rises at
  most a fifth above the cap over that of a run of "1" of the same kind. The allocator's
  cost of each block is what is counted, under the address sanitizer too (its quarantine
  off, as the program has none).
- FormCalc scripts that hold many values, texts grown by concatenation and deep
  recursion, under the same caps: each ends with the cap's error ("the script holds more
  memory than its limit") within the same fifth over a FormCalc run of "1".

usage: check_ztjs.py ZTJS
"""
import concurrent.futures
import json
import os
import random
import subprocess
import sys
import unicodedata

ZTJS = sys.argv[1]
OUTCOME_KEYS = ["value", "change", "changed_fields", "alerts", "console_lines", "requests", "error", "result", "rc"]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def ztjs(script, *args, env=None):
    """The outcome of one run as a dictionary, checked to be complete."""
    # Through standard input: some scripts are longer than a command line may be.
    run = subprocess.run([ZTJS, "run", *args, "-"], input=script, capture_output=True, text=True, env=env,
                         timeout=600)
    if run.returncode not in (0, 1):
        raise SystemExit("ztjs ended with %d: %s" % (run.returncode, run.stderr))
    outcome = json.loads(run.stdout)
    if list(outcome) != OUTCOME_KEYS:
        fail("incomplete outcome: %s" % list(outcome))
    return outcome


def ztjs_result(script, env=None):
    outcome = ztjs(script, env=env)
    if outcome["error"]:
        raise SystemExit("ztjs failed: %s\n%s" % (outcome["error"], script[:400]))
    return outcome["result"]


def node_result(script, env=None):
    run = subprocess.run(["node", "-"], input="process.stdout.write(String(" + script + "))", capture_output=True,
                         text=True, env=env, timeout=600, check=True)
    return run.stdout


def compare_lists(what, ours, theirs, inputs):
    if len(ours) != len(theirs):
        fail("%s: %d answers against %d" % (what, len(ours), len(theirs)))
        return
    wrong = [(i, o, t) for (i, o, t) in zip(inputs, ours, theirs) if o != t]
    for i, o, t in wrong[:10]:
        fail("%s of %r: ours %r, reference %r" % (what, i, o, t))
    print("%s: %d cases, %d differ" % (what, len(inputs), len(wrong)))


# The language against node.

CONVERSIONS = [
    "0.1 + 0.2", "1e21", "1e-7", "-0", "5e-324", "1.7976931348623157e308", "123456789012345680000", "0.000001",
    "1 / 3", "(123.456).toFixed(2)", "(255).toString(16)", "(-255).toString(36)", "2 ** 53 + 2", "[1, [2, [3]]]",
    "({})", "null", "undefined", "true", "(1e21).toFixed(2)", "(0.5).toFixed(0)", "(1.005).toFixed(2)",
    "(1234.5678).toPrecision(6)", "(0.00001).toPrecision(1)", "(123).toExponential(2)", "-1.5e-9", "2 ** -1074",
    "Number('')", "Number('  12  ')", "Number('0x1F')", "Number('1e3')", "Number('-0')", "Number('12abc')",
    "Number('.5')", "Number('5.')", "Number('Infinity')", "Number('-Infinity')", "Number('\\u00a0 7 \\n')",
    "Number(null)", "Number(undefined)", "Number([])", "Number([5])", "Number([1, 2])", "Number(true)",
    "Number('0b101')", "Number('0o17')", "Number('1_000')", "Number('1e1000')", "Number('-1e-1000')",
    "parseInt('08')", "parseInt('0x10')", "parseFloat('3.14abc')", "parseInt('  -12px')", "parseFloat('.5e-3x')",
    "+'\\t42\\r\\n'", "+[]", "+{}", "'5' * '4'", "'5' + 4", "1 / 0", "-1 / 0", "0 / 0",
    "'\\ud83d\\ude00'.length", "'a\\ud83d\\ude00b'.split('').length", "'\\ud83d\\ude00'.charCodeAt(1)",
    "encodeURIComponent('\\ud83d\\ude00\\u00e9')", "escape('\\u00e9\\ud83d\\ude00')",
    "JSON.stringify('\\u2028\\ud83d\\ude00')", "'\\u00df'.toUpperCase()", "'\\u0130'.toLowerCase().length",
    "[10, 9, 1].sort()", "Object.keys({b: 1, a: 2, 1: 3})", "String.fromCharCode(0x1F600).charCodeAt(0)",
    "JSON.stringify({a: [1, 'x', null], b: {c: true}})", "[1, 2, 3].map(String).join('-')",
    "'abc'.replace(/b/g, '$&$&')", "'a,b,,c'.split(',')", "new Date(2024, 0, 31).getTime() - new Date(2024, 0, 1).getTime() > 0",
]

DATE_SCRIPT = """(function () {
  var out = [];
  var cases = [[2024, 1, 29, 23, 59, 58, 999], [1970, 0, 1, 0, 0, 0, 0], [1969, 11, 31, 23, 0, 0, 0],
               [2000, 1, 29, 12, 0, 0, 0], [2038, 0, 19, 3, 14, 8, 0], [1900, 0, 1, 0, 0, 0, 0],
               [2024, 9, 27, 12, 0, 0, 0], [2024, 2, 31, 12, 0, 0, 0], [2023, 12, 1, 0, 0, 0, 0],
               [2024, 0, 0, 0, 0, 0, 0], [2024, 5, 15, 25, 61, 61, 1001], [1, 0, 1, 0, 0, 0, 0], [275000, 0, 1, 0, 0, 0, 0]];
  cases.forEach(function (c) {
    var d = new Date(c[0], c[1], c[2], c[3], c[4], c[5], c[6]);
    out.push([d.getFullYear(), d.getMonth(), d.getDate(), d.getDay(), d.getHours(), d.getMinutes(),
              d.getSeconds(), d.getMilliseconds()].join(':'));
    d.setDate(d.getDate() + 40);
    d.setHours(d.getHours() + 30);
    out.push([d.getFullYear(), d.getMonth(), d.getDate(), d.getDay(), d.getHours()].join(':'));
  });
  var u = new Date(Date.UTC(2024, 6, 4, 12, 30));
  out.push([u.getUTCFullYear(), u.getUTCMonth(), u.getUTCDate(), u.getUTCDay(), u.getUTCHours(), u.getUTCMinutes()].join(':'));
  return JSON.stringify(out);
})()"""


def check_against_node():
    listing = "JSON.stringify([" + ", ".join(CONVERSIONS) + "].map(function (v) { return String(v); }))"
    compare_lists("conversions", json.loads(ztjs_result(listing)), json.loads(node_result(listing)), CONVERSIONS)
    for zone in ["UTC", "America/New_York", "Europe/Berlin", "Asia/Kolkata", "Australia/Lord_Howe", "Pacific/Chatham"]:
        env = dict(os.environ, TZ=zone)
        ours = json.loads(ztjs_result(DATE_SCRIPT, env=env))
        theirs = json.loads(node_result(DATE_SCRIPT, env=env))
        compare_lists("date getters in " + zone, ours, theirs, list(range(len(ours))))


# util.printf and util.printx against Python.

def check_printf():
    rng = random.Random(20240305)
    cases = []
    for _ in range(3000):
        kind = rng.random()
        if kind < 0.4:
            value = rng.uniform(-1e6, 1e6)
        elif kind < 0.7:
            value = rng.choice([-1, 1]) * 10 ** rng.uniform(-20, 300)
        else:
            value = rng.randint(-10 ** 6, 10 ** 6) / rng.choice([2, 4, 8, 10, 100, 1000, 1024])
        cases.append((repr(value), rng.randint(0, 60)))
    cases += [(repr(v), p) for v in [0.5, 1.5, 2.5, 0.125, 1e22, 2 ** 70, 1.7976931348623157e308, 5e-324] for p in (0, 2, 3, 20, 400)]
    script = "JSON.stringify([" + ", ".join(
        "util.printf('%%.%df|%%d', %s, %s)" % (p, v, v) for (v, p) in cases) + "])"
    ours = json.loads(ztjs_result(script))
    theirs = ["%.*f|%d" % (p, float(v), int(float(v))) for (v, p) in cases]
    compare_lists("util.printf against '%.*f' and '%d'", ours, theirs, cases)
    widths = [(w, p) for w in (0, 1, 9, 30, 4096) for p in (0, 3, 4096)]
    script = "JSON.stringify([" + ", ".join("util.printf('%%%d.%df', -3.25)" % (w, p) for (w, p) in widths) + "])"
    compare_lists("util.printf widths", json.loads(ztjs_result(script)), ["%*.*f" % (w, p, -3.25) for (w, p) in widths],
                  widths)


def check_case_mapping():
    points = [c for c in list(range(0x20, 0xD800)) + list(range(0xE000, 0x10000)) + list(range(0x10400, 0x10500))
              + list(range(0x1E900, 0x1E960))
              if unicodedata.category(chr(c)) not in ("Cn", "Cs", "Co")
              and (chr(c).upper() != chr(c) or chr(c).lower() != chr(c))]
    # The code points go in as numbers; the script makes each character with its surrogates.
    script = """(function () {
  var points = [%s], out = [];
  for (var i = 0; i < points.length; i++) {
    var c = points[i], s = c < 0x10000 ? String.fromCharCode(c)
        : String.fromCharCode(0xD800 + ((c - 0x10000) >> 10), 0xDC00 + ((c - 0x10000) & 0x3FF));
    out.push(util.printx('>*', s) + ' ' + util.printx('<*', s));
  }
  return JSON.stringify(out);
})()""" % ",".join(str(c) for c in points)
    ours = json.loads(ztjs_result(script))
    theirs = [chr(c).upper() + " " + chr(c).lower() for c in points]
    compare_lists("util.printx case against str.upper() and str.lower()", ours, theirs, ["U+%04X" % c for c in points])
    words = ["stra\u00dfe", "\u0130stanbul", "\ufb01ne", "\u0149", "\u1f80\u1fb3", "\u0587", "Caf\u00e9",
             "\U00010428\U00010429", "\u01c5\u01c6", "x\u0345y"]
    script = "JSON.stringify([" + ", ".join("util.printx('>*', %s)" % json.dumps(w) for w in words) + "])"
    compare_lists("util.printx of words against str.upper()", json.loads(ztjs_result(script)),
                  [w.upper() for w in words], words)


# XFA value writes against node.

XFA_WRITTEN = [
    "3.5", "true", "1e21", "-0", "0.1 + 0.2", "1 / 3", "-1e-7", "123456789012345680000", "NaN", "-Infinity",
    "[1, [2, 3]]", "({})", "'\\ud83d\\ude00'", "5e-324", "2 ** 53 + 1", "'007'", "new Date(0) - 0", "false",
    "1e-7", "0.000001", "-1.5e300", "[]", "[null, undefined]", "'  padded  '",
]


def check_xfa_writes():
    fields = ["null", "undefined"] + XFA_WRITTEN
    form = {"name": "form1", "kind": "subform",
            "children": [{"name": "f%d" % i, "kind": "field"} for i in range(len(fields))]}
    form_path = "/tmp/ztjs-xfa-form-%d.json" % os.getpid()
    with open(form_path, "w") as f:
        json.dump(form, f)
    script = "; ".join("f%d.rawValue = %s" % (i, v) for (i, v) in enumerate(fields)) + "; 'written'"
    run = subprocess.run([ZTJS, "xfa", "--form", form_path, "--path", "form1[0]", "-"], input=script,
                         capture_output=True, text=True, timeout=600)
    os.remove(form_path)
    if run.returncode != 0:
        fail("ztjs xfa ended with %d: %s %s" % (run.returncode, run.stdout, run.stderr))
        return
    reply = json.loads(run.stdout)
    stored = {e["target"]: e.get("text", "") for e in reply["effects"] if e["kind"] == "ValueChange"}
    ours = [stored.get("form1[0].f%d[0]" % i) for i in range(len(fields))]
    if ours[:2] != ["", ""]:
        fail("null and undefined store %r, not empty texts" % ours[:2])
    listing = "JSON.stringify([" + ", ".join(XFA_WRITTEN) + "].map(function (v) { return String(v); }))"
    compare_lists("XFA value writes against String()", ours[2:], json.loads(node_result(listing)), XFA_WRITTEN)


# Scripts of real documents.

DOCUMENTS = [
    "/usr/share/doc/texlive-doc/latex/tikz-among-us/tikz-among-us.pdf",
    "/usr/share/doc/texlive-doc/latex/tile-graphic/examples/choo/choo.pdf",
]


def extracted_scripts(path):
    """The scripts pdfinfo -js prints, each under a line that names where it stands."""
    text = subprocess.run(["pdfinfo", "-js", path], capture_output=True, text=True, check=True).stdout
    scripts, current, heading = [], [], None
    for line in text.split("\n"):
        if heading is None and line.endswith(":") and not current:
            heading = line
            continue
        if heading is not None and line == "" and current:
            scripts.append((heading, "\n".join(current)))
            heading, current = None, []
            continue
        if heading is not None:
            current.append(line)
    if heading is not None and current:
        scripts.append((heading, "\n".join(current)))
    return scripts


def check_real_scripts():
    for path in DOCUMENTS:
        if not os.path.exists(path):
            fail("%s is missing (texlive-pictures-doc)" % path)
            continue
        scripts = extracted_scripts(path)
        if not scripts:
            fail("pdfinfo found no scripts in %s" % path)
        page_open = next((s for (h, s) in scripts if "Page Open" in h), None)
        errors = {}
        for heading, script in scripts:
            for document_scripts in ([], [page_open] if page_open and script != page_open else []):
                args = []
                for i, s in enumerate(document_scripts):
                    name = "/tmp/ztjs-document-script-%d-%d.js" % (os.getpid(), i)
                    with open(name, "w") as f:
                        f.write(s)
                    args += ["--doc-script", name]
                outcome = ztjs(script, *args)
                if outcome["error"] and outcome["error"].startswith("SyntaxError"):
                    fail("%s: %s: %s" % (os.path.basename(path), heading, outcome["error"]))
                errors[outcome["error"] or "no error"] = errors.get(outcome["error"] or "no error", 0) + 1
        print("%s: %d scripts run; outcomes %s" % (os.path.basename(path), len(scripts), errors))


# The memory cap against the process's own peak.

HOARDS = [
    ("40 resets of a million names", "var names = 'name,'.repeat(999999).split(','); "
     "for (var r = 0; r < 40; r++) this.resetForm(names);", 64, True),
    ("70 resets of a million empty names", "for (var r = 0; r < 70; r++) this.resetForm(new Array(1000000));", None,
     True),
    ("values of 10 MiB in a hundred fields",
     "var s = 'v'.repeat(10 << 20); for (var i = 0; i < 100; i++) getField('f' + i).value = s + i;", None, True),
    ("a thousand console lines of 1 MiB",
     "var line = 'c'.repeat(1 << 20); for (var i = 0; i < 1000; i++) console.println(line);", None, False),
    ("100,000 alerts", "for (var i = 0; i < 100000; i++) app.alert('alert ' + i);", None, False),
]
DEFAULT_CAP_MIB = 256


# A child's ru_maxrss starts at its parent's high-water mark (the address space it was
# forked from), so a check that has read a gigabyte of console lines would see every later
# run's peak as its own. Each run is measured from a small launcher of its own: its child
# is forked from a fresh interpreter, and the launcher hands back that child's peak.
LAUNCHER = r"""
import os, sys
pid = os.fork()
if pid == 0:
    os.execv(sys.argv[2], sys.argv[2:])
_, status, usage = os.wait4(pid, 0)
with open(sys.argv[1], "w") as f:
    f.write(str(usage.ru_maxrss * 1024))
sys.exit(os.waitstatus_to_exitcode(status))
"""


def measured_run(argv, stdin=None):
    """The exit code, stdout and stderr of one run and the peak resident memory of its own process in bytes."""
    env = dict(os.environ)
    # The address sanitizer keeps freed blocks resident in its quarantine; the program's
    # own memory is what is measured.
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=0").lstrip(":")
    peak_file = "/tmp/ztjs-peak-%d-%d" % (os.getpid(), random.getrandbits(48))
    proc = subprocess.run([sys.executable, "-c", LAUNCHER, peak_file, *argv], input=stdin, capture_output=True,
                          env=env)
    with open(peak_file) as f:
        peak = int(f.read())
    os.unlink(peak_file)
    return proc.returncode, proc.stdout, proc.stderr, peak


def peak_run(script, *args):
    """The outcome of one run and the peak resident memory of its process in bytes."""
    path = "/tmp/ztjs-hoard-%d-%d.js" % (os.getpid(), random.getrandbits(48))
    with open(path, "w") as f:
        f.write(script)
    rc, out, _, peak = measured_run([ZTJS, "run", path, *args])
    os.unlink(path)
    if rc not in (0, 1):
        raise SystemExit("ztjs ended with %d" % rc)
    return json.loads(out), peak


# Scripts that fill the engine's heap, each in a function of its own (an XFA script's
# globals are looked up through the form). {piece} is a 64th of the cap, in characters.
HEAP_FILLERS = [
    ("many small objects", "var o = null; for (;;) o = {next: o, v: 1};"),
    ("s += p in a loop", "var s = '', p = 'x'.repeat({piece}); for (;;) s += p;"),
    ("a large array of objects", "var a = []; for (var i = 0; ; i++) a.push({i: i, s: 'x' + i});"),
    ("deep recursion", "function f(n) { var o = {n: n, pad: 'p'.repeat(4096) + n}; return f(n + 1) + o.n; } f(0);"),
]
UNBOUNDED = ["--loops", "1000000000", "--depth", "1000000000", "--time", "600"]

# The same for FormCalc, whose texts stop at 1 MiB and whose calls nest at most 128 deep:
# many values held in variables made by Eval, strings grown by concatenation held in
# each frame of a recursion, and a recursion whose frames hold many texts each.
FORMCALC_FILLERS = [
    ("many values of a kilobyte",
     'var s = Space(1000) var i = 0 while (1) do i = i + 1 Eval(Concat("var v", i, " = s")) endwhile'),
    ("texts grown by concatenation",
     "var p = Space(250000) func f(n) do var a = Concat(p, p) var b = Concat(a, p) var c = Concat(b, p) "
     "var d = Concat(a, a) var e = Concat(p, a) f(n + 1) endfunc f(0)"),
    ("deep recursion", "func f(n) do " + " ".join("var a%d = Concat(Space(100000), n)" % k for k in range(40)) +
     " f(n + 1) endfunc f(0)"),
]
FORMCALC_CAP_ERROR = "the script holds more memory than its limit"


def peak_of(kind, script, *args):
    """The outcome of one run of ztjs run or ztjs xfa and the peak resident memory of its process."""
    rc, out, err, peak = measured_run([ZTJS, kind, *args, "-"], stdin=script.encode())
    if rc not in (0, 1):
        raise SystemExit("ztjs %s ended with %d: %s" % (kind, rc, err.decode()[-400:]))
    return json.loads(out), peak


def check_script_cap():
    baselines = {kind: peak_of(kind, "1")[1] for kind in ("run", "xfa")}
    runs = [(kind, what, script, cap) for kind in ("run", "xfa") for what, script in HEAP_FILLERS for cap in (64, 256)]

    def one(case):
        kind, what, script, cap = case
        text = "(function () { " + script.replace("{piece}", str(cap << 14)) + " })(); 'the end'"
        return case, peak_of(kind, text, *UNBOUNDED, "--memory", str(cap))

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for (kind, what, _, cap), (outcome, peak) in pool.map(one, runs):
            rise = peak - baselines[kind]
            name = "%s %s, cap %d MiB" % ("document script" if kind == "run" else "XFA script", what, cap)
            print("%s: %s, the peak %d MiB over the baseline" % (name, outcome["error"] or "to the end", rise >> 20))
            if rise > (cap << 20) * 6 // 5:
                fail("%s: the peak rose %d MiB" % (name, rise >> 20))
            if outcome["error"] != "RangeError: alloc failed" or outcome["result"] is not None:
                fail("%s: %s, result %s" % (name, outcome["error"], outcome["result"]))


def check_formcalc_cap():
    baseline = peak_of("xfa", "1", "--formcalc")[1]
    runs = [(what, script, cap) for what, script in FORMCALC_FILLERS for cap in (64, 256)]

    def one(case):
        what, script, cap = case
        return case, peak_of("xfa", script, "--formcalc", *UNBOUNDED, "--memory", str(cap))

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for (what, _, cap), (outcome, peak) in pool.map(one, runs):
            rise = peak - baseline
            name = "FormCalc script %s, cap %d MiB" % (what, cap)
            print("%s: %s, the peak %d MiB over the baseline" % (name, outcome["error"] or "to the end", rise >> 20))
            if rise > (cap << 20) * 6 // 5:
                fail("%s: the peak rose %d MiB" % (name, rise >> 20))
            if outcome["error"] != FORMCALC_CAP_ERROR or outcome["result"] is not None:
                fail("%s: %s, result %s" % (name, outcome["error"], outcome["result"]))


def check_memory_cap():
    fields = "/tmp/ztjs-hoard-fields-%d.json" % os.getpid()
    with open(fields, "w") as f:
        json.dump([{"name": "f%d" % i} for i in range(100)], f)
    _, baseline = peak_run("1", "--fields", fields)
    for what, script, cap, ends_at_cap in HOARDS:
        # A time limit well past the runs' own (8 s under the address sanitizer for 70 resets),
        # so that a loaded machine does not end a run at its deadline before its cap.
        args = ["--fields", fields, "--time", "120"] + (["--memory", str(cap)] if cap else [])
        outcome, peak = peak_run(script + " 'the end'", *args)
        cap_bytes = (cap or DEFAULT_CAP_MIB) << 20
        rise = peak - baseline
        if rise > cap_bytes * 6 // 5:
            fail("%s: the peak rose %d MiB over a cap of %d MiB" % (what, rise >> 20, cap_bytes >> 20))
        if ends_at_cap:
            if outcome["error"] != "RangeError: alloc failed" or outcome["result"] is not None:
                fail("%s: %s, result %s" % (what, outcome["error"], outcome["result"]))
            if outcome["requests"] or outcome["changed_fields"]:
                fail("%s: %d requests and %d changed fields past the cap" %
                     (what, len(outcome["requests"]), len(outcome["changed_fields"])))
        elif outcome["error"] or outcome["result"] != "the end":
            fail("%s: %s, result %s" % (what, outcome["error"], outcome["result"]))
        print("%s: %s, the peak %d MiB over the baseline (cap %d MiB)" %
              (what, outcome["error"] or "to the end", rise >> 20, cap_bytes >> 20))
    # Under the cap the same natives go to the end.
    outcome, _ = peak_run("var names = 'name,'.repeat(99999).split(','); "
                          "for (var r = 0; r < 5; r++) this.resetForm(names); getField('f1').value = 'x'; 'the end'",
                          "--fields", fields, "--memory", "64")
    if outcome["error"] or outcome["result"] != "the end" or len(outcome["requests"]) != 5 or \
            [f["name"] for f in outcome["changed_fields"]] != ["f1"]:
        fail("under the cap: %s, %s, %d requests" % (outcome["error"], outcome["result"], len(outcome["requests"])))
    os.unlink(fields)


check_against_node()
check_memory_cap()
check_script_cap()
check_formcalc_cap()
check_xfa_writes()
check_printf()
check_case_mapping()
check_real_scripts()
if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("all checks passed")
