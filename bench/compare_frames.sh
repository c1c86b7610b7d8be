#!/usr/bin/env bash
# The interface thread's frame times while Compare Files compares two 1,000-page versions
# of a document in the real window (2% of the words changed), from the program's own
# frame statistics, driven over the control channel under Xvfb (see
# compare_frames_bench.py); aim: p99 under 16.7 ms.
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
[[ -x "$program" ]] || { echo "compare frames: $program missing"; exit 1; }
command -v Xvfb >/dev/null || { echo "compare frames: Xvfb missing"; exit 1; }
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/compare_frames_bench.py" "$program"
