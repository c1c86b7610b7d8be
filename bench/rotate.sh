#!/usr/bin/env bash
# Rotating one page of a long real PDF as the interface will feel it: the edit
# through the engine, the refresh after it and page 1 drawn again (bench_engine
# rotate, timed inside the process after the document is open and page 1 drawn),
# against qpdf --rotate=+90:1 writing the rotated file, on the same file in the
# same run. Best of five each.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
file=${ZT_BENCH_ROTATE_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
ours="$build/bench/bench_engine"
[[ -f "$file" ]] || { echo "rotate: $file missing: not measured"; exit 1; }
[[ -x "$ours" ]] || { echo "rotate: $ours not built: not measured"; exit 1; }
command -v qpdf >/dev/null || { echo "rotate: qpdf missing: not measured"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

now() { date +%s.%N; }
best_ours=999999 best_peer=999999 line=""
for run in 1 2 3 4 5; do
  out=$(ran "$ours" rotate "$file")
  o=$(echo "${out%% ms*} / 1000" | bc -l)
  if (( $(echo "$o < $best_ours" | bc -l) )); then best_ours=$o; line=$out; fi
  t0=$(now); qpdf --rotate=+90:1 "$file" "$tmp/peer.pdf"; t1=$(now)
  p=$(echo "$t1 - $t0" | bc -l)
  best_peer=$(echo "if ($p < $best_peer) $p else $best_peer" | bc -l)
done
echo "rotate: $(pdfinfo "$file" 2>/dev/null | awk '/^Pages:/ {print $2}') pages; ours: $line"
printf 'rotate: page 1 by 90 degrees: ours %.3f s, qpdf --rotate=+90:1 %.3f s, ratio ours/peer %.3f (aim <= 1.0)\n' \
  "$best_ours" "$best_peer" "$(echo "$best_ours / $best_peer" | bc -l)"
end_bench
