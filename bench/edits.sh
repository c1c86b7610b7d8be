#!/usr/bin/env bash
# Saving a changed document in place as the frame waits for it (bench_edits save: the
# save step alone, timed inside the process after opening and editing), against qpdf
# writing the same file anew, on the same long real PDF in the same run. Best of five;
# both outputs are checked with qpdf --check.
set -euo pipefail
build=${1:?build dir}
file=${ZT_BENCH_EDITS_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
ours="$build/bench/bench_edits"
[[ -f "$file" ]] || { echo "edits: $file missing, skipped"; exit 0; }
[[ -x "$ours" ]] || { echo "edits: $ours not built, skipped"; exit 0; }
command -v qpdf >/dev/null || { echo "edits: qpdf missing, skipped"; exit 0; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

now() { date +%s.%N; }
best_ours=999999 best_peer=999999
for run in 1 2 3 4 5; do
  out=$("$ours" save "$file" "$tmp/ours.pdf")
  o=$(echo "${out%% ms*} / 1000" | bc -l)
  best_ours=$(echo "if ($o < $best_ours) $o else $best_ours" | bc -l)
  t0=$(now); qpdf "$file" "$tmp/peer.pdf"; t1=$(now)
  p=$(echo "$t1 - $t0" | bc -l)
  best_peer=$(echo "if ($p < $best_peer) $p else $best_peer" | bc -l)
done
qpdf --check "$tmp/ours.pdf" > /dev/null 2>&1 || echo "edits: qpdf --check FAILED on our saved file"
qpdf --check "$tmp/peer.pdf" > /dev/null 2>&1 || echo "edits: qpdf --check FAILED on qpdf's file"
echo "edits: $(pdfinfo "$file" 2>/dev/null | awk '/^Pages:/ {print $2}') pages, $(stat -c %s "$file") bytes"
printf 'edits: save in place: ours %.3f s, qpdf rewrite %.3f s, ratio ours/peer %.2f (aim <= 1.5)\n' \
  "$best_ours" "$best_peer" "$(echo "$best_ours / $best_peer" | bc -l)"
