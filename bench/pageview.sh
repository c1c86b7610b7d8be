#!/usr/bin/env bash
# The page view against mupdf-gl on the same PDFs, both under the same Xvfb with Mesa's
# software renderer: launch to the first page pixels, frame cost while scrolling, raster
# memory and resident memory after the scroll (see pageview_bench.py); then the program's
# own launch to page 1's pixels against mupdf-gl's (launch_bench.py).
set -euo pipefail
# The X server runs with -noreset: it would reset whenever its last client leaves, and
# a launch connecting at that moment is refused.
# With --memory only the resident memory after the 100 % and the 400 % scrolls, ROUNDS
# rounds (3), each running this build's host, the hosts of the other builds given, and
# mupdf-gl in turn (PAGEVIEW_SCROLLS=100 or 400: only that scroll):
#   pageview.sh BUILD --memory [ROUNDS] [OTHER_BUILD...]
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/libs/gui/app/zt_pageview_host"
small=/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf
large=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
[[ -x "$program" ]] || { echo "pageview: $program missing"; exit 1; }
for file in "$small" "$large"; do
  [[ -f "$file" ]] || { echo "pageview: $file missing, skipped"; exit 0; }
done
for tool in mupdf-gl mutool xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "pageview: $tool missing, skipped"; exit 0; }
done
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "pageview: python3-xlib missing, skipped"; exit 0; }
if [[ "${2:-}" == --memory ]]; then
  rounds=${3:-3}
  hosts=("$program")
  for other in "${@:4}"; do hosts+=("$other/libs/gui/app/zt_pageview_host"); done
  exec xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" /usr/bin/python3 "$here/pageview_bench.py" --memory "$rounds" "$large" "${hosts[@]}"
fi
xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" /usr/bin/python3 "$here/pageview_bench.py" "$program" "$small" "$large"
# The program itself, window, settings and all, to page 1's pixels (launch_bench.py).
app="$build/apps/zantorel/zantorel"
[[ -x "$app" ]] || { echo "pageview: $app missing, its launch skipped"; exit 1; }
exec xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" /usr/bin/python3 "$here/launch_bench.py" "$app" "$small" "$large"
