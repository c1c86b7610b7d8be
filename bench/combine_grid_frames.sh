#!/usr/bin/env bash
# The interface thread's frame times while the Combine Files grid of a 500-page file's
# cards scrolls as their pictures arrive, in the real window, from the program's own
# frame statistics, driven over the control channel and xdotool's wheel under Xvfb (see
# combine_grid_frames_bench.py); aim: p99 under 16.7 ms.
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
[[ -x "$program" ]] || { echo "combine grid frames: $program missing"; exit 1; }
for tool in Xvfb qpdf xdotool; do command -v "$tool" >/dev/null || { echo "combine grid frames: $tool missing"; exit 1; }; done
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/combine_grid_frames_bench.py" "$program"
