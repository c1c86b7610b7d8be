#!/usr/bin/env bash
# Redaction against peer tools on the same input, in the same run, whole process
# against whole process:
# - ztredact rewrite of every page of pgfmanual.pdf with one area over its first line,
#   against mutool draw -F stext of the whole file (aim <= 2);
# - ztredact rewrite of a page drawing a 6000 x 4000 Flate image with an area over part
#   of it, against pdfimages -png of that file (aim <= 1.5);
# - ztredact rewrite of a 300-page tagged file marked on every page (the structure
#   clean-up of every page), against pdfinfo -struct-text of it (aim <= 2).
# Every output is checked with qpdf --check. Best wall time with its peak memory, and
# the ratios ours/peer.
set -uo pipefail
source "$(dirname "$0")/best_time.bash"
build=${1:?build dir}
ztredact="$build/tools/ztredact/ztredact"
[[ -x "$ztredact" ]] || { echo "redact: $ztredact not built: not measured"; exit 1; }
for tool in mutool pdfimages pdfinfo qpdf; do
  command -v $tool >/dev/null || { echo "redact: $tool missing: not measured"; exit 1; }
done
pdf=${ZT_BENCH_REDACT_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
runs=${ZT_BENCH_RUNS:-3}
[[ -f "$pdf" ]] || { echo "redact: $pdf missing: not measured"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

measure() { best_time_and_memory redact "$runs" "$tmp" "$@"; }

report() {
  local what=$1 peer=$2 o_t=$3 o_m=$4 p_t=$5 p_m=$6 aim=$7
  printf 'redact: %-9s ours %7.3f s %8d KiB   %s %7.3f s %8d KiB   ours/peer: time %.2f (aim <= %s), memory %.2f\n' \
    "$what" "$o_t" "$o_m" "$peer" "$p_t" "$p_m" "$(echo "$o_t / $p_t" | bc -l)" "$aim" "$(echo "$o_m / $p_m" | bc -l)"
}

checked() { qpdf --check "$1" > /dev/null 2>&1 || not_measured "redact: qpdf --check failed on $1"; }

echo "input: $pdf ($(stat -c %s "$pdf") bytes)"
read -r o_t o_m < <(measure "$tmp/pages.pdf" "$ztredact" rewrite "$pdf" all 60,756,540,776 "$tmp/pages.pdf")
"$ztredact" rewrite "$pdf" all 60,756,540,776 "$tmp/pages.pdf"
checked "$tmp/pages.pdf"
read -r p_t p_m < <(measure "$tmp/stext.xml" mutool draw -q -F stext -o "$tmp/stext.xml" "$pdf")
report pages mutool "$o_t" "$o_m" "$p_t" "$p_m" 2

python3 "$(dirname "$0")/redact_files.py" image "$tmp/image.pdf"
read -r o_t o_m < <(measure "$tmp/image-out.pdf" "$ztredact" rewrite "$tmp/image.pdf" 1 100,100,300,200 "$tmp/image-out.pdf")
checked "$tmp/image-out.pdf"
mkdir -p "$tmp/png"
read -r p_t p_m < <(measure "$tmp/png/img-000.png" pdfimages -png "$tmp/image.pdf" "$tmp/png/img")
report image pdfimages "$o_t" "$o_m" "$p_t" "$p_m" 1.5

python3 "$(dirname "$0")/redact_files.py" tagged "$tmp/tagged.pdf" 300
read -r o_t o_m < <(measure "$tmp/tagged-out.pdf" "$ztredact" rewrite "$tmp/tagged.pdf" all 60,750,400,790 "$tmp/tagged-out.pdf")
"$ztredact" rewrite "$tmp/tagged.pdf" all 60,750,400,790 "$tmp/tagged-out.pdf"
checked "$tmp/tagged-out.pdf"
read -r p_t p_m < <(measure "$tmp/struct.txt" sh -c 'pdfinfo -struct-text "$0" > "$1"' "$tmp/tagged.pdf" "$tmp/struct.txt")
report structure "pdfinfo" "$o_t" "$o_m" "$p_t" "$p_m" 2
end_bench
