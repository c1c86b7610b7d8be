#!/usr/bin/env bash
# The Fonts tab of Document Properties: the document inspection that fills its font list
# (ztinspect runs the same reading) against pdffonts listing the same file's fonts,
# best of five each in the same run.
set -euo pipefail
build=${1:?build dir}
ours="$build/tools/ztinspect/ztinspect"
[[ -x "$ours" ]] || { echo "properties_fonts: $ours not built: not measured"; exit 1; }
command -v pdffonts >/dev/null || { echo "properties_fonts: pdffonts missing: not measured"; exit 1; }
source "$(dirname "$0")/best_time.bash"
file=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
[[ -f "$file" ]] || { echo "properties_fonts: $file missing: not measured"; exit 1; }
best_ours=$(best_of_five "$ours" "$file")
best_peer=$(best_of_five pdffonts "$file")
printf 'properties_fonts: %s: font list %.3f s, pdffonts %.3f s, ratio ours/peer %.2f (aim <= 1.5)\n' \
  "$(basename "$file")" "$best_ours" "$best_peer" "$(echo "$best_ours / $best_peer" | bc -l)"
end_bench
