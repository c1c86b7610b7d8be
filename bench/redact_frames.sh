#!/usr/bin/env bash
# The interface thread's frame times while "Find text and redact" marks every "the" of
# pgfmanual.pdf in the real window, from the program's own frame statistics, driven over
# the control channel under Xvfb (see redact_frames_bench.py); aim: p99 and longest frame
# under 16.7 ms.
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
[[ -x "$program" ]] || { echo "redact frames: $program missing"; exit 1; }
command -v Xvfb >/dev/null || { echo "redact frames: Xvfb missing"; exit 1; }
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/redact_frames_bench.py" "$program"
