#!/usr/bin/env bash
# The program's page view against mupdf-gl on the same PDF, both under the same Xvfb with
# Mesa's software renderer, in windows of the same size at the same scale: frame cost while
# scrolling at 100 % and 400 %, raster memory and resident memory after each scroll (see
# pageview_bench.py); the costliest frame of an edit with the Measure page shown
# (measure_page_frames_bench.py); then the program's launch to page 1's pixels against
# mupdf-gl's (launch_bench.py).
set -euo pipefail
# The X server runs with -noreset: it would reset whenever its last client leaves, and
# a launch connecting at that moment is refused.
# With --memory only the resident memory after the 100 % and the 400 % scrolls, ROUNDS
# rounds (3), each running this build's program, the programs of the other builds given,
# and mupdf-gl in turn (PAGEVIEW_SCROLLS=100 or 400: only that scroll):
#   pageview.sh BUILD --memory [ROUNDS] [OTHER_BUILD...]
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
small=/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf
large=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
[[ -x "$program" ]] || { echo "pageview: $program missing"; exit 1; }
for file in "$small" "$large"; do
  [[ -f "$file" ]] || { echo "pageview: $file missing"; exit 1; }
done
for tool in mupdf-gl mutool xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "pageview: $tool missing"; exit 1; }
done
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "pageview: python3-xlib missing"; exit 1; }
if [[ "${2:-}" == --memory ]]; then
  rounds=${3:-3}
  programs=("$program")
  for other in "${@:4}"; do programs+=("$other/apps/zantorel/zantorel"); done
  exec xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" /usr/bin/python3 "$here/pageview_bench.py" --memory "$rounds" "$large" "${programs[@]}"
fi
xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" /usr/bin/python3 "$here/pageview_bench.py" "$program" "$large"
# Edits on the large PDF with the Measure page of the Tools panel shown: the costliest frame
# of each edit (measure_page_frames_bench.py).
xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" /usr/bin/python3 "$here/measure_page_frames_bench.py" "$program" "$large"
# The launch, window, settings and all, to page 1's pixels (launch_bench.py).
exec xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" /usr/bin/python3 "$here/launch_bench.py" "$program" "$small" "$large"
