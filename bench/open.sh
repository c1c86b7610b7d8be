#!/usr/bin/env bash
# Opening through the open worker: submit to answer (read, recognise, parse) of a File
# request, against pdfinfo reading the same file, best of five each in the same run;
# and the time to register the document and give it a tab.
set -euo pipefail
build=${1:?build dir}
ours="$build/bench/bench_open"
[[ -x "$ours" ]] || { echo "open: $ours not built: not measured"; exit 1; }
command -v pdfinfo >/dev/null || { echo "open: pdfinfo missing: not measured"; exit 1; }
source "$(dirname "$0")/best_time.bash"
for file in /usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf /usr/share/doc/texlive-doc/generic/xypic/xyguide.pdf; do
  [[ -f "$file" ]] || { not_measured "open: $file missing"; continue; }
  read -r ours_s tab_ms pages < <(ran "$ours" "$file" 5)
  best_peer=$(best_of_five pdfinfo "$file")
  printf 'open: %s (%s pages): submit to answer %.3f s, pdfinfo %.3f s, ratio ours/peer %.2f (aim <= 2); tab %.1f ms\n' \
    "$(basename "$file")" "$pages" "$ours_s" "$best_peer" "$(echo "$ours_s / $best_peer" | bc -l)" "$tab_ms"
done
end_bench
