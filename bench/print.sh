#!/usr/bin/env bash
# Printing on one long real PDF, in the same run:
# - the print-ready PDF at 4 pages per sheet (ztprint ready --layout multiple:4) against
#   CUPS's pdftopdf laying out the same file 4-up (cupsfilter -m application/vnd.cups-pdf
#   -o number-up=4; with -m application/pdf cupsfilter would pass the file through
#   untouched), best wall time of three with the peak memory of that run; aim <= 1.5;
# - reading that print-ready PDF back as the print back end does: read_print_ready_pdf
#   timed inside the process on the bytes in memory (as the back end gets them), median
#   of 21, against the whole qpdf --show-npages run on the file, best of five; aim <= 1.
#   The whole ztprint read run (start-up, loading the file into memory, the listing) is
#   shown beside it;
# - sheet planning for the print dialog's preview (every page 16-up, and as 400 %
#   posters with crop marks) as a share of a 16.7 ms frame.
# Both PDFs are checked with qpdf --check and their sheet counts compared.
set -uo pipefail
build=${1:?build dir}
ours="$build/tools/ztprint/ztprint"
bench="$build/bench/bench_print"
pdf=${ZT_BENCH_PRINT_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
[[ -x "$ours" ]] || { echo "print: $ours not built: not measured"; exit 1; }
[[ -x "$bench" ]] || { echo "print: $bench not built (configure with -DZT_BENCH=ON): not measured"; exit 1; }
[[ -f "$pdf" ]] || { echo "print: $pdf missing: not measured"; exit 1; }
[[ -x /usr/bin/time ]] || { echo "print: /usr/bin/time missing (Debian package time): not measured"; exit 1; }
command -v qpdf >/dev/null || { echo "print: qpdf missing: not measured"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/best_time.bash"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "input: $pdf ($(stat -c %s "$pdf") bytes, $(qpdf --show-npages "$pdf") pages)"

# measure OUT CMD...: best wall seconds of three runs and the peak RSS (KiB) of that run.
measure() {
  local out=$1; shift
  local best=999999 best_rss=0
  for run in 1 2 3; do
    /usr/bin/time -f '%e %M' -o "$tmp/time.txt" sh -c '"$@" > "$0"' "$out" "$@" 2> "$tmp/log.txt" ||
      { not_measured "print: failed: $* $(tail -n 2 "$tmp/log.txt" | tr '\n' ' ')"; return 1; }
    read -r wall rss < "$tmp/time.txt"
    if (( $(echo "$wall < $best" | bc -l) )); then best=$wall; best_rss=$rss; fi
  done
  echo "$best $best_rss"
}

check() {
  qpdf --check "$1" > "$tmp/check.txt" 2>&1 || not_measured "print: qpdf --check failed on $1: $(tail -n 2 "$tmp/check.txt")"
}

read -r o_t o_m < <(measure "$tmp/log-ours.txt" "$ours" ready "$pdf" "$tmp/ours.pdf" --layout multiple:4)
check "$tmp/ours.pdf"
if command -v cupsfilter >/dev/null; then
  read -r c_t c_m < <(measure "$tmp/cups.pdf" cupsfilter -m application/vnd.cups-pdf -o number-up=4 "$pdf")
  check "$tmp/cups.pdf"
  printf 'print: 4-up print-ready PDF: ours %.2f s %d KiB (%d sheets), cupsfilter %.2f s %d KiB (%d sheets); ours/cupsfilter: time %.2f (aim <= 1.5), memory %.2f\n' \
    "$o_t" "$o_m" "$(qpdf --show-npages "$tmp/ours.pdf")" "$c_t" "$c_m" "$(qpdf --show-npages "$tmp/cups.pdf")" \
    "$(echo "$o_t / $c_t" | bc -l)" "$(echo "$o_m / $c_m" | bc -l)"
else
  not_measured "print: 4-up print-ready PDF: cupsfilter missing (Debian package cups)"
fi

r_o=$(best_of_five "$ours" read "$tmp/ours.pdf")
r_q=$(best_of_five qpdf --show-npages "$tmp/ours.pdf")
read -r sheets r_med r_best < <(ran "$bench" read "$tmp/ours.pdf")
printf 'print: reading it back: read_print_ready_pdf %s ms (%s sheets), qpdf --show-npages %.1f ms, ratio %.2f (aim <= 1); the whole ztprint read run %.1f ms\n' \
  "$r_med" "$sheets" "$(echo "$r_q * 1000" | bc -l)" "$(echo "$r_med / ($r_q * 1000)" | bc -l)" "$(echo "$r_o * 1000" | bc -l)"

while read -r layout sheets median best; do
  printf 'print: plan_print_sheets %s: %s sheets, median %s us = %.1f %% of a 16.7 ms frame\n' \
    "$layout" "$sheets" "$median" "$(echo "$median / 167" | bc -l)"
done < <(ran "$bench" plan "$pdf")
end_bench
