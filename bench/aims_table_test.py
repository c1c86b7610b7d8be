#!/usr/bin/python3
"""The aims table reads the figure each bench line gives before its aim."""
import sys

sys.path.insert(0, sys.argv[1] if len(sys.argv) > 1 else ".")
from aims_table import rows  # noqa: E402

CASES = [
    ("render: pool throughput / synchronous = 3.43x (aim >= 4)", "3.43x", "SHORT"),
    ("xfa layout, 280 pages: ours 87 ms (81-94), xmllint 61 ms (58-68), 9 pairs at load 16.6: "
     "ours / xmllint = 1.41 (pairs 1.20-1.56) (aim <= 4) met", "1.41", "met"),
    ("document_script: loop ztjs / python3 = 0.82 (lowest 0.48, highest 1.29 of the turns) (aim <= 3)", "0.82", "met"),
    ("pageview: 100 % wheel: frame wall ms p50 17.21, p99 56.70, max 71.79; frames over 50 ms 46 (aim 0)", "46",
     "SHORT"),
    ("prepare frames: dragging a widget: 22 frames, interface thread CPU p50 6.63 ms, p99 10.61 ms, longest "
     "10.61 ms (aim < 16.7 ms); longest wall 31.1 ms", "10.61 ms", "met"),
    ("xfa_script: request p50 / long-lived heap = 2.7 (aim < 3) at load 17.69", "2.7", "met"),
]
failures = 0
for line, figure, verdict in CASES:
    found = list(rows(["== x.sh", line]))
    got = (found[0][2], found[0][4]) if found else None
    if got != (figure, verdict):
        failures += 1
        print(f"FAILED: {line!r}: read {got}, wanted {(figure, verdict)}")
print("aims table: every line read as wanted" if not failures else "aims table: lines misread")
sys.exit(1 if failures else 0)
