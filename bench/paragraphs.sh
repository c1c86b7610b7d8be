#!/usr/bin/env bash
# Paragraph detection and the previews of paragraph editing against peer tools on the
# same input, in the same run:
# - page_paragraphs on every page of pgfmanual.pdf (bench_paragraphs paragraphs)
#   against pdftotext -bbox-layout of the whole file;
# - on the page with the most lines, for its longest paragraph, where a rewrite with
#   one more letter in Helvetica would draw (one keystroke: bench_paragraphs extent; a
#   standard face, since the paragraph mixes styles) and the page
#   drawn without the paragraph (bench_paragraphs without, saved), each against
#   mutool draw -F stext of that page; the saved page checked with qpdf --check.
# Best wall time of the runs with its peak memory, and the ratios ours/peer.
set -uo pipefail
source "$(dirname "$0")/best_time.bash"
build=${1:?build dir}
bench="$build/bench/bench_paragraphs"
[[ -x "$bench" ]] || { echo "paragraphs: $bench not built, skipped"; exit 0; }
[[ -x /usr/bin/time ]] || { echo "paragraphs: /usr/bin/time missing (Debian package time), skipped"; exit 0; }
command -v pdftotext >/dev/null || { echo "paragraphs: pdftotext missing, skipped"; exit 0; }
command -v mutool >/dev/null || { echo "paragraphs: mutool missing, skipped"; exit 0; }
pdf=${ZT_BENCH_PARAGRAPHS_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
runs=${ZT_BENCH_RUNS:-3}
[[ -f "$pdf" ]] || { echo "paragraphs: $pdf missing, skipped"; exit 0; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

measure() { best_time_and_memory paragraphs "$runs" "$tmp" "$@"; }

report() {
  local what=$1 peer=$2 o_t=$3 o_m=$4 p_t=$5 p_m=$6 aim=$7
  printf 'paragraphs: %-10s ours %7.3f s %8d KiB   %s %7.3f s %8d KiB   ours/peer: time %.2f (aim <= %s), memory %.2f\n' \
    "$what" "$o_t" "$o_m" "$peer" "$p_t" "$p_m" "$(echo "$o_t / $p_t" | bc -l)" "$aim" "$(echo "$o_m / $p_m" | bc -l)"
}

echo "input: $pdf ($(stat -c %s "$pdf") bytes)"
read -r o_t o_m < <(measure "$tmp/paragraphs.txt" sh -c '"$0" paragraphs "$1" > "$2"' "$bench" "$pdf" "$tmp/paragraphs.txt")
read -r p_t p_m < <(measure "$tmp/bbox.html" pdftotext -bbox-layout "$pdf" "$tmp/bbox.html")
echo "paragraphs: $(cat "$tmp/paragraphs.txt" 2>/dev/null)"
report paragraphs pdftotext "$o_t" "$o_m" "$p_t" "$p_m" 1.5

read -r page para lines runs < <("$bench" densest "$pdf")
echo "paragraphs: densest page $page ($lines lines), paragraph $para ($runs lines)"
read -r p_t p_m < <(measure "$tmp/stext.xml" mutool draw -q -F stext -o "$tmp/stext.xml" "$pdf" "$page")
read -r o_t o_m < <(measure "$tmp/extent.txt" sh -c '"$0" extent "$1" "$2" "$3" > "$4"' "$bench" "$pdf" "$page" "$para" "$tmp/extent.txt")
echo "paragraphs: extent $(cat "$tmp/extent.txt" 2>/dev/null)"
report extent mutool "$o_t" "$o_m" "$p_t" "$p_m" 3
read -r o_t o_m < <(measure "$tmp/without.pdf" "$bench" without "$pdf" "$page" "$para" "$tmp/without.pdf")
qpdf --check "$tmp/without.pdf" > /dev/null 2>&1 || echo "paragraphs: qpdf --check FAILED on the page without the paragraph"
report without mutool "$o_t" "$o_m" "$p_t" "$p_m" 3

# A rewrite by the styled writer that grows the paragraph by three rows and moves it
# in front of the page, saved, against the same reading of the page by mutool.
read -r o_t o_m < <(measure "$tmp/grown.pdf" "$bench" grow "$pdf" "$page" "$para" "$tmp/grown.pdf")
qpdf --check "$tmp/grown.pdf" > /dev/null 2>&1 || echo "paragraphs: qpdf --check FAILED on the grown paragraph"
report grow mutool "$o_t" "$o_m" "$p_t" "$p_m" 3
