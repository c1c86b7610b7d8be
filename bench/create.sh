#!/usr/bin/env bash
# New documents from photos: ztcreate images against img2pdf on the same 50 JPEGs of
# 12 megapixels, in the same run: wall time and peak memory (best of three,
# /usr/bin/time -v), output size, and the ratios ours/theirs. Every output passes
# qpdf --check, and each JPEG that pdfimages -j takes out of ours equals its input.
# Then the same for 50 PNGs (ours decodes and deflates them again): ratios reported.
set -uo pipefail
build=${1:?build dir}
ours="$build/tools/ztcreate/ztcreate"
[[ -x "$ours" ]] || { echo "create: $ours not built: not measured"; exit 1; }
for tool in /usr/bin/time img2pdf convert pdfimages qpdf; do
  command -v "$tool" >/dev/null || { echo "create: $tool missing: not measured"; exit 1; }
done
count=${ZT_BENCH_CREATE_COUNT:-50}
tmp=$(mktemp -d)
source "$(dirname "$0")/best_time.bash"
source "$(dirname "$0")/photos.bash"
trap 'rm -rf "$tmp"' EXIT

# Distinct photo-like pictures: smoothed noise, each with its own offset.
mkdir -p "$tmp/png"
make_photos "$tmp" "$tmp/jpeg" "$count"
for i in $(seq -w 1 "$count"); do
  convert "$tmp/base.ppm" -roll +$((10#$i * 37))+0 -resize 1000x750! "$tmp/png/p$i.png"
done

check() {
  if ! qpdf --check "$1" > "$tmp/check.txt" 2>&1; then
    not_measured "create: qpdf --check failed on $2: $(tail -n 2 "$tmp/check.txt")"
  fi
}

compare_run() {
  local kind=$1 dir=$2
  read -r _ o_t o_m o_s < <(best_of_three_with_rss "$tmp" ours "$tmp/ours.pdf" "$ours" images "$tmp/ours.pdf" "$dir"/*)
  read -r _ i_t i_m i_s < <(best_of_three_with_rss "$tmp" img2pdf "$tmp/img2pdf.pdf" img2pdf -o "$tmp/img2pdf.pdf" "$dir"/*)
  check "$tmp/ours.pdf" "ztcreate ($kind)"
  check "$tmp/img2pdf.pdf" "img2pdf ($kind)"
  printf 'create %s: ztcreate images %7.3f s %8d KiB %10d bytes\n' "$kind" "$o_t" "$o_m" "$o_s"
  printf 'create %s: img2pdf         %7.3f s %8d KiB %10d bytes   ours/img2pdf: time %.2f, memory %.2f, size %.3f\n' \
    "$kind" "$i_t" "$i_m" "$i_s" "$(echo "$o_t / $i_t" | bc -l)" "$(echo "$o_m / $i_m" | bc -l)" "$(echo "$o_s / $i_s" | bc -l)"
}

compare_run "$count JPEGs of 12 MP" "$tmp/jpeg"
mkdir -p "$tmp/out"
pdfimages -j "$tmp/ours.pdf" "$tmp/out/img"
same=0 n=0
for f in "$tmp"/jpeg/*.jpg; do
  out=$(printf '%s/out/img-%03d.jpg' "$tmp" "$n")
  cmp -s "$f" "$out" && same=$((same + 1))
  n=$((n + 1))
done
echo "create: $same of $n JPEGs taken out of ours equal their input"
compare_run "$count PNGs of 0.75 MP" "$tmp/png"
end_bench
