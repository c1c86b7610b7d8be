#!/usr/bin/env bash
# The image export against pdfimages on the same input, in the same run: every
# image of a 100-page scan (50 JPEG pages exported as their data, 50 Flate pages
# decoded and written as PNG files) by ztexport images against pdfimages -all.
# Then the HTML export of 500 text pages (reportlab, 45 lines a page) by ztexport
# html against pdftohtml -s -noframes -i.
# Best wall time of the runs with its peak memory, and the ratios ours/peer.
# The aims: at most 1.5 times pdfimages, at most 2 times pdftohtml.
set -uo pipefail
build=${1:?build dir}
ours="$build/tools/ztexport/ztexport"
[[ -x "$ours" ]] || { echo "export: $ours not built: not measured"; exit 1; }
[[ -x /usr/bin/time ]] || { echo "export: /usr/bin/time missing (Debian package time): not measured"; exit 1; }
for tool in pdfimages pdftohtml img2pdf convert; do
  command -v $tool >/dev/null || { echo "export: $tool missing: not measured"; exit 1; }
done
runs=${ZT_BENCH_RUNS:-3}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

. "$here/best_time.bash"

# A scanned page: 1275 x 1650 pixels (150 dpi Letter) of grey text-like noise.
convert -size 1275x1650 xc:white +noise Gaussian -colorspace Gray -blur 0x1 -quality 85 "$tmp/page.jpg"
convert "$tmp/page.jpg" -colorspace sRGB "$tmp/page.png"
pages=()
for i in $(seq -w 1 50); do
  cp "$tmp/page.jpg" "$tmp/p$i-a.jpg"
  cp "$tmp/page.png" "$tmp/p$i-b.png"
  pages+=("$tmp/p$i-a.jpg" "$tmp/p$i-b.png")
done
img2pdf -o "$tmp/scan.pdf" "${pages[@]}"

ours_t=$(best_time_and_memory export "$runs" "$tmp" "$tmp/none" \
  bash -c "rm -rf '$tmp/ours' && '$ours' images '$tmp/scan.pdf' '$tmp/ours'")
peer_t=$(best_time_and_memory export "$runs" "$tmp" "$tmp/none" \
  bash -c "rm -rf '$tmp/peer' && mkdir '$tmp/peer' && pdfimages -all '$tmp/scan.pdf' '$tmp/peer/img'")
read -r o_t o_m <<<"$ours_t"
read -r p_t p_m <<<"$peer_t"
printf 'export: images of 100 scanned pages  ours %7.3f s %8d KiB   pdfimages -all %7.3f s %8d KiB   ours/peer: time %.2f (aim <= 1.5), memory %.2f\n' \
  "$o_t" "$o_m" "$p_t" "$p_m" "$(echo "$o_t / $p_t" | bc -l)" "$(echo "$o_m / $p_m" | bc -l)"
echo "export: files ours $(ls "$tmp/ours" | wc -l), pdfimages $(ls "$tmp/peer" | wc -l)"

# 500 pages of body text with a heading each.
/usr/bin/python3 - "$tmp/text.pdf" <<'PY'
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
for page in range(500):
    c.setFont("Helvetica-Bold", 18)
    c.drawString(72, 730, "Chapter %d" % (page + 1))
    c.setFont("Helvetica", 11)
    for line in range(45):
        c.drawString(72, 700 - 14 * line, "Line %d of page %d: the quick brown fox jumps over the lazy dog again." % (line + 1, page + 1))
    c.showPage()
c.save()
PY
ours_t=$(best_time_and_memory export "$runs" "$tmp" "$tmp/none" "$ours" html "$tmp/text.pdf" "$tmp/ours.html")
peer_t=$(best_time_and_memory export "$runs" "$tmp" "$tmp/none" pdftohtml -q -s -noframes -i "$tmp/text.pdf" "$tmp/peer.html")
read -r o_t o_m <<<"$ours_t"
read -r p_t p_m <<<"$peer_t"
printf 'export: HTML of 500 text pages  ours %7.3f s %8d KiB   pdftohtml -s -noframes -i %7.3f s %8d KiB   ours/peer: time %.2f (aim <= 2), memory %.2f\n' \
  "$o_t" "$o_m" "$p_t" "$p_m" "$(echo "$o_t / $p_t" | bc -l)" "$(echo "$o_m / $p_m" | bc -l)"
echo "export: HTML bytes ours $(stat -c %s "$tmp/ours.html"), pdftohtml $(stat -c %s "$tmp/peer.html")"
end_bench
