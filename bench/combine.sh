#!/usr/bin/env bash
# Combining files against qpdf on the same inputs, in the same run:
#   20 PDFs of 100 pages joined as the Combine Files view's job does (bench_combine join)
#   against qpdf --empty --pages ... --; aim: at most 1.5 times;
#   a folder of 200 PDFs checked as adding them to the view checks them (bench_combine
#   check) against a loop of qpdf --show-npages over the same files; aim: at most 2 times.
# Best wall time of the runs with its peak memory, and the ratios ours/peer.
set -uo pipefail
build=${1:?build dir}
ours="$build/bench/bench_combine"
manual=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
[[ -x "$ours" ]] || { echo "combine: $ours not built"; exit 1; }
[[ -f "$manual" ]] || { echo "combine: $manual missing (texlive-doc)"; exit 1; }
for tool in qpdf bc /usr/bin/time; do command -v $tool >/dev/null || { echo "combine: $tool missing"; exit 1; }; done
runs=${ZT_BENCH_RUNS:-3}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$here/best_time.bash"
measure() { best_time_and_memory combine "$runs" "$tmp" "$@"; }

mkdir -p "$tmp/twenty" "$tmp/folder"
for i in $(seq 0 19); do
  qpdf --empty --pages "$manual" "$((i * 60 + 1))-$((i * 60 + 100))" -- "$tmp/twenty/part$i.pdf"
done
for i in $(seq 0 199); do
  qpdf --empty --pages "$manual" "$((i * 6 + 1))-$((i * 6 + 1 + i % 5))" -- "$tmp/folder/file$i.pdf"
done
twenty=("$tmp"/twenty/part{0..19}.pdf)
echo "input: 20 files of 100 pages ($(du -sh "$tmp/twenty" | cut -f1)), 200 files of 1 to 5 pages; best of $runs"

read -r j_t j_m < <(measure "$tmp/ours.pdf" "$ours" join "$tmp/ours.pdf" "${twenty[@]}")
"$ours" join "$tmp/ours.pdf" "${twenty[@]}" || not_measured "combine: our join failed"
qpdf --check "$tmp/ours.pdf" > /dev/null 2>&1 || not_measured "combine: qpdf --check failed on the combined file"
[[ "$(qpdf --show-npages "$tmp/ours.pdf")" == 2000 ]] || not_measured "combine: the combined file does not have 2000 pages"
read -r q_t q_m < <(measure "$tmp/peer.pdf" qpdf --empty --pages "${twenty[@]}" -- "$tmp/peer.pdf")
printf 'combine 20 files: ours %.3f s %d KiB   qpdf --empty --pages %.3f s %d KiB   ours/peer: time %.2f (aim <= 1.5)\n' \
  "$j_t" "$j_m" "$q_t" "$q_m" "$(echo "$j_t / $q_t" | bc -l)"

folder=("$tmp"/folder/*.pdf)
read -r c_t c_m < <(measure "$tmp/none" "$ours" check "${folder[@]}")
read -r n_t n_m < <(measure "$tmp/none" bash -c 'for f in "$@"; do qpdf --show-npages "$f"; done > /dev/null' _ "${folder[@]}")
printf 'combine adding 200 files: ours %.3f s %d KiB   qpdf --show-npages loop %.3f s %d KiB   ours/peer: time %.2f (aim <= 2)\n' \
  "$c_t" "$c_m" "$n_t" "$n_m" "$(echo "$c_t / $n_t" | bc -l)"
end_bench
