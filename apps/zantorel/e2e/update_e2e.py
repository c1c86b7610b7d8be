#!/usr/bin/python3
"""End-to-end checks of the self-update against a private HTTPS update service.

    update_e2e.py CASE PROGRAM PROBE SERVICE_SCRIPT [SCREENSHOT_OUT]

The service is tests/update/update_service.py on 127.0.0.1 with a CA and a certificate
made here by openssl; releases are signed here with an Ed25519 key made by openssl, the
manifests written by this script. PROGRAM is linked (or copied) into a temporary
application folder and run from there, so that it updates that copy. PROBE is the stand-in
for a new version: it confirms its health as the program does.

    switches  --ostrel-update-check, --ostrel-verify-update (refused once expired), and the
              health file the program writes when an updater started it (under Xvfb)
    install   Help > Check for updates, Download, Install and restart over the control
              channel: the probe is installed and confirms; previous.exe is the program
    rollback  the same with a new version that ends at once: the program is put back and
              started again
"""
import base64
import filecmp
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from control_e2e import Client, Failure, check, start
from shell_e2e import Failure as WaitFailure, wait_for

CASE, PROGRAM, PROBE, SERVICE_SCRIPT = sys.argv[1:5]
SHOT_OUT = sys.argv[5] if len(sys.argv) > 5 else None
MANIFEST_PATH = "channels/linux-x86_64/stable.json"


def run(args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, **kwargs)


class Service:
    """The update service with its own CA, and the signing key of its releases."""

    def __init__(self, root):
        self.root = root
        self.files = os.path.join(root, "service")
        os.makedirs(self.files)
        tls = os.path.join(root, "tls")
        os.makedirs(tls)
        self.ca = os.path.join(tls, "ca.pem")
        cert, key = os.path.join(tls, "server.pem"), os.path.join(tls, "server.key")
        with open(os.path.join(tls, "san.cnf"), "w") as f:
            f.write("subjectAltName=IP:127.0.0.1\n")
        run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "2",
             "-subj", "/CN=Update e2e CA", "-keyout", os.path.join(tls, "ca.key"), "-out", self.ca])
        run(["openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-subj", "/CN=127.0.0.1",
             "-keyout", key, "-out", os.path.join(tls, "server.csr")])
        run(["openssl", "x509", "-req", "-in", os.path.join(tls, "server.csr"), "-CA", self.ca, "-CAkey",
             os.path.join(tls, "ca.key"), "-CAcreateserial", "-days", "2", "-extfile", os.path.join(tls, "san.cnf"),
             "-out", cert])
        self.signing_key = os.path.join(tls, "release.key")
        run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", self.signing_key])
        der = run(["openssl", "pkey", "-in", self.signing_key, "-pubout", "-outform", "DER"]).stdout
        self.key_text = base64.b64encode(der[-32:]).decode()
        self.proc = subprocess.Popen(["/usr/bin/python3", SERVICE_SCRIPT, self.files, cert, key],
                                     stdout=subprocess.PIPE, text=True)
        self.port = int(self.proc.stdout.readline())
        self.base = f"https://127.0.0.1:{self.port}"

    def stop(self):
        self.proc.terminate()
        self.proc.wait()

    def envelope(self, version, package, expires):
        manifest = json.dumps({"schema": 1, "product": "pdf-ostrel", "platform": "linux-x86_64", "version": version,
                               "url": f"{self.base}/releases/{version}/pdf-ostrel", "size": len(package),
                               "sha256": hashlib.sha256(package).hexdigest(), "expires": expires},
                              separators=(",", ":")).encode()
        path = os.path.join(self.root, "manifest.json")
        with open(path, "wb") as f:
            f.write(manifest)
        signature = run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", self.signing_key, "-in", path]).stdout
        return json.dumps({"payload": base64.b64encode(manifest).decode(),
                           "signature": base64.b64encode(signature).decode()}).encode()

    def publish(self, version, package, expires=None):
        expires = expires or int(time.time()) + 86400
        folder = os.path.join(self.files, "releases", version)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "pdf-ostrel"), "wb") as f:
            f.write(package)
        envelope = self.envelope(version, package, expires)
        os.makedirs(os.path.dirname(os.path.join(self.files, MANIFEST_PATH)), exist_ok=True)
        with open(os.path.join(self.files, MANIFEST_PATH), "wb") as f:
            f.write(envelope)
        return envelope

    def environment(self):
        env = dict(os.environ)
        env.update({"ZANTOREL_TEST_UPDATE_SERVICE": self.base, "ZANTOREL_TEST_UPDATE_KEY": self.key_text,
                    "SSL_CERT_FILE": self.ca, "NO_PROXY": "127.0.0.1"})
        env.pop("SSL_CERT_DIR", None)
        return env


def application_copy(root):
    """The program in an application folder of its own; a hard link where the file
    system allows, which the installation moves like a file of its own."""
    folder = os.path.join(root, "app")
    os.makedirs(folder)
    copy = os.path.join(folder, "zantorel")
    try:
        os.link(PROGRAM, copy)
    except OSError:
        shutil.copy2(PROGRAM, copy)
    return folder, copy


def start_window(program, root, env, extra=()):
    """The program's window with the control channel, its client ready once frames run."""
    control = os.path.join(root, "control.json")
    if os.path.exists(control):
        os.remove(control)
    proc, details, _ = start(program, root, extra, env)
    client = Client(details["port"], details["token"])
    client.wait_until(lambda s: s["window"]["width"] > 0, timeout=60)
    return proc, client


def stop(proc):
    if proc.poll() is None:
        proc.kill()
        proc.wait()


def clickable(client, label):
    return any(w.get("label") == label and w["clickable"] for w in client.request("ui.inspect")["widgets"])


def named(client, label):
    return any(w.get("label") == label for w in client.request("ui.inspect")["widgets"])


def stage_folders(folder):
    return [os.path.join(folder, n) for n in os.listdir(folder) if n.startswith(".ostrel-update-")]


def processes_of(executable):
    """The processes running that file (by the path the system shows for them)."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe") == executable:
                    found.append(int(entry))
            except OSError:
                pass
    return found


def case_switches(root, service):
    env = service.environment()
    envelope = service.publish("1.0.1", open(PROBE, "rb").read())
    out = run([PROGRAM, "--ostrel-update-check"], env=env, text=True).stdout
    check(out == f"1.0.1 {service.base}/releases/1.0.1/pdf-ostrel\n", f"--ostrel-update-check printed {out!r}")

    # A stage folder as a download leaves it, verified by the switch until its manifest expires.
    folder, program = application_copy(root)
    stage = os.path.join(folder, ".ostrel-update-" + "ab" * 16)
    os.makedirs(stage)
    shutil.copy(PROBE, os.path.join(stage, "package.exe"))
    package = open(PROBE, "rb").read()
    with open(os.path.join(stage, "release.json"), "wb") as f:
        f.write(service.envelope("1.0.1", package, int(time.time()) + 3))
    verified = subprocess.run([PROGRAM, "--ostrel-verify-update", stage, program], env=env, capture_output=True,
                              text=True)
    check((verified.returncode, verified.stdout) == (0, "Verified 1.0.1\n"), f"verify: {verified}")
    missing = subprocess.run([PROGRAM, "--ostrel-verify-update", stage], env=env, capture_output=True, text=True)
    check((missing.returncode, missing.stderr) == (1, "Missing target\n"), f"verify without a target: {missing}")
    time.sleep(4)
    expired = subprocess.run([PROGRAM, "--ostrel-verify-update", stage, program], env=env, capture_output=True,
                             text=True)
    check((expired.returncode, expired.stderr) == (1, "Invalid or expired Varnell release metadata\n"),
          f"verify once expired: {expired}")
    check(envelope, "published")

    # The program started as an updater starts it writes the token once its window's
    # application exists; with the health file one folder deeper it writes nothing.
    token = "0123456789abcdef" * 2
    for health, written in ((os.path.join(stage, "started.txt"), True),
                            (os.path.join(stage, "deeper", "started.txt"), False)):
        os.makedirs(os.path.dirname(health), exist_ok=True)
        window_env = dict(env, PDF_OSTREL_UPDATE_HEALTH=health, PDF_OSTREL_UPDATE_TOKEN=token)
        proc, client = start_window(program, root, window_env, ["--new-window"])
        try:
            if written:
                wait_for(lambda: os.path.exists(health) and open(health).read() == token, "no health file", 30)
            else:
                client.state()
                time.sleep(1)
                check(not os.path.exists(health), "a health file one folder deeper was written")
        finally:
            client.close()
            stop(proc)


def run_update(root, service, probe_mode):
    """Check, Download, Install and restart in the window; returns the stage folder, the
    program's copy and the original program's path."""
    folder, program = application_copy(root)
    service.publish("1.0.1", open(PROBE, "rb").read())
    pids = os.path.join(root, "pids")
    os.makedirs(pids)
    env = service.environment()
    env["ZT_PROBE_PIDS"] = pids
    env["ZT_PROBE_SECONDS"] = "120"
    if probe_mode:
        env["ZT_PROBE_MODE"] = probe_mode
    proc, client = start_window(program, root, env)
    try:
        client.request("ui.command", {"id": "help.check_updates"})
        wait_for(lambda: clickable(client, "Download"), "the dialog offers no download", 60)
        # The dialog's texts are in the accessibility tree: a screen reader reads what the
        # check found, and later how the download went.
        check(named(client, "PDF Ostrel 1.0.1 is available."), "the version found has no name in the tree")
        client.click(label="Download")
        wait_for(lambda: clickable(client, "Install and restart"), "the download did not become ready", 120)
        check(named(client, "Update verified and ready. The previous version will be kept for recovery."),
              "the download's outcome has no name in the tree")
        stages = stage_folders(folder)
        check(len(stages) == 1, f"stage folders: {stages}")
        if SHOT_OUT:
            shot, _ = client.screenshot()
            with open(SHOT_OUT, "wb") as f:
                f.write(base64.b64decode(shot["png_base64"]))
        client.click(label="Install and restart")
        check(proc.wait(timeout=120) == 0, "the program did not end cleanly after the install was scheduled")
    finally:
        client.close()
        stop(proc)
    stage = stages[0]
    check(os.path.exists(os.path.join(stage, "updater.exe")), "no updater was copied")
    wait_for(lambda: os.path.exists(os.path.join(stage, "result.txt")), "the updater wrote no result", 180)
    return stage, program, pids


def probe_pids(pids):
    return [int(n) for n in os.listdir(pids)]


def end_processes(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def case_install(root, service):
    stage, program, pids = run_update(root, service, None)
    try:
        result = open(os.path.join(stage, "result.txt")).read()
        check(result == "Update installed", f"result.txt: {result!r}")
        check(filecmp.cmp(os.path.join(stage, "previous.exe"), PROGRAM, shallow=False),
              "previous.exe is not the program")
        check(filecmp.cmp(program, PROBE, shallow=False), "the new version is not in place")
        check(os.stat(program).st_mode & 0o777 == 0o755, "the new version is not executable by all")
        check(len(open(os.path.join(stage, "started.txt")).read()) == 32, "no token in started.txt")
        check(len(probe_pids(pids)) == 1, "the new version does not run")
    finally:
        end_processes(probe_pids(pids))


def case_rollback(root, service):
    stage, program, pids = run_update(root, service, "exit")
    restarted = []
    try:
        result = open(os.path.join(stage, "result.txt")).read()
        check(result == "New version did not start; the previous version was restored", f"result.txt: {result!r}")
        check(filecmp.cmp(program, PROGRAM, shallow=False), "the program was not put back")
        check(filecmp.cmp(os.path.join(stage, "failed.exe"), PROBE, shallow=False), "failed.exe is not the new version")
        restarted = wait_for(lambda: processes_of(program), "the program was not started again", 30)
    finally:
        end_processes(restarted)


CASES = {"switches": case_switches, "install": case_install, "rollback": case_rollback}


def main():
    root = tempfile.mkdtemp(prefix="zt_update_e2e_", dir=os.environ.get("ZT_UPDATE_E2E_DIR"))
    service = Service(root)
    try:
        CASES[CASE](root, service)
    finally:
        service.stop()
        shutil.rmtree(root, ignore_errors=True)
    print(f"update {CASE}: passed")


if __name__ == "__main__":
    outcome = 0
    try:
        main()
    except (Failure, WaitFailure, subprocess.CalledProcessError) as failure:
        print(f"FAILED: {failure}")
        outcome = 1
    sys.exit(outcome)
