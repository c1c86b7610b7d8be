#!/usr/bin/python3
"""Runs a program and names the functions of its executable that run, in the order each
first ran.

    trace.py OUT [--pages PAGES [--preload LIBRARY]] -- PROGRAM [ARGS...]

Every function of PROGRAM's own file (its symbol table) starts with a breakpoint that
is taken once: the first thread to reach it stops, the function's first byte goes back
and the thread goes on where it was. The program runs at its normal speed apart from one
stop per function that runs, in every thread. The start addresses of the functions hit
are written to OUT, one a line (hexadecimal, relative to the file's load address), in
the order they were first reached; SIGTERM to this tracer stops the program the same
way and then writes the list of the functions reached before it: the program's way out
is not part of the run that was recorded. With --pages, the file offsets of the
program file's pages the program has mapped at that moment go to PAGES, one a line
(hexadecimal); LIBRARY is preloaded into the program (exact_pages.c, which makes those
the pages it read).
"""
import ctypes
import os
import signal
import subprocess
import sys

PTRACE_TRACEME = 0
PTRACE_PEEKUSER = 3
PTRACE_POKEUSER = 6
PTRACE_CONT = 7
PTRACE_DETACH = 17
PTRACE_SETOPTIONS = 0x4200
PTRACE_GETEVENTMSG = 0x4201
PTRACE_O_TRACECLONE = 0x08
PTRACE_O_TRACEFORK = 0x02
PTRACE_O_TRACEVFORK = 0x04
PTRACE_O_TRACEEXEC = 0x10
PTRACE_O_EXITKILL = 0x100000
PTRACE_EVENT_EXEC = 4
RIP_OFFSET = 16 * 8  # struct user_regs_struct: rip is the 17th register
WALL = 0x40000000
BREAKPOINT = 0xCC

libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.restype = ctypes.c_long
libc.ptrace.argtypes = [ctypes.c_long, ctypes.c_long, ctypes.c_void_p, ctypes.c_void_p]


def ptrace(request, pid, addr=0, data=0):
    ctypes.set_errno(0)
    result = libc.ptrace(request, pid, ctypes.c_void_p(addr), ctypes.c_void_p(data))
    if result == -1 and ctypes.get_errno():
        raise OSError(ctypes.get_errno(), os.strerror(ctypes.get_errno()))
    return result


def function_starts(program):
    """{file offset of a function's first byte} from the symbol table (nm's addresses of a
    PIE are relative to its load address)."""
    out = subprocess.run(["nm", "--defined-only", "-S", program], check=True, capture_output=True, text=True).stdout
    starts = set()
    for line in out.splitlines():
        field = line.split()
        if len(field) == 4 and field[2] in "tTwWiI" and int(field[1], 16) > 0:
            starts.add(int(field[0], 16))
    return starts


def code_ranges(program):
    """[(address, size)] of the code sections that hold functions: .text and the ordered
    part the link puts before it (cmake/ZtLinkOrder.cmake)."""
    out = subprocess.run(["readelf", "-S", "-W", program], check=True, capture_output=True, text=True).stdout
    ranges = []
    for line in out.splitlines():
        field = line.replace("[ ", "[").split()
        if len(field) > 5 and field[1] in (".text", ".text.ordered"):
            ranges.append((int(field[3], 16), int(field[5], 16)))
    if not ranges:
        raise RuntimeError(f"{program} has no .text")
    return ranges


def load_address(pid, program):
    real = os.path.realpath(program)
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            field = line.split()
            if len(field) >= 6 and field[5] == real and int(field[2], 16) == 0:
                return int(field[0].split("-")[0], 16)
    raise RuntimeError(f"{program} is not mapped in {pid}")


def mapped_pages(pid, program):
    """File offsets of the pages of `program`'s file that process `pid` has mapped."""
    real = os.path.realpath(program)
    page = os.sysconf("SC_PAGE_SIZE")
    offsets = []
    with open(f"/proc/{pid}/maps") as maps, open(f"/proc/{pid}/pagemap", "rb", buffering=0) as pagemap:
        for line in maps:
            field = line.split()
            if len(field) < 6 or field[5] != real:
                continue
            low, high = (int(x, 16) for x in field[0].split("-"))
            count = (high - low) // page
            pagemap.seek(low // page * 8)
            entries = pagemap.read(8 * count)
            for i in range(count):
                if int.from_bytes(entries[8 * i:8 * i + 8], "little") >> 63:
                    offsets.append(int(field[2], 16) + i * page)
    return offsets


class Tracer:
    def __init__(self, program, argv, pages=None, preload=None):
        self.program = program
        self.argv = argv
        self.pages = pages
        self.preload = preload
        self.hits = []
        self.original = {}
        self.memory = {}
        self.stopping = False

    def start(self):
        pid = os.fork()
        if pid == 0:
            ptrace(PTRACE_TRACEME, 0)
            env = dict(os.environ)
            if self.preload:
                env["LD_PRELOAD"] = self.preload
            os.execve(self.argv[0], self.argv, env)
        self.pid = pid
        _, status = os.waitpid(pid, WALL)
        if not os.WIFSTOPPED(status):
            raise RuntimeError("the program did not stop at its start")
        ptrace(PTRACE_SETOPTIONS, pid, 0, PTRACE_O_TRACECLONE | PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK
               | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL)
        self.base = load_address(pid, self.program)
        starts = function_starts(self.program)
        mem = os.open(f"/proc/{pid}/mem", os.O_RDWR)
        for start, size in code_ranges(self.program):
            text = bytearray(os.pread(mem, size, self.base + start))
            for offset in starts:
                if start <= offset < start + size:
                    self.original[offset] = text[offset - start]
                    text[offset - start] = BREAKPOINT
            os.pwrite(mem, bytes(text), self.base + start)
        os.close(mem)
        ptrace(PTRACE_CONT, pid, 0, 0)

    def mem(self, tgid):
        if tgid not in self.memory:
            self.memory[tgid] = os.open(f"/proc/{tgid}/mem", os.O_RDWR)
        return self.memory[tgid]

    def tgid(self, tid):
        with open(f"/proc/{tid}/status") as f:
            for line in f:
                if line.startswith("Tgid:"):
                    return int(line.split()[1])
        return tid

    def breakpoint_taken(self, tid):
        """True when tid stopped on one of the breakpoints: the byte goes back, the
        thread runs that function's first instruction."""
        rip = ptrace(PTRACE_PEEKUSER, tid, RIP_OFFSET) & 0xFFFFFFFFFFFFFFFF
        offset = rip - 1 - self.base
        if offset not in self.original:
            return False
        os.pwrite(self.mem(self.tgid(tid)), bytes([self.original[offset]]), rip - 1)
        ptrace(PTRACE_POKEUSER, tid, RIP_OFFSET, rip - 1)
        if offset not in self.seen and not self.stopping:
            self.seen.add(offset)
            self.hits.append(offset)
        return True

    def run(self):
        self.seen = set()
        while True:
            try:
                tid, status = os.waitpid(-1, WALL)
            except ChildProcessError:
                return
            except InterruptedError:
                continue
            if self.stopping_now():
                pass
            if os.WIFEXITED(status) or os.WIFSIGNALED(status):
                if tid == self.pid:
                    self.pid_done = True
                continue
            if not os.WIFSTOPPED(status):
                continue
            sig = os.WSTOPSIG(status)
            event = status >> 16
            deliver = 0
            try:
                if event == PTRACE_EVENT_EXEC and tid != self.pid:
                    # A child the program started runs another program: not ours to follow.
                    ptrace(PTRACE_DETACH, tid, 0, 0)
                    continue
                if event:
                    pass
                elif sig == signal.SIGTRAP:
                    if not self.breakpoint_taken(tid):
                        deliver = sig
                elif sig != signal.SIGSTOP:
                    deliver = sig
                ptrace(PTRACE_CONT, tid, 0, deliver)
            except (OSError, ProcessLookupError):
                pass  # the thread is gone

    def stopping_now(self):
        if self.stopping and not getattr(self, "told", False):
            self.told = True
            if self.pages:
                try:
                    offsets = mapped_pages(self.pid, self.program)
                except OSError:
                    offsets = []  # the program is gone
                with open(self.pages, "w") as f:
                    f.writelines(f"{offset:x}\n" for offset in offsets)
            try:
                os.kill(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        return self.stopping


def main():
    out = sys.argv[1]
    options = {}
    rest = sys.argv[2:]
    while rest and rest[0] in ("--pages", "--preload") and len(rest) > 1:
        options[rest[0][2:]] = rest[1]
        rest = rest[2:]
    if not rest or rest[0] != "--" or len(rest) < 2:
        raise SystemExit(__doc__)
    argv = rest[1:]
    tracer = Tracer(argv[0], argv, **options)

    def stop(signum, frame):
        tracer.stopping = True
        tracer.stopping_now()

    signal.signal(signal.SIGTERM, stop)
    tracer.start()
    tracer.run()
    with open(out, "w") as f:
        for offset in tracer.hits:
            f.write(f"{offset:x}\n")


if __name__ == "__main__":
    main()
