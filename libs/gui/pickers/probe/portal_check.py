#!/usr/bin/python3
"""The portal file dialog against a stub desktop portal on a private session bus.

    dbus-run-session -- /usr/bin/python3 portal_check.py PROBE

The stub (this script with "stub") owns org.freedesktop.portal.Desktop, records every
FileChooser call as a JSON line and answers as its scenario says: a response with
file addresses, a cancel, a failure, or quitting in the middle of the dialog.
"""
import atexit
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

PORTAL = "org.freedesktop.portal.Desktop"


def run_stub(scenario_path, record_path):
    import dbus
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    scenario = json.load(open(scenario_path))
    loop = GLib.MainLoop()

    def plain(value):
        if isinstance(value, (dbus.Boolean,)):
            return bool(value)
        if isinstance(value, (dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64, dbus.Byte)):
            return int(value)
        if isinstance(value, (dbus.String, dbus.ObjectPath)):
            return str(value)
        if isinstance(value, dict):
            return {str(k): plain(v) for k, v in value.items()}
        if isinstance(value, (list, tuple, dbus.Array, dbus.Struct)):
            return [plain(v) for v in value]
        return value

    class Request(dbus.service.Object):
        @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
        def Response(self, code, results):
            pass

    class Portal(dbus.service.Object):
        def __init__(self):
            super().__init__(bus, "/org/freedesktop/portal/desktop")
            self.requests = []

        @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
        def Get(self, interface, name):
            if interface == "org.freedesktop.portal.FileChooser" and name == "version":
                return dbus.UInt32(3)
            raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")

        def answer(self, method, parent, title, options, sender):
            with open(record_path, "a") as out:
                out.write(json.dumps({"method": method, "parent": str(parent), "title": str(title),
                                      "options": plain(options)}) + "\n")
            token = str(options.get("handle_token", "t"))
            path = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender[1:].replace(".", "_"), token)
            if scenario.get("own_handle"):
                path = "/org/freedesktop/portal/desktop/request/old/1"  # an older portal names it itself
            request = Request(bus, path)
            self.requests.append(request)

            def respond():
                if scenario.get("quit"):
                    loop.quit()
                    return False
                results = {}
                if "uris" in scenario:
                    results["uris"] = dbus.Array(scenario["uris"], signature="s")
                request.Response(dbus.UInt32(scenario.get("response", 0)), dbus.Dictionary(results, signature="sv"))
                return False

            if not scenario.get("never"):
                GLib.timeout_add(200, respond)
            return dbus.ObjectPath(path)

        @dbus.service.method("org.freedesktop.portal.FileChooser", in_signature="ssa{sv}", out_signature="o",
                             sender_keyword="sender")
        def OpenFile(self, parent, title, options, sender=None):
            return self.answer("OpenFile", parent, title, options, sender)

        @dbus.service.method("org.freedesktop.portal.FileChooser", in_signature="ssa{sv}", out_signature="o",
                             sender_keyword="sender")
        def SaveFile(self, parent, title, options, sender=None):
            return self.answer("SaveFile", parent, title, options, sender)

    portal = Portal()
    name = dbus.service.BusName(PORTAL, bus)
    loop.run()
    del name, portal


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def name_has_owner(env=None):
    out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                          "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + PORTAL],
                         capture_output=True, text=True, env=env)
    return "boolean true" in out.stdout


class Stub:
    def __init__(self, folder, scenario, env=None):
        self.scenario_path = os.path.join(folder, "scenario.json")
        self.record_path = os.path.join(folder, "record.jsonl")
        json.dump(scenario, open(self.scenario_path, "w"))
        if os.path.exists(self.record_path):
            os.remove(self.record_path)
        self.proc = subprocess.Popen([sys.executable, __file__, "stub", self.scenario_path, self.record_path], env=env)
        deadline = time.time() + 20
        while not name_has_owner(env):
            check(time.time() < deadline, "the stub portal never took its name")
            check(self.proc.poll() is None, "the stub portal ended at start")
            time.sleep(0.05)

    def records(self):
        if not os.path.exists(self.record_path):
            return []
        return [json.loads(line) for line in open(self.record_path)]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait(timeout=20)
        deadline = time.time() + 20
        while name_has_owner():
            check(time.time() < deadline, "the stub portal kept its name")
            time.sleep(0.05)


def probe(program, *args):
    out = subprocess.run([program] + list(args), capture_output=True, text=True, timeout=60)
    check(out.returncode == 0, "the probe ended with %d: %s" % (out.returncode, out.stderr))
    return json.loads(out.stdout.strip().splitlines()[-1])


def connection_drops(program, folder):
    """The bus itself goes away while the dialog is open: the dialog ends as a failure."""
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                              text=True)
    try:
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=daemon.stdout.readline().strip())
        stub = Stub(folder, {"never": True}, env)
        proc = subprocess.Popen([program, "portal", "OpenFile"], stdout=subprocess.PIPE, text=True, env=env)
        deadline = time.time() + 20
        while not stub.records():
            check(time.time() < deadline, "the dialog never reached the stub")
            time.sleep(0.05)
        time.sleep(0.5)
        check(proc.poll() is None, "the dialog waits while the portal has not answered")
        daemon.kill()
        out, _ = proc.communicate(timeout=30)
        got = json.loads(out.strip().splitlines()[-1])
        check("connection to the desktop portal was lost" in got.get("fail", ""), "the bus went away: %s" % got)
        stub.proc.wait(timeout=20)
        print("ok: the bus goes away mid-dialog", got)
    finally:
        if daemon.poll() is None:
            daemon.kill()
        daemon.wait()


def main(program):
    folder = tempfile.mkdtemp(prefix="zt-portal-")
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    pdf = "\u00fcber die Welt \u65e5\u672c.pdf"
    spaced = "/tmp/a folder/two words.pdf"
    uri_of = lambda p: "file://" + "".join(c if c.isalnum() or c in "/._-" else
                                           "".join("%%%02X" % b for b in c.encode()) for c in p)

    check(probe(program, "answers") == {"portal": False}, "no portal on the bus yet")

    cases = [
        ("open several", {"response": 0, "uris": [uri_of("/tmp/" + pdf), uri_of(spaced), "https://example.org/x.pdf"]},
         ["OpenFiles", "--title=Select data files to merge", "--filter=Form data and PDF forms:fdf,xfdf,pdf",
          "--filter=PDF:pdf"],
         {"paths": ["/tmp/" + pdf, spaced]}),
        ("pick a folder", {"response": 0, "uris": ["file:///tmp/a%20folder"]}, ["PickFolder", "--title=Pin a folder"],
         {"paths": ["/tmp/a folder"]}),
        ("save", {"response": 0, "uris": ["file:///tmp/report.csv"]},
         ["SaveFile", "--title=Save the spreadsheet", "--name=report.csv", "--filter=CSV:csv"],
         {"paths": ["/tmp/report.csv"]}),
        ("save under a name that is not UTF-8", {"response": 0, "uris": ["file:///tmp/caf%E9.pdf"]},
         ["SaveFile", "--name=caf\udce9 (optimized).pdf", "--title=\udcff"], {"paths": ["/tmp/caf\ufffd.pdf"]}),
        ("open one, cancelled", {"response": 1}, ["OpenFile"], {"cancel": True}),
        ("a failure", {"response": 2}, ["OpenFile"], None),
        ("an older portal's own handle", {"response": 0, "uris": ["file:///x.pdf"], "own_handle": True},
         ["OpenFile"], {"paths": ["/x.pdf"]}),
        ("the portal quits mid-dialog", {"quit": True}, ["OpenFile", "--title=Gone"], None),
    ]
    for name, scenario, args, expected in cases:
        stub = Stub(folder, scenario)
        try:
            if name == "open several":
                check(probe(program, "answers") == {"portal": True}, "the stub answers with a file chooser")
            got = probe(program, "portal", *args)
            if expected is None:
                check("fail" in got, "%s: a failure, not %s" % (name, got))
            else:
                check(got == expected, "%s: %s, expected %s" % (name, got, expected))
            records = stub.records()
            check(len(records) == 1, "%s: one call recorded, got %d" % (name, len(records)))
            record = records[0]
            options = record["options"]
            check(record["parent"] == "", name + ": no owner window")
            check(options["handle_token"].startswith("zantorel_"), name + ": a handle token")
            kind = args[0]
            check(record["method"] == ("SaveFile" if kind == "SaveFile" else "OpenFile"), name + ": method")
            check(options.get("multiple", False) == (kind == "OpenFiles"), name + ": multiple")
            check(options.get("directory", False) == (kind == "PickFolder"), name + ": directory")
            shown = lambda text: text.encode("utf-8", "surrogateescape").decode("utf-8", "replace")
            title = next((a[8:] for a in args if a.startswith("--title=")), "")
            check(record["title"] == shown(title), name + ": title " + record["title"])
            if name == "open several":
                want = [["Form data and PDF forms", [[0, "*.[fF][dD][fF]"], [0, "*.[xX][fF][dD][fF]"],
                                                     [0, "*.[pP][dD][fF]"]]],
                        ["PDF", [[0, "*.[pP][dD][fF]"]]]]
                check(options["filters"] == want, "filters: %s" % options["filters"])
                check(options["current_filter"] == want[0], "the first filter is selected")
            if kind == "SaveFile":
                proposed = next(a[7:] for a in args if a.startswith("--name="))
                check(options["current_name"] == shown(proposed), name + ": current_name " + options["current_name"])
            else:
                check("current_name" not in options, name + ": no proposed name")
            if name == "the portal quits mid-dialog":
                check("left the session bus" in got["fail"], "the reason: " + got["fail"])
            print("ok:", name, got)
        finally:
            stub.stop()
    connection_drops(program, folder)


if __name__ == "__main__":
    if sys.argv[1] == "stub":
        run_stub(sys.argv[2], sys.argv[3])
        sys.exit(0)
    try:
        main(sys.argv[1])
    except Failure as e:
        print("FAILED:", e)
        sys.exit(1)
    print("all portal checks passed")
