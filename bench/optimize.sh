#!/usr/bin/env bash
# The optimiser against Ghostscript's pdfwrite (/ebook) on the same 100-page 300-dpi
# grey JPEG scan, in the same run: wall time and peak memory (best of three), output
# size and the ratios ours/theirs (aims: time <= 1.5, size <= 1.1). Both outputs pass
# qpdf --check. Then the space audit of pgfmanual.pdf against qpdf --json's object
# listing of the same file (aim <= 1).
set -uo pipefail
build=${1:?build dir}
ours="$build/tools/ztoptimize/ztoptimize"
[[ -x "$ours" ]] || { echo "optimize: $ours not built: not measured"; exit 1; }
for tool in /usr/bin/time gs qpdf img2pdf cjpeg; do
  command -v "$tool" >/dev/null || { echo "optimize: $tool missing: not measured"; exit 1; }
done
count=${ZT_BENCH_OPTIMIZE_PAGES:-100}
tmp=$(mktemp -d)
source "$(dirname "$0")/best_time.bash"
trap 'rm -rf "$tmp"' EXIT

mkdir -p "$tmp/pages"
python3 "$(dirname "$0")/scan_pages.py" "$tmp/pages" "$count"
for pgm in "$tmp"/pages/*.pgm; do
  cjpeg -quality 85 -outfile "${pgm%.pgm}.jpg" "$pgm" && rm "$pgm"
done
img2pdf --imgsize 300dpi -o "$tmp/scan.pdf" "$tmp"/pages/*.jpg

check() {
  qpdf --check "$1" > "$tmp/check.txt" 2>&1 || not_measured "optimize: qpdf --check failed on $2: $(tail -n 2 "$tmp/check.txt")"
}

read -r _ o_t o_m o_s < <(best_of_three_with_rss "$tmp" ours "$tmp/ours.pdf" "$ours" run "$tmp/scan.pdf" "$tmp/ours.pdf")
read -r _ g_t g_m g_s < <(best_of_three_with_rss "$tmp" gs "$tmp/gs.pdf" gs -q -dNOPAUSE -dBATCH -dSAFER \
  -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook -sOutputFile="$tmp/gs.pdf" "$tmp/scan.pdf")
check "$tmp/ours.pdf" ztoptimize
check "$tmp/gs.pdf" gs
input=$(stat -c %s "$tmp/scan.pdf")
printf 'optimize scan (%d pages, %d bytes): ztoptimize %7.3f s %8d KiB %10d bytes\n' "$count" "$input" "$o_t" "$o_m" "$o_s"
printf 'optimize scan: gs /ebook %7.3f s %8d KiB %10d bytes   ours/gs: time %.2f (aim <= 1.5), memory %.2f, size %.3f (aim <= 1.1)\n' \
  "$g_t" "$g_m" "$g_s" "$(echo "$o_t / $g_t" | bc -l)" "$(echo "$o_m / $g_m" | bc -l)" "$(echo "$o_s / $g_s" | bc -l)"

manual=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
[[ -f "$manual" ]] || { echo "optimize: $manual missing: not measured"; exit 1; }
a_t=$(best_of_three "$ours" audit "$manual")
q_t=$(best_of_three qpdf --json=1 --json-key=objects "$manual")
printf 'optimize audit pgfmanual.pdf: ztoptimize audit %7.3f s, qpdf --json objects %7.3f s   ours/qpdf: %.2f (aim <= 1)\n' \
  "$a_t" "$q_t" "$(echo "$a_t / $q_t" | bc -l)"
end_bench
