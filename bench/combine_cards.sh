#!/usr/bin/env bash
# The pictures of an expanded Combine Files row against pdftoppm, in the same run:
#   300 pages of pgfmanual as one file, every page pictured through the view's picture
#   store as the expanded row's cards ask for them (bench_combine cards: three render
#   threads, 768 pixels on the long side) against three pdftoppm -scale-to 768 runs over
#   a third of the pages each, side by side; aim: at most 1.5 times.
# Best wall time of the runs with its peak memory, and the ratio ours/peer. The frames
# of the window while the cards fill are combine_frames.sh's business for adding files.
set -uo pipefail
build=${1:?build dir}
ours="$build/bench/bench_combine"
manual=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
[[ -x "$ours" ]] || { echo "combine cards: $ours not built"; exit 1; }
[[ -f "$manual" ]] || { echo "combine cards: $manual missing (texlive-doc)"; exit 1; }
for tool in qpdf pdftoppm bc /usr/bin/time; do command -v $tool >/dev/null || { echo "combine cards: $tool missing"; exit 1; }; done
runs=${ZT_BENCH_RUNS:-3}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$here/best_time.bash"
measure() { best_time_and_memory combine_cards "$runs" "$tmp" "$@"; }

qpdf --empty --pages "$manual" 1-300 -- "$tmp/cards.pdf"
mkdir -p "$tmp/peer"
"$ours" cards "$tmp/cards.pdf" 595.276 841.89 || not_measured "combine cards: failed to picture the pages"
read -r o_t o_m < <(measure "$tmp/none" "$ours" cards "$tmp/cards.pdf" 595.276 841.89)
read -r p_t p_m < <(measure "$tmp/none" bash -c '
  for part in "1 100" "101 200" "201 300"; do
    set -- $part
    pdftoppm -f "$1" -l "$2" -scale-to 768 "'"$tmp/cards.pdf"'" "'"$tmp/peer"'/p$1" &
  done
  wait')
[[ "$(ls "$tmp/peer" | wc -l)" == 300 ]] || not_measured "combine cards: pdftoppm did not draw 300 pages"
printf 'combine cards of 300 pages: ours %.3f s %d KiB   3 x pdftoppm -scale-to 768 %.3f s %d KiB   ours/peer: time %.2f (aim <= 1.5)\n' \
  "$o_t" "$o_m" "$p_t" "$p_m" "$(echo "$o_t / $p_t" | bc -l)"
end_bench
