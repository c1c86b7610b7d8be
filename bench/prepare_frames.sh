#!/usr/bin/env bash
# The interface thread's frame times while a 5,000-widget form (500 on one page) is
# prepared on the canvas (hover, marquee, drag) and while 100 widgets of a 2,000-field
# form are distributed, from the program's own frame statistics, driven over the control
# channel under Xvfb (see prepare_frames_bench.py); aim: p99 and longest frame under 16.7 ms.
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
[[ -x "$program" ]] || { echo "prepare frames: $program missing"; exit 1; }
command -v Xvfb >/dev/null || { echo "prepare frames: Xvfb missing"; exit 1; }
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/prepare_frames_bench.py" "$program"
