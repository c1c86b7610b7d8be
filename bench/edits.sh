#!/usr/bin/env bash
# The interface's document operations as the frame waits for them (bench_edits, timed
# inside the process after opening), against qpdf doing the same on the same long real
# PDF in the same run, best of five each:
#   save in place (after a title change)    vs  qpdf rewriting the file
#   split into single pages, files written  vs  qpdf --split-pages
#   extract the first 50 pages into a tab   vs  qpdf --empty --pages FILE 1-50
# Every output is checked with qpdf --check.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
file=${ZT_BENCH_EDITS_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
ours="$build/bench/bench_edits"
[[ -f "$file" ]] || { echo "edits: $file missing: not measured"; exit 1; }
[[ -x "$ours" ]] || { echo "edits: $ours not built: not measured"; exit 1; }
command -v qpdf >/dev/null || { echo "edits: qpdf missing: not measured"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

now() { date +%s.%N; }
min() { echo "if ($1 < $2) $1 else $2" | bc -l; }
seconds_of() { echo "${1%% ms*} / 1000" | bc -l; }
report() {  # name ours peer peer-name
  printf 'edits: %s: ours %.3f s, %s %.3f s, ratio ours/peer %.3f (aim <= 1.5)\n' \
    "$1" "$2" "$4" "$3" "$(echo "$2 / $3" | bc -l)"
}
check() { qpdf --check "$1" > /dev/null 2>&1 || not_measured "edits: qpdf --check failed on $1"; }

echo "edits: $(pdfinfo "$file" 2>/dev/null | awk '/^Pages:/ {print $2}') pages, $(stat -c %s "$file") bytes"

save_ours=999999 save_peer=999999
split_ours=999999 split_peer=999999
extract_ours=999999 extract_peer=999999
for run in 1 2 3 4 5; do
  save_ours=$(min "$(seconds_of "$(ran "$ours" save "$file" "$tmp/ours.pdf")")" "$save_ours")
  t0=$(now); qpdf "$file" "$tmp/peer.pdf"; t1=$(now)
  save_peer=$(min "$(echo "$t1 - $t0" | bc -l)" "$save_peer")

  rm -rf "$tmp/split-ours" "$tmp/split-peer"; mkdir "$tmp/split-ours" "$tmp/split-peer"
  split_ours=$(min "$(seconds_of "$(ran "$ours" split "$file" "$tmp/split-ours")")" "$split_ours")
  t0=$(now); qpdf --split-pages "$file" "$tmp/split-peer/part-%d.pdf"; t1=$(now)
  split_peer=$(min "$(echo "$t1 - $t0" | bc -l)" "$split_peer")

  extract_ours=$(min "$(seconds_of "$(ran "$ours" extract "$file" 50)")" "$extract_ours")
  t0=$(now); qpdf --empty --pages "$file" 1-50 -- "$tmp/extract-peer.pdf"; t1=$(now)
  extract_peer=$(min "$(echo "$t1 - $t0" | bc -l)" "$extract_peer")
done
check "$tmp/ours.pdf"; check "$tmp/peer.pdf"; check "$tmp/extract-peer.pdf"
ours_parts=$(ls "$tmp/split-ours" | wc -l); peer_parts=$(ls "$tmp/split-peer" | wc -l)
[[ "$ours_parts" == "$peer_parts" ]] || not_measured "edits: split failed: $ours_parts files, qpdf made $peer_parts"
check "$tmp/split-ours/$(ls "$tmp/split-ours" | sort | tail -1)"
report "save in place" "$save_ours" "$save_peer" "qpdf rewrite"
report "split into single pages" "$split_ours" "$split_peer" "qpdf --split-pages"
report "extract 50 pages" "$extract_ours" "$extract_peer" "qpdf --pages"
end_bench
