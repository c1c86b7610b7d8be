#!/usr/bin/env bash
# The page view's raster pipeline, once per frame, and a search over every page text.
# The frame has no peer: it is measured against its own aim (below 0.5 ms). The search
# is set beside `grep -o -i` over the text pdftotext extracted from the same file, and
# the window's peak memory during a search beside mupdf-gl's after opening the file
# (find_bench.py, under Xvfb).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
# The X server runs with -noreset: it would reset whenever its last client leaves, and
# a launch connecting at that moment is refused.
build=${1:?build dir}
file=${ZT_CANVAS_BENCH_FILE:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
word=${ZT_CANVAS_BENCH_WORD:-the}
bench="$build/bench/bench_canvas"
[[ -f "$file" ]] || { echo "canvas: $file missing: not measured"; exit 1; }
[[ -x "$bench" ]] || { echo "canvas: $bench missing (configure with -DZT_BENCH=ON)"; exit 1; }

read -r median p99 handovers thumbs tiles held < <(ran "$bench" frame "$file")
printf 'canvas: one pipeline frame at 400 %% (%s thumbnails, %s tiles, %s pages held): median %s us, p99 %s us, %s hand-overs\n' \
    "$thumbs" "$tiles" "$held" "$median" "$p99" "$handovers"
printf 'canvas: frame median / 500 us aim = %.2f (aim < 1)\n' "$(echo "$median / 500" | bc -l)"

read -r hits find_ms text_mib pages held peak_mib < <(ran "$bench" find "$file" "$word")
printf 'canvas: find "%s" over %s pages as they are read: %s hits, %s ms searching; at most %s MiB of page texts held (%s at the end), peak RSS %s MiB\n' \
    "$word" "$pages" "$hits" "$find_ms" "$text_mib" "$held" "$peak_mib"
if command -v pdftotext >/dev/null; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  pdftotext "$file" "$tmp/text.txt" 2>/dev/null
  t0=$(date +%s.%N)
  grep_hits=$(grep -o -i -- "$word" "$tmp/text.txt" | wc -l)
  t1=$(date +%s.%N)
  grep_ms=$(echo "($t1 - $t0) * 1000" | bc -l)
  text_kib=$(( $(stat -c %s "$tmp/text.txt") / 1024 ))
  printf 'canvas: grep -o -i over pdftotext'"'"'s text (%s KiB): %s hits in %.2f ms\n' "$text_kib" "$grep_hits" "$grep_ms"
  printf 'canvas: find / grep = %.2f (aim <= 1)\n' "$(echo "$find_ms / $grep_ms" | bc -l)"
else
  not_measured "canvas: pdftotext missing, so its comparison"
fi
app="$build/apps/zantorel/zantorel"
if [[ -x "$app" ]] && command -v mupdf-gl >/dev/null && command -v xvfb-run >/dev/null; then
  here=$(cd "$(dirname "$0")" && pwd)
  xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" /usr/bin/python3 "$here/find_bench.py" "$app" "$file" "$word"
else
  not_measured "canvas: the window search needs $app, mupdf-gl and xvfb-run"
fi
end_bench
