#!/usr/bin/env bash
# The organise grid of page cards on a long PDF under Xvfb: scrolled from top to bottom
# by wheel notches at card zoom 1 and 0.5, the interface thread's CPU per frame
# (p50/p95/p99/max, aim p99 < 16.7 ms), frames that rendered inline (aim 0) and the
# thumbnail memory after the scroll against its 24 MiB budget (see organise_grid_bench.py).
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/libs/gui/app/zt_pageview_host"
pdf=${ZT_BENCH_GRID_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
[[ -x "$program" ]] || { echo "organise grid: $program missing"; exit 1; }
[[ -f "$pdf" ]] || { echo "organise grid: $pdf missing: not measured"; exit 1; }
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "organise grid: $tool missing: not measured"; exit 1; }
done
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "organise grid: python3-xlib missing: not measured"; exit 1; }
exec xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 "$here/organise_grid_bench.py" "$program" "$pdf"
