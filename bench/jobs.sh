#!/usr/bin/env bash
# The engine's side of edits and outputs that must not hold the frame (bench_jobs,
# timed inside the process after the document is open), on the same files and in
# the same run as the peers, best of three each:
#   rotate one page: pgfmanual (1,321 pages) against xyguide (16 pages), aim <= 3
#     (flat in the page count), and against qpdf --rotate=+90:700 writing the whole
#     file, aim <= 0.1
#   save in place after one rotation (the save job: update written with fsync, read
#     back) against qpdf FILE --rotate=+90:700 out.pdf, aim <= 1.0; the full rewrite too
#   split into single pages (the split job) against qpdf --split-pages, aim <= 1.0,
#     and peak memory against qpdf's
# Every written file is checked with qpdf.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
long=${ZT_BENCH_LONG_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
short=${ZT_BENCH_SHORT_PDF:-/usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf}
ours="$build/bench/bench_jobs"
[[ -f "$long" && -f "$short" ]] || { echo "jobs: $long or $short missing: not measured"; exit 1; }
[[ -x "$ours" ]] || { echo "jobs: $ours not built: not measured"; exit 1; }
command -v qpdf >/dev/null || { echo "jobs: qpdf missing: not measured"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

now() { date +%s.%N; }
min() { echo "if ($1 < $2) $1 else $2" | bc -l; }
seconds_of() { echo "${1%% ms*} / 1000" | bc -l; }
ratio() { echo "$1 / $2" | bc -l; }
check() { qpdf --check "$1" > /dev/null 2>&1 || not_measured "jobs: qpdf --check failed on $1"; }
page=700

rot_long=999999 rot_short=999999 rot_peer=999999
save_ours=999999 save_full=999999 save_peer=999999
split_ours=999999 split_peer=999999 rss_ours=0 rss_peer=0
for run in 1 2 3; do
  rot_long=$(min "$(seconds_of "$(ran "$ours" rotate "$long" $page)")" "$rot_long")
  rot_short=$(min "$(seconds_of "$(ran "$ours" rotate "$short" 1)")" "$rot_short")
  t0=$(now); qpdf --rotate=+90:$page "$long" "$tmp/peer-rot.pdf"; t1=$(now)
  rot_peer=$(min "$(echo "$t1 - $t0" | bc -l)" "$rot_peer")

  cp "$long" "$tmp/copy.pdf"
  out=$(ran "$ours" save "$tmp/copy.pdf" $page)
  save_ours=$(min "$(seconds_of "$out")" "$save_ours")
  full=${out##*full rewrite }
  save_full=$(min "$(seconds_of "$full")" "$save_full")
  t0=$(now); qpdf "$long" --rotate=+90:$page "$tmp/peer-save.pdf"; t1=$(now)
  save_peer=$(min "$(echo "$t1 - $t0" | bc -l)" "$save_peer")

  rm -rf "$tmp/split-ours" "$tmp/split-peer"; mkdir "$tmp/split-ours" "$tmp/split-peer"
  out=$(ran "$ours" split "$long" "$tmp/split-ours")
  split_ours=$(min "$(seconds_of "$out")" "$split_ours")
  kib=${out##*peak memory }; kib=${kib%% KiB*}
  (( kib > rss_ours )) && rss_ours=$kib
  t0=$(now); /usr/bin/time -f %M -o "$tmp/peer-rss" qpdf --split-pages "$long" "$tmp/split-peer/part-%d.pdf"; t1=$(now)
  split_peer=$(min "$(echo "$t1 - $t0" | bc -l)" "$split_peer")
  kib=$(tail -1 "$tmp/peer-rss"); (( kib > rss_peer )) && rss_peer=$kib
done

check "$tmp/copy.pdf"; check "$tmp/copy.pdf.full.pdf"; check "$tmp/peer-save.pdf"
rot=$(pdfinfo -f $page -l $page "$tmp/copy.pdf" | awk '/rot:/ {print $NF}')
[[ "$rot" == "90" ]] || not_measured "jobs: saved file shows page $page turned by '$rot', not 90"
ours_parts=$(ls "$tmp/split-ours" | wc -l); peer_parts=$(ls "$tmp/split-peer" | wc -l)
[[ "$ours_parts" == "$peer_parts" ]] || not_measured "jobs: split failed: $ours_parts files, qpdf made $peer_parts"
for f in "$tmp"/split-ours/part-1.pdf "$tmp"/split-ours/part-$page.pdf "$tmp"/split-ours/part-$ours_parts.pdf; do
  check "$f"
  [[ "$(qpdf --show-npages "$f")" == 1 ]] || not_measured "jobs: $f does not hold one page"
done

printf 'jobs: rotate page %d: pgfmanual %.2f ms, xyguide %.2f ms, ratio %.2f (aim <= 3); qpdf --rotate %.3f s, ratio ours/peer %.5f (aim <= 0.1)\n' \
  $page "$(echo "$rot_long * 1000" | bc -l)" "$(echo "$rot_short * 1000" | bc -l)" "$(ratio "$rot_long" "$rot_short")" \
  "$rot_peer" "$(ratio "$rot_long" "$rot_peer")"
printf 'jobs: save in place after one rotation: ours %.3f s (update), full rewrite %.3f s, qpdf %.3f s, ratio update/peer %.2f, full/peer %.2f (aim <= 1.0)\n' \
  "$save_ours" "$save_full" "$save_peer" "$(ratio "$save_ours" "$save_peer")" "$(ratio "$save_full" "$save_peer")"
printf 'jobs: split into %d single pages: ours %.3f s, qpdf --split-pages %.3f s, ratio ours/peer %.2f (aim <= 1.0)\n' \
  "$ours_parts" "$split_ours" "$split_peer" "$(ratio "$split_ours" "$split_peer")"
printf 'jobs: split peak memory: ours %d KiB (document open), qpdf %d KiB, ratio %.2f\n' \
  "$rss_ours" "$rss_peer" "$(ratio "$rss_ours" "$rss_peer")"
end_bench
