#!/usr/bin/env bash
# Straightening and cleaning a 24-megapixel photo of a page (6000 x 4000 pixels) as the
# camera tool does, against ImageMagick's -distort Perspective plus -level over the same
# file in the same run, whole process against whole process (best of 3 each).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
exe="$build/bench/bench_camera"
[[ -x "$exe" ]] || { echo "bench_camera not built in $build/bench"; exit 1; }
command -v convert >/dev/null || { echo "ImageMagick not installed"; exit 1; }

tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
# A sheet of printed lines, photographed at an angle on a dark desk under uneven light.
convert -size 4000x5200 xc:'#f1ede4' -fill '#202020' -font DejaVu-Sans -pointsize 64 \
  $(for i in $(seq 0 44); do printf -- "-draw text_300,%d_'Line %d of the camera page' " $((300 + i * 108)) "$i"; done | tr _ ' ') \
  "$tmp/page.png" 2>/dev/null || convert -size 4000x5200 xc:'#f1ede4' "$tmp/page.png"
convert -size 6000x4000 gradient:'#4a3f35'-'#2a221b' \( "$tmp/page.png" -alpha set -virtual-pixel transparent \
  -define distort:viewport=6000x4000+0+0 -distort Perspective '0,0 1400,300 4000,0 4700,420 4000,5200 4900,3800 0,5200 1100,3650' \) \
  -composite -depth 8 "$tmp/photo.ppm"
corners="1400,300 4700,420 4900,3800 1100,3650"
echo "input: $(head -c 20 "$tmp/photo.ppm" | head -2 | tail -1) pixels"

now() { date +%s%N; }
best() { # best of 3 wall times in ms for a command
  local best=0
  for _ in 1 2 3; do
    local t0=$(now); "$@" >"$tmp/out.txt" 2>&1 || { cat "$tmp/out.txt"; return 1; }
    local t=$(( ($(now) - t0) / 1000000 ))
    (( best == 0 || t < best )) && best=$t
  done
  echo "$best"
}
ours=$(best "$exe" "$tmp/photo.ppm" "$tmp/ours.ppm" $corners) || exit 1
cat "$tmp/out.txt"
size=$(head -2 "$tmp/ours.ppm" | tail -1 | tr ' ' x)
# The same four corners onto the upright picture of our size, then a level stretch.
read -r ow oh <<<"$(head -2 "$tmp/ours.ppm" | tail -1)"
theirs=$(best convert "$tmp/photo.ppm" -define distort:viewport="${ow}x${oh}+0+0" -distort Perspective \
  "1400,300 0,0 4700,420 $ow,0 4900,3800 $ow,$oh 1100,3650 0,$oh" -level 15%,88% "$tmp/theirs.ppm") || exit 1
echo "output: $size"
echo "zantorel straighten+clean: ${ours} ms   ImageMagick -distort Perspective -level: ${theirs} ms"
awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b > 0) printf "ratio (zantorel / ImageMagick): %.2f (aim <= 1)\n", a / b }'
end_bench
