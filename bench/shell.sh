#!/usr/bin/env bash
# The window's start-up, idle and per-frame cost against mupdf-gl on the same PDF,
# both under the same Xvfb with Mesa's software renderer (see shell_bench.py).
set -euo pipefail
# The X server runs with -noreset: it would reset whenever its last client leaves, and
# a launch connecting at that moment is refused.
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
file=${ZT_SHELL_BENCH_FILE:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
program="$build/apps/zantorel/zantorel"
[[ -f "$file" ]] || { echo "shell: $file missing: not measured"; exit 1; }
[[ -x "$program" ]] || { echo "shell: $program missing"; exit 1; }
for tool in mupdf-gl xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "shell: $tool missing: not measured"; exit 1; }
done
/usr/bin/python3 -c "import Xlib" 2>/dev/null || { echo "shell: python3-xlib missing: not measured"; exit 1; }
exec xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" /usr/bin/python3 "$here/shell_bench.py" "$program" "$file"
