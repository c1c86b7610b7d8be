#!/usr/bin/env bash
# Page text runs and run replacement against peer tools on the same input, in the same run:
# - read_text_runs on every page of pgfmanual.pdf (bench_edit_text runs) against
#   pdftotext -bbox-layout of the whole file;
# - replace_run_text on the longest line of the page with the most lines, then a save
#   (bench_edit_text replace), against mutool draw -F stext of that page; the output
#   checked with qpdf --check.
# Best wall time of the runs with its peak memory, and the ratios ours/peer.
set -uo pipefail
source "$(dirname "$0")/best_time.bash"
build=${1:?build dir}
bench="$build/bench/bench_edit_text"
[[ -x "$bench" ]] || { echo "edit_text: $bench not built: not measured"; exit 1; }
[[ -x /usr/bin/time ]] || { echo "edit_text: /usr/bin/time missing (Debian package time): not measured"; exit 1; }
command -v pdftotext >/dev/null || { echo "edit_text: pdftotext missing: not measured"; exit 1; }
command -v mutool >/dev/null || { echo "edit_text: mutool missing: not measured"; exit 1; }
pdf=${ZT_BENCH_EDIT_TEXT_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
runs=${ZT_BENCH_RUNS:-3}
[[ -f "$pdf" ]] || { echo "edit_text: $pdf missing: not measured"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

measure() { best_time_and_memory edit_text "$runs" "$tmp" "$@"; }

report() {
  local what=$1 peer=$2 o_t=$3 o_m=$4 p_t=$5 p_m=$6 aim=$7
  printf 'edit_text: %-8s ours %7.3f s %8d KiB   %s %7.3f s %8d KiB   ours/peer: time %.2f (aim <= %s), memory %.2f\n' \
    "$what" "$o_t" "$o_m" "$peer" "$p_t" "$p_m" "$(echo "$o_t / $p_t" | bc -l)" "$aim" "$(echo "$o_m / $p_m" | bc -l)"
}

echo "input: $pdf ($(stat -c %s "$pdf") bytes)"
read -r o_t o_m < <(measure "$tmp/runs.txt" sh -c '"$0" runs "$1" > "$2"' "$bench" "$pdf" "$tmp/runs.txt")
read -r p_t p_m < <(measure "$tmp/bbox.html" pdftotext -bbox-layout "$pdf" "$tmp/bbox.html")
echo "edit_text: $(cat "$tmp/runs.txt" 2>/dev/null)"
report runs pdftotext "$o_t" "$o_m" "$p_t" "$p_m" 1.5

read -r page lines < <(ran "$bench" densest "$pdf")
echo "edit_text: densest page $page ($lines lines)"
read -r o_t o_m < <(measure "$tmp/replaced.pdf" "$bench" replace "$pdf" "$page" "$tmp/replaced.pdf")
qpdf --check "$tmp/replaced.pdf" > /dev/null 2>&1 || not_measured "edit_text: qpdf --check failed on the replaced file"
read -r p_t p_m < <(measure "$tmp/stext.xml" mutool draw -q -F stext -o "$tmp/stext.xml" "$pdf" "$page")
report replace "mutool" "$o_t" "$o_m" "$p_t" "$p_m" 3
end_bench
