#!/usr/bin/env bash
# The image export against pdfimages on the same input, in the same run: every
# image of a 100-page scan (50 JPEG pages exported as their data, 50 Flate pages
# decoded and written as PNG files) by ztexport images against pdfimages -all.
# Best wall time of the runs with its peak memory, and the ratios ours/peer.
# The aim: at most 1.5 times pdfimages.
set -uo pipefail
build=${1:?build dir}
ours="$build/tools/ztexport/ztexport"
[[ -x "$ours" ]] || { echo "export: $ours not built, skipped"; exit 0; }
[[ -x /usr/bin/time ]] || { echo "export: /usr/bin/time missing (Debian package time), skipped"; exit 0; }
for tool in pdfimages img2pdf convert; do
  command -v $tool >/dev/null || { echo "export: $tool missing, skipped"; exit 0; }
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
