#!/usr/bin/env bash
# The interface thread's frame times during an accessibility check of a 1,000-page tagged
# PDF and on its Tags page of 10,000 tags (wheel, search), from the program's own frame
# statistics, driven over the control channel under Xvfb (see a11y_frames_bench.py);
# aim: a p99 under 16.7 ms.
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
[[ -x "$program" ]] || { echo "a11y frames: $program missing"; exit 1; }
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || { echo "a11y frames: $tool missing"; exit 1; }; done
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/a11y_frames_bench.py" "$program"
