#!/usr/bin/python3
"""Start-up and idle cost of our window against mupdf-gl on the same PDF, under Xvfb.

    shell_bench.py PROGRAM PDF

- spawn to the first MapNotify of a top-level window (median of 5), ours and mupdf-gl's;
- spawn to the first drawn frame: the window's centre pixel changes from the X
  server's black (median of 5), ours and mupdf-gl's;
- CPU time used while idle for 10 s, ours and mupdf-gl's;
- our frame CPU times (p50, p95, p99) over an xdotool pointer sweep, from the frame
  lines the program logs under zantorel::frame at trace, and each program's CPU per
  pointer move over the same sweep.
"""
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

import Xlib.X
import Xlib.display
import Xlib.ext.damage

from measured import NotMeasured, run_bench, running

RUNS = 5
IDLE_SECONDS = 10
SWEEP_MOVES = 300


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Launch:
    def __init__(self, argv, env):
        self.display = Xlib.display.Display()
        self.root = self.display.screen().root
        self.root.change_attributes(event_mask=Xlib.X.SubstructureNotifyMask)
        self.display.sync()
        self.start = time.perf_counter()
        self.proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = None
        self.mapped_at = None

    def wait_mapped(self, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            while self.display.pending_events():
                e = self.display.next_event()
                if e.type == Xlib.X.MapNotify and self.window is None:
                    self.mapped_at = time.perf_counter() - self.start
                    self.window = e.window
                    return self.mapped_at
            time.sleep(0.0005)
        raise RuntimeError("no window was mapped")

    def wait_drawn(self, timeout=60):
        g = self.window.get_geometry()
        x, y = g.width // 2, g.height // 2
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                data = self.window.get_image(x, y, 1, 1, Xlib.X.ZPixmap, 0xFFFFFFFF).data
                if any(data[:3]):
                    return time.perf_counter() - self.start
            except Exception:
                pass
            time.sleep(0.001)
        raise RuntimeError("the window was never drawn")

    def wait_settled(self, leave_out=(0, 0), quiet=1.5, timeout=30, shots=None):
        """Seconds from the spawn to the last change of the window's pixels, once they have
        not changed for `quiet` seconds: what a user sees as the launch being over. The
        window is read when the X server reports drawing in it (the DAMAGE extension), so
        that reading it does not slow a program that is still starting, and at least every
        50 ms besides. The rows `leave_out` = (from, to) counted up from the window's bottom
        edge are not compared (a notice that comes and goes on its own timer). The window's
        part on the screen is read from the root window, as some programs size their window
        beyond the screen. With `shots` a folder, each new picture is kept there as a PPM
        named by its time, with a line of where it changed in shots/changes.txt."""
        self.display.damage_query_version()
        damage = self.window.damage_create(Xlib.ext.damage.DamageReportNonEmpty)
        self.damage_event = self.display.extension_event.DamageNotify
        self.display.sync()
        screen = self.root.get_geometry()
        previous, size = None, None
        last_change = None
        began = time.perf_counter()
        while True:
            now = time.perf_counter()
            if last_change is not None and now - self.start - last_change > quiet:
                self.display.damage_destroy(damage)
                return last_change
            if now - began > timeout:
                raise RuntimeError("the window never stopped changing")
            if self.wait_damage(0.05):
                self.display.damage_subtract(damage)
            drawn_at = time.perf_counter()
            read = self.read_window(screen)
            if read is None:
                continue
            g, (x, y), box, image = read
            width, height = box[2] - box[0], box[3] - box[1]
            if width <= 0 or height <= 0:
                continue
            stride = len(image) // height
            # Rows of the window's bottom band, in the picture read.
            top = max(0, min(height, y + g.height - leave_out[1] - box[1]))
            bottom = max(top, min(height, y + g.height - leave_out[0] - box[1]))
            parts = (image[:top * stride], image[bottom * stride:])
            if (width, height) != size:
                # A window not drawn yet is the server's black.
                previous = (bytes(len(parts[0])), bytes(len(parts[1])))
                size = (width, height)
            if parts != previous:
                last_change = drawn_at - self.start
                if shots:
                    keep_shot(shots, last_change, width, height, stride, image, parts, previous, top, bottom)
                previous = parts

    def wait_shown_after(self, stamped_ns, timeout=120):
        """Seconds from the spawn to the first picture of the window, as the X server holds
        it, that is new since the moment `stamped_ns()` names (a monotonic time in ns, or
        None while the moment has not come): the time a frame the program stamped reaches
        the screen, read the same way for every program. Pictures are read when the X
        server reports drawing in the window (DAMAGE) and at least every 5 ms."""
        self.display.damage_query_version()
        damage = self.window.damage_create(Xlib.ext.damage.DamageReportNonEmpty)
        self.damage_event = self.display.extension_event.DamageNotify
        self.display.sync()
        screen = self.root.get_geometry()
        previous = None
        changes = []  # monotonic seconds at which a new picture was read
        deadline = time.perf_counter() + timeout
        try:
            while time.perf_counter() < deadline:
                if self.wait_damage(0.005):
                    self.display.damage_subtract(damage)
                read_at = time.perf_counter()
                read = self.read_window(screen)
                if read is None:
                    continue
                picture = read[3]
                if previous is None:
                    previous = bytes(len(picture))  # a window not drawn yet is the server's black
                if picture != previous:
                    changes.append(read_at)
                    previous = picture
                stamp = stamped_ns()
                if stamp is not None:
                    shown = [t for t in changes if t * 1e9 >= stamp]
                    if shown:
                        return shown[0] - self.start
            raise RuntimeError("the stamped frame never reached the screen")
        finally:
            self.display.damage_destroy(damage)

    def read_window(self, screen):
        """The window's part of the screen, read from the root window (some programs size
        their window beyond the screen): its geometry, its origin on the screen, the box
        read and the pixels; None while it can't be read."""
        try:
            g = self.window.get_geometry()
            at = self.window.translate_coords(self.root, 0, 0)
            x, y = -at.x, -at.y
            box = (max(x, 0), max(y, 0), min(x + g.width, screen.width), min(y + g.height, screen.height))
            image = self.root.get_image(box[0], box[1], box[2] - box[0], box[3] - box[1],
                                        Xlib.X.ZPixmap, 0xFFFFFFFF).data
        except Exception:
            return None
        return g, (x, y), box, image

    def wait_damage(self, timeout):
        """Whether drawing in the window was reported within `timeout` seconds; every
        other event is dropped."""
        deadline = time.perf_counter() + timeout
        while True:
            while self.display.pending_events():
                if self.display.next_event().type == self.damage_event:
                    return True
            left = deadline - time.perf_counter()
            if left <= 0:
                return False
            select.select([self.display.fileno()], [], [], left)

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.display.close()


def changed_rows(parts, previous, stride, top, bottom):
    """The first and last picture rows that differ between two readings, or None."""
    rows = []
    for part, before, first_row in ((parts[0], previous[0], 0), (parts[1], previous[1], bottom)):
        for r in range(len(part) // stride):
            if part[r * stride:(r + 1) * stride] != before[r * stride:(r + 1) * stride]:
                rows.append(first_row + r)
    return (rows[0], rows[-1]) if rows else None


def keep_shot(folder, at, width, height, stride, image, parts, previous, top, bottom):
    """One reading of the window as a PPM, with a line of which rows changed."""
    os.makedirs(folder, exist_ok=True)
    name = f"{at * 1000:07.1f}ms.ppm"
    pixels = bytearray(width * height * 3)
    for r in range(height):
        row = image[r * stride:r * stride + width * 4]
        pixels[r * width * 3:(r + 1) * width * 3:3] = row[2::4]
        pixels[r * width * 3 + 1:(r + 1) * width * 3:3] = row[1::4]
        pixels[r * width * 3 + 2:(r + 1) * width * 3:3] = row[0::4]
    with open(os.path.join(folder, name), "wb") as f:
        f.write(f"P6 {width} {height} 255\n".encode() + bytes(pixels))
    with open(os.path.join(folder, "changes.txt"), "a") as f:
        f.write(f"{name}: rows {changed_rows(parts, previous, stride, top, bottom)} changed\n")


def environment(root, log_frames=False):
    env = dict(os.environ)
    for name in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"):
        path = tempfile.mkdtemp(dir=root)
        os.chmod(path, 0o700)
        env[name] = path
    if log_frames:
        env["ZANTOREL_LOG"] = "warn,zantorel::frame=trace"
    return env


def sweep(launch):
    window = launch.window
    g = window.get_geometry()
    at = window.translate_coords(launch.root, 0, 0)
    x0, y0 = -at.x, -at.y
    for i in range(SWEEP_MOVES):
        x = x0 + 20 + (i * 37) % (g.width - 40)
        y = y0 + 20 + (i * 53) % (g.height - 40)
        subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)
        time.sleep(0.01)


def percentile(values, p):
    values = sorted(values)
    k = max(0, min(len(values) - 1, round(p / 100 * (len(values) - 1))))
    return values[k]


def wheel_down(window, x, y, notches, pause):
    """Focuses the window, rests the pointer at (x, y) in it and turns the wheel down."""
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window.id)], check=True)
    subprocess.run(["xdotool", "mousemove", "--window", str(window.id), str(x), str(y)], check=True)
    # One xdotool for all the notches: starting one per notch costs more than the pause.
    subprocess.run(["xdotool", "click", "--window", str(window.id), "--repeat", str(notches),
                    "--delay", str(int(pause * 1000)), "5"], check=True)


def frame_cpu_text(cpu):
    """The frame CPU figures of a run, in milliseconds, against the 16.7 ms aim of p99."""
    return (f"frame CPU ms p50 {percentile(cpu, 50):.2f}, p95 {percentile(cpu, 95):.2f}, "
            f"p99 {percentile(cpu, 99):.2f}, max {max(cpu):.2f} (aim p99 < 16.7)")


def main():
    program, pdf = sys.argv[1], sys.argv[2]
    peers = {"zantorel": [program, pdf], "mupdf-gl": ["mupdf-gl", pdf]}
    with tempfile.TemporaryDirectory() as root:
        mapped = {name: [] for name in peers}
        drawn = {name: [] for name in peers}
        for _ in range(RUNS):
            for name, argv in peers.items():
                launch = Launch(argv, environment(root))
                mapped[name].append(launch.wait_mapped())
                drawn[name].append(launch.wait_drawn())
                launch.stop()
                time.sleep(0.3)
        for name in peers:
            print(f"shell: {name}: spawn to first map {statistics.median(mapped[name]) * 1000:.0f} ms, "
                  f"to first drawn frame {statistics.median(drawn[name]) * 1000:.0f} ms (median of {RUNS})")
        print(f"shell: first map zantorel / mupdf-gl = "
              f"{statistics.median(mapped['zantorel']) / statistics.median(mapped['mupdf-gl']):.2f}")
        print(f"shell: first drawn frame zantorel / mupdf-gl = "
              f"{statistics.median(drawn['zantorel']) / statistics.median(drawn['mupdf-gl']):.2f}")

        idle, per_move = {}, {}
        frames = []
        for name, argv in peers.items():
            env = environment(root, log_frames=(name == "zantorel"))
            log_dir = env["XDG_STATE_HOME"]
            launch = Launch(argv, env)
            launch.wait_mapped()
            launch.wait_drawn()
            time.sleep(2)
            # A process that has ended uses no more processor time: read only while it runs.
            before = cpu_seconds(running(launch.proc, name))
            time.sleep(IDLE_SECONDS)
            idle[name] = cpu_seconds(running(launch.proc, name)) - before
            before = cpu_seconds(running(launch.proc, name))
            sweep(launch)
            time.sleep(0.5)
            per_move[name] = (cpu_seconds(running(launch.proc, name)) - before) / SWEEP_MOVES
            launch.stop()
            if name == "zantorel":
                log = os.path.join(log_dir, "zantorel", "logs", "zantorel.log")
                if not os.path.exists(log):
                    raise NotMeasured(f"shell: zantorel wrote no log at {log}, so no frame times")
                with open(log) as f:
                    frames = [int(line.rsplit(" ", 1)[1]) for line in f if "zantorel::frame: frame" in line]
        for name in peers:
            print(f"shell: {name}: CPU while idle for {IDLE_SECONDS} s: {idle[name] * 1000:.0f} ms; "
                  f"CPU per pointer move over a sweep of {SWEEP_MOVES}: {per_move[name] * 1e6:.0f} us")
        sweep_frames = frames[-SWEEP_MOVES:] if len(frames) > SWEEP_MOVES else frames
        if not sweep_frames:
            raise NotMeasured("shell: zantorel logged no frame times over the sweep")
        print(f"shell: zantorel frame CPU over the sweep ({len(sweep_frames)} frames): "
              f"p50 {percentile(sweep_frames, 50)} us, p95 {percentile(sweep_frames, 95)} us, "
              f"p99 {percentile(sweep_frames, 99)} us")


if __name__ == "__main__":
    run_bench(main)
