#!/usr/bin/env bash
# The interface thread's frame times while "Mark as Confidential" runs over 10 copies of
# pgfmanual.pdf on the action worker, in the real window under Xvfb, from the program's own
# frame statistics (see actions_frames_bench.py; a build with the test hooks for the
# scripted file dialog); aim: a p99 under 16.7 ms.
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
[[ -x "$program" ]] || { echo "actions frames: $program missing: not measured"; exit 1; }
for tool in Xvfb qpdf; do command -v "$tool" >/dev/null || { echo "actions frames: $tool missing: not measured"; exit 1; }; done
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/actions_frames_bench.py" "$program" \
  "${ZT_BENCH_ACTION_COPIES:-10}"
