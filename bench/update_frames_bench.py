#!/usr/bin/python3
"""The longest frames of the real window while an update downloads and while its install
is prepared, under Xvfb.

    update_frames_bench.py PROGRAM SERVICE_ROOT CA PORT WORK_DIR

SERVICE_ROOT is served on PORT by the update service of bench/update.sh and holds the
package of release 2.0.0; this script signs its manifest with a key of its own (made by
openssl) and starts a copy of PROGRAM (a build with test hooks, which take the service
from ZANTOREL_TEST_UPDATE_SERVICE) with ZANTOREL_FRAME_STATS, driven over the control
channel: Help > Check for updates, Download (until "Install and restart" is offered), then
Install and restart (until the window has closed). Printed per phase: the frames swapped,
their p99 and the longest wall time, against the aim of less than 50 ms. The updater the
install starts is stopped by the path of its executable before it replaces anything.
"""
import base64
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "apps", "zantorel", "e2e"))
import control_e2e  # noqa: E402
from pageview_bench import frames  # noqa: E402
from shell_bench import percentile  # noqa: E402
from measured import NotMeasured, run_bench  # noqa: E402

AIM_MS = 50.0


def publish(root, port, work):
    key = os.path.join(work, "release.key")
    subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", key], check=True, capture_output=True)
    der = subprocess.run(["openssl", "pkey", "-in", key, "-pubout", "-outform", "DER"], check=True,
                         capture_output=True).stdout
    package = os.path.join(root, "releases", "2.0.0", "pdf-ostrel")
    digest = hashlib.sha256()
    with open(package, "rb") as f:
        while block := f.read(1 << 20):
            digest.update(block)
    manifest = json.dumps({"schema": 1, "product": "pdf-ostrel", "platform": "linux-x86_64", "version": "2.0.0",
                           "url": f"https://127.0.0.1:{port}/releases/2.0.0/pdf-ostrel",
                           "size": os.path.getsize(package), "sha256": digest.hexdigest(),
                           "expires": int(time.time()) + 86400}, separators=(",", ":")).encode()
    manifest_file = os.path.join(work, "manifest.json")
    with open(manifest_file, "wb") as f:
        f.write(manifest)
    signature = subprocess.run(["openssl", "pkeyutl", "-sign", "-rawin", "-inkey", key, "-in", manifest_file],
                               check=True, capture_output=True).stdout
    channel = os.path.join(root, "channels", "linux-x86_64")
    os.makedirs(channel, exist_ok=True)
    with open(os.path.join(channel, "stable.json"), "w") as f:
        json.dump({"payload": base64.b64encode(manifest).decode(),
                   "signature": base64.b64encode(signature).decode()}, f)
    return base64.b64encode(der[-32:]).decode()


def summary(label, seen):
    walls = sorted(f["wall_ns"] / 1e6 for f in seen)
    if not walls:
        raise NotMeasured(f"update frames: {label}: no frames recorded")
    cpu = sorted(f["cpu_ns"] / 1e6 for f in seen)
    longest = walls[-1]
    print(f"update frames: {label}: {len(walls)} frames, wall p99 {percentile(walls, 99):.1f} ms, "
          f"longest {longest:.1f} ms (aim < {AIM_MS:.0f} ms){'' if longest < AIM_MS else '  ABOVE AIM'}; "
          f"interface CPU p99 {percentile(cpu, 99):.1f} ms, longest {cpu[-1]:.1f} ms")


def clickable(client, label):
    return any(w.get("label") == label and w["clickable"] for w in client.request("ui.inspect")["widgets"])


def main():
    program, root, ca, port, work = sys.argv[1:6]
    os.makedirs(work, exist_ok=True)
    key_text = publish(root, port, work)
    app = os.path.join(work, "app")
    os.makedirs(app, exist_ok=True)
    copy = os.path.join(app, "zantorel")
    shutil.copy2(program, copy)
    stats = os.path.join(work, "frames.jsonl")
    env = dict(os.environ, ZANTOREL_TEST_UPDATE_SERVICE=f"https://127.0.0.1:{port}", ZANTOREL_TEST_UPDATE_KEY=key_text,
               SSL_CERT_FILE=ca, ZANTOREL_FRAME_STATS=stats)
    for name in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
        env[name] = os.path.join(work, name.lower())
        os.makedirs(env[name], mode=0o700, exist_ok=True)
    control = os.path.join(work, "control.json")
    proc = subprocess.Popen([copy, "--control", control], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        # The file can be seen before its writer has finished it: read until it parses.
        details, end = None, time.monotonic() + 60
        while details is None:
            try:
                with open(control) as f:
                    details = json.load(f)
            except (OSError, ValueError):
                if time.monotonic() > end:
                    raise control_e2e.Failure("no control file within 60 s") from None
                time.sleep(0.05)
        client = control_e2e.Client(details["port"], details["token"])
        client.wait_until(lambda s: s["window"]["width"] > 0, timeout=60)
        client.request("ui.command", {"id": "help.check_updates"})
        end = time.monotonic() + 60
        while not clickable(client, "Download"):
            if time.monotonic() > end:
                raise control_e2e.Failure("no download offered")
            time.sleep(0.1)
        # The same window with nothing running, as a baseline: the pointer moves over it.
        before = time.monotonic_ns()
        for i in range(60):
            client.request("ui.move", {"x": 500 + 5 * (i % 20), "y": 400 + 3 * (i % 20)})
        summary("nothing running (pointer moves)",
                [f for f in frames(stats) if before <= f["swap_monotonic_ns"] <= time.monotonic_ns()])
        before = time.monotonic_ns()
        client.click(label="Download")
        end = time.monotonic() + 600
        while not clickable(client, "Install and restart"):
            if time.monotonic() > end:
                raise control_e2e.Failure("the download was not verified within 600 s")
            time.sleep(0.05)
        after = time.monotonic_ns()
        summary("download and verify 500 MB",
                [f for f in frames(stats) if before <= f["swap_monotonic_ns"] <= after])
        before = time.monotonic_ns()
        client.click(label="Install and restart")
        proc.wait(timeout=300)
        summary("install preparation until the window closed", [f for f in frames(stats) if before <= f["swap_monotonic_ns"]])
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
        # The updater waits for nothing more now; it is stopped before it replaces the copy.
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.path.basename(os.readlink(f"/proc/{entry}/exe")) == "updater.exe" and \
                            os.readlink(f"/proc/{entry}/exe").startswith(app):
                        os.kill(int(entry), signal.SIGKILL)
                except OSError:
                    pass


if __name__ == "__main__":
    run_bench(main)
