#!/usr/bin/env bash
# Frames of the real window on one long PDF, driven over the control channel under a
# private Xvfb (see canvas_frames_bench.py), in the same run as the peer:
#   find "the" open while 200 pages are scrolled: frame CPU p99 against the same scroll
#     without a query, aim <= 1.2
#   snapshot of 2000 x 2000 px: release to toast against pdftoppm of the region at the
#     same resolution, aim <= 1.5; the longest frame meanwhile, aim <= 50 ms
# An argument after the build folder runs only "find" or "snapshot".
set -euo pipefail
build=${1:?build dir}
what=${2:-all}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
pdf=${ZT_BENCH_LONG_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
[[ -x "$program" ]] || { echo "canvas frames: $program missing"; exit 1; }
[[ -f "$pdf" ]] || { echo "canvas frames: $pdf missing: not measured"; exit 1; }
for tool in Xvfb pdftoppm xclip identify; do
  command -v "$tool" >/dev/null || { echo "canvas frames: $tool missing: not measured"; exit 1; }
done
# The snapshot's region of 2000 px is 2667 px a side on screen (100 % shows 96 points an inch), so the screen is larger than that.
exec "$here/../scripts/with-xvfb" --screen 3700x3200x24 /usr/bin/python3 "$here/canvas_frames_bench.py" \
  "$program" "$pdf" "$what"
