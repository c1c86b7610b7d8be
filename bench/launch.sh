#!/usr/bin/env bash
# Launch of the program itself to page 1's pixels against mupdf-gl, both on the same Xvfb
# with Mesa's software renderer, median of 5 (launch_bench.py).
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
small=/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf
large=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
[[ -x "$program" ]] || { echo "launch: $program missing"; exit 1; }
for file in "$small" "$large"; do
  [[ -f "$file" ]] || { echo "launch: $file missing, skipped"; exit 0; }
done
for tool in mupdf-gl mutool xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "launch: $tool missing, skipped"; exit 0; }
done
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "launch: python3-xlib missing, skipped"; exit 0; }
exec xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 "$here/launch_bench.py" "$program" "$small" "$large"
