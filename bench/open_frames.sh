#!/usr/bin/env bash
# Frames while pgfmanual opens through the open worker, in a headless window with the
# program's areas installed: frame wall p50/p99/max during the open (aim: p99 under one
# 60 Hz frame, 16.7 ms), the frame that adds the tab and the time inside
# add_document_tab, the largest frame after it, and submit-to-tab against pdfinfo
# reading the same file (best of five) in the same run.
set -euo pipefail
build=${1:?build dir}
ours="$build/bench/bench_open_frames"
[[ -x "$ours" ]] || { echo "open_frames: $ours not built: not measured"; exit 1; }
command -v pdfinfo >/dev/null || { echo "open_frames: pdfinfo missing: not measured"; exit 1; }
file=${ZT_OPEN_FRAMES_FILE:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
[[ -f "$file" ]] || { echo "open_frames: $file missing: not measured"; exit 1; }
source "$(dirname "$0")/best_time.bash"
read -r runs frames p50 p99 max cpu_p99 cpu_max tab_frame tab_cpu add_tab to_tab after pages < <(ran "$ours" "$file" "${ZT_OPEN_FRAMES_RUNS:-3}")
best_peer=$(best_of_five pdfinfo "$file")
name=$(basename "$file")
printf 'open_frames: %s (%s pages, %s runs, %s frames while opening): frame wall p50 %.3f ms, p99 %.3f ms (aim < 16.7), max %.3f ms; CPU p99 %.3f ms, max %.3f ms\n' \
  "$name" "$pages" "$runs" "$frames" "$p50" "$p99" "$max" "$cpu_p99" "$cpu_max"
printf 'open_frames: frame adding the tab %.3f ms (aim < 16.7; CPU %.3f ms), add_document_tab %.3f ms; largest frame after it %.3f ms\n' \
  "$tab_frame" "$tab_cpu" "$add_tab" "$after"
printf 'open_frames: submit to tab %.3f s, pdfinfo %.3f s, ratio ours/peer %.2f\n' \
  "$to_tab" "$best_peer" "$(echo "$to_tab / $best_peer" | bc -l)"
end_bench
