#!/usr/bin/env bash
# The optimiser against Ghostscript's pdfwrite on 100-page 300-dpi scans stored as plain
# (baseline) JPEG pages, grey (scan_pages.py) and colour (colour_scan_pages.py), with the
# same settings on both sides: images above 225 ppi downsampled to 150 ppi with a bicubic
# filter and stored as JPEG at quality 60 (Ghostscript: /ebook with those resolutions, no
# automatic filter choice, DCT with QFactor 0.8, which gives quality 60's tables, and the
# encoder's usual 2x2 chroma subsampling of colour). Whole processes taking turns,
# SITTINGS (3) each; the ratio taken sitting by sitting, its median against the aim of at
# most 1.5 with the lowest and highest, the load average, and both outputs through
# qpdf --check.
set -uo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/measured.bash"
ours="$build/tools/ztoptimize/ztoptimize"
require_tools "optimize scan" "$ours" gs qpdf img2pdf cjpeg /usr/bin/python3 bc
count=${ZT_BENCH_OPTIMIZE_PAGES:-100}
sittings=${ZT_BENCH_SITTINGS:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

cat > "$tmp/options.json" <<'JSON'
{"color_images": {"target_ppi": 150, "threshold_ppi": 225, "quality": 60, "compression": "jpeg", "downsample": true},
 "gray_images": {"target_ppi": 150, "threshold_ppi": 225, "quality": 60, "compression": "jpeg", "downsample": true}}
JSON
distiller='<< /ColorImageDict << /QFactor 0.8 /Blend 1 /HSamples [2 1 1 2] /VSamples [2 1 1 2] >>
   /GrayImageDict << /QFactor 0.8 /Blend 1 /HSamples [1 1 1 1] /VSamples [1 1 1 1] >> >> setdistillerparams'
gs_same() {
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook \
    -dDownsampleColorImages=true -dDownsampleGrayImages=true \
    -dColorImageDownsampleType=/Bicubic -dGrayImageDownsampleType=/Bicubic \
    -dColorImageResolution=150 -dGrayImageResolution=150 \
    -dColorImageDownsampleThreshold=1.5 -dGrayImageDownsampleThreshold=1.5 \
    -dAutoFilterColorImages=false -dAutoFilterGrayImages=false \
    -dColorImageFilter=/DCTEncode -dGrayImageFilter=/DCTEncode \
    -sOutputFile="$2" -c "$distiller" -f "$1"
}

# scan NAME GENERATOR EXTENSION: the pages of one generator as a PDF of JPEG pages.
scan() {
  mkdir -p "$tmp/$1"
  /usr/bin/python3 "$here/$2" "$tmp/$1" "$count" || return 1
  for page in "$tmp/$1"/*."$3"; do
    cjpeg -quality 85 -outfile "${page%.*}.jpg" "$page" && rm "$page" || return 1
  done
  img2pdf --imgsize 300dpi -o "$tmp/$1.pdf" "$tmp/$1"/*.jpg && rm -rf "${tmp:?}/$1"
}

# seconds CMD...: the wall seconds of one run; a failed run prints nothing and fails.
seconds() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@" > "$tmp/run.txt" 2>&1 || { echo "optimize scan: failed: $* $(tail -n 2 "$tmp/run.txt")" >&2; return 1; }
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}

for kind in grey colour; do
  if [[ $kind == grey ]]; then scan grey scan_pages.py pgm; else scan colour colour_scan_pages.py ppm; fi ||
    { not_measured "optimize $kind scan: the input was not made"; continue; }
  input="$tmp/$kind.pdf"
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  ratios=() ours_times=() gs_times=()
  for ((i = 0; i < sittings; ++i)); do
    o=$(seconds "$ours" run "$input" "$tmp/ours.pdf" --options "$tmp/options.json") &&
      g=$(seconds gs_same "$input" "$tmp/gs.pdf") || break
    ours_times+=("$o") gs_times+=("$g")
    ratios+=("$(echo "$o / $g" | bc -l)")
  done
  if ((${#ratios[@]} < sittings)); then
    not_measured "optimize $kind scan: a run of ztoptimize or gs failed"
    continue
  fi
  checked_pdf "optimize scan" "$tmp/ours.pdf" "ztoptimize's $kind output" &&
    checked_pdf "optimize scan" "$tmp/gs.pdf" "gs's $kind output" || continue
  /usr/bin/python3 - "$kind" "$count" "$(stat -c %s "$input")" "$(stat -c %s "$tmp/ours.pdf")" "$(stat -c %s "$tmp/gs.pdf")" \
    "$load_before" "$(cut -d' ' -f1 /proc/loadavg)" "${ours_times[*]}" "${gs_times[*]}" "${ratios[*]}" <<'PY'
import statistics, sys
kind, pages, size_in, size_ours, size_gs, before, after = sys.argv[1:8]
ours, gs, ratios = ([float(v) for v in arg.split()] for arg in sys.argv[8:11])
print(f"optimize {kind} scan ({pages} pages, {size_in} bytes, {len(ratios)} sittings, load average {before} before, "
      f"{after} after): ztoptimize {statistics.median(ours):.3f} s {size_ours} bytes, "
      f"gs /ebook at the same settings {statistics.median(gs):.3f} s {size_gs} bytes (medians)")
print(f"optimize {kind} scan: ours/gs: time {statistics.median(ratios):.2f} (lowest {min(ratios):.2f}, "
      f"highest {max(ratios):.2f}) (aim <= 1.5), size {int(size_ours) / int(size_gs):.3f}")
PY
  rm -f "$input" "$tmp/ours.pdf" "$tmp/gs.pdf"
done
end_bench
