#!/usr/bin/env bash
# The Pages panel's thumbnails of a long PDF scrolled by wheel notches under Xvfb: the
# interface thread's CPU per frame (p50/p95/p99/max, aim p99 < 16.7 ms) and the frames that
# rendered inline (see thumbnails_bench.py).
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
pdf=${ZT_BENCH_THUMBNAILS_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
[[ -x "$program" ]] || { echo "thumbnails: $program missing"; exit 1; }
[[ -f "$pdf" ]] || { echo "thumbnails: $pdf missing: not measured"; exit 1; }
for tool in xvfb-run xdotool qpdf; do
  command -v "$tool" >/dev/null || { echo "thumbnails: $tool missing: not measured"; exit 1; }
done
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "thumbnails: python3-xlib missing: not measured"; exit 1; }
exec xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 "$here/thumbnails_bench.py" "$program" "$pdf"
