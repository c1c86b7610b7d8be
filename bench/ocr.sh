#!/usr/bin/env bash
# Text recognition of a 10-page 300 dpi scan: ztocr (whole process: open, draw each page
# at the scan's own resolution, recognise, write the text layer, save) against Tesseract's
# own program on pdftoppm's rasters of the same pages, one page after another, in the
# same run; with the peak memory of each.
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/best_time.bash"
ztocr="$build/tools/ztocr/ztocr"
[[ -x "$ztocr" ]] || { echo "ocr: $ztocr missing"; exit 1; }
for tool in tesseract pdftoppm; do command -v "$tool" >/dev/null || { echo "ocr: $tool missing"; exit 1; }; done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pages=${ZT_OCR_BENCH_PAGES:-10}
/usr/bin/python3 "$here/ocr_pages.py" "$tmp/scan.pdf" "$pages"
pdftoppm -r 300 -png "$tmp/scan.pdf" "$tmp/raster"

peer() {
  for png in "$1"/raster-*.png; do tesseract "$png" - >/dev/null 2>&1; done
}
export -f peer

read -r ours ours_kib < <(best_time_and_memory ocr 3 "$tmp" "$tmp/out.pdf" "$ztocr" recognize "$tmp/scan.pdf" "$tmp/out.pdf")
read -r theirs theirs_kib < <(best_time_and_memory ocr 3 "$tmp" "$tmp/none" bash -c 'peer "$0"' "$tmp")
# The peer's peak memory is that of its largest single process (one page).
printf 'ocr: %d pages at 300 dpi: ztocr %.2fs (%.2f pages/s, peak %d MiB), tesseract on the rasters %.2fs (%.2f pages/s, peak %d MiB)\n' \
  "$pages" "$ours" "$(echo "$pages / $ours" | bc -l)" $((ours_kib / 1024)) \
  "$theirs" "$(echo "$pages / $theirs" | bc -l)" $((theirs_kib / 1024))
printf 'ocr: ztocr / tesseract = %.2f (aim <= 1.2, one worker)\n' "$(echo "$ours / $theirs" | bc -l)"
words_ours=$(pdftotext "$tmp/out.pdf" - | wc -w)
words_theirs=$(for png in "$tmp"/raster-*.png; do tesseract "$png" - 2>/dev/null; done | wc -w)
printf 'ocr: words found: ztocr %d, tesseract %d\n' "$words_ours" "$words_theirs"
end_bench
