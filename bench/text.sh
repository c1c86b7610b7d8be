#!/usr/bin/env bash
# Page text of 100 pages: zttext against `mutool draw -F stext` and pdftotext on
# the same pages, in the same run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
file=${ZT_TEXT_BENCH_FILE:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
first=${ZT_TEXT_BENCH_FIRST:-1}
last=${ZT_TEXT_BENCH_LAST:-100}
zttext="$build/tools/zttext/zttext"
[[ -f "$file" ]] || { echo "text: $file missing: not measured"; exit 1; }
[[ -x "$zttext" ]] || { echo "text: $zttext missing"; exit 1; }
command -v mutool >/dev/null || { echo "text: mutool missing: not measured"; exit 1; }
command -v pdftotext >/dev/null || { echo "text: pdftotext missing: not measured"; exit 1; }

seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >/dev/null 2>&1; t1=$(date +%s.%N); echo "$t1 - $t0" | bc -l; }
best() {  # the best of three runs
  local b="" s
  for _ in 1 2 3; do
    s=$(seconds "$@")
    if [[ -z "$b" ]] || (( $(echo "$s < $b" | bc -l) )); then b=$s; fi
  done
  echo "$b"
}
ours=$(best "$zttext" "$file" "$first-$last")
mu=$(best mutool draw -q -F stext -o /dev/null "$file" "$first-$last")
pages=$((last - first + 1))
ptt=$(best pdftotext -f "$first" -l "$last" "$file" /dev/null)
printf 'text: %d pages: zttext %.2fs, mutool stext %.2fs, pdftotext %.2fs\n' "$pages" "$ours" "$mu" "$ptt"
printf 'text: zttext / pdftotext = %.2f\n' "$(echo "$ours / $ptt" | bc -l)"
printf 'text: zttext / mutool stext = %.2f (aim <= 1.0)\n' "$(echo "$ours / $mu" | bc -l)"
end_bench
