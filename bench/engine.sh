#!/usr/bin/env bash
# From bytes to the first page drawn: open_and_add of a large PDF and page 1 rendered
# through its render pool, against mutool draw of page 1 of the same file (both at
# 72 dpi, whole process timed). Then one SetDocumentInfo edit plus an incremental
# save_bytes of the same file, reported on its own.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
file=${ZT_BENCH_ENGINE_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
ours="$build/bench/bench_engine"
[[ -f "$file" ]] || { echo "engine: $file missing: not measured"; exit 1; }
[[ -x "$ours" ]] || { echo "engine: $ours not built: not measured"; exit 1; }
command -v mutool >/dev/null || { echo "engine: mutool missing: not measured"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

now() { date +%s.%N; }
best_ours=999999 best_peer=999999
for run in 1 2 3 4 5; do
  t0=$(now); "$ours" first-page "$file" > "$tmp/ours.txt"; t1=$(now)
  mutool draw -q -r 72 -o "$tmp/peer.pnm" "$file" 1 >/dev/null 2>&1; t2=$(now)
  o=$(echo "$t1 - $t0" | bc -l); p=$(echo "$t2 - $t1" | bc -l)
  best_ours=$(echo "if ($o < $best_ours) $o else $best_ours" | bc -l)
  best_peer=$(echo "if ($p < $best_peer) $p else $best_peer" | bc -l)
done
echo "engine: $(cat "$tmp/ours.txt")"
printf 'engine: first page: ours %.3f s, mutool draw %.3f s, ratio ours/peer %.2f (aim <= 1.5)\n' \
  "$best_ours" "$best_peer" "$(echo "$best_ours / $best_peer" | bc -l)"
echo "engine: $(ran "$ours" edit-save "$file")"
# The same edit on a short document, to show that its time does not follow the page count.
small=${ZT_BENCH_ENGINE_SMALL_PDF:-/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf}
if [[ -f "$small" ]]; then
  echo "engine (short document): $(ran "$ours" edit-save "$small")"
else
  not_measured "engine: $small missing"
fi
end_bench
