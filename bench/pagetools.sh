#!/usr/bin/env bash
# The page tools' share of a frame, measured inside the process on the same input in the
# same run:
#   the measuring tool on a dense TikZ page of pgfmanual.pdf (page 400), the pointer moving:
#     p99 with snapping against p99 without (aim <= 1.5), the page geometry collected once
#   a page tile's selection input and overlay with 1,000 objects selected against none
set -euo pipefail
build=${1:?build dir}
ours="$build/bench/bench_pagetools"
manual=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
[[ -x "$ours" ]] || { echo "pagetools: $ours not built, skipped"; exit 0; }
if [[ -f "$manual" ]]; then
  "$ours" measure "$manual" 400 2000 | sed 's/^/pagetools: measure: /'
else
  echo "pagetools: $manual missing, measure skipped"
fi
"$ours" select 2000 | sed 's/^/pagetools: select: /'
