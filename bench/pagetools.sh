#!/usr/bin/env bash
# The page tools' share of a frame, measured inside the process on the same input in the
# same run:
#   the measuring tool on a dense TikZ page of pgfmanual.pdf (page 400), the pointer moving:
#     p99 with snapping against p99 without (aim <= 1.5), the page geometry collected once
#   a page tile's selection input and overlay with 1,000 objects selected against none
# and the whole frame in the window under Xvfb (its own frame statistics): the measuring
# tool on the same page with the pointer moving, p99 of the interface thread's frame CPU
# with snapping against without (aim <= 1.5; see pagetools_frames_bench.py).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
ours="$build/bench/bench_pagetools"
manual=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
[[ -x "$ours" ]] || { echo "pagetools: $ours not built: not measured"; exit 1; }
if [[ -f "$manual" ]]; then
  "$ours" measure "$manual" 400 2000 | sed 's/^/pagetools: measure: /'
else
  not_measured "pagetools: $manual missing, so the measure figures"
fi
"$ours" select 2000 | sed 's/^/pagetools: select: /'

program="$build/apps/zantorel/zantorel"
if [[ ! -x "$program" ]]; then
  not_measured "pagetools: $program not built, so the whole frame"
elif [[ ! -f "$manual" ]] || ! command -v xvfb-run >/dev/null || ! command -v qpdf >/dev/null; then
  not_measured "pagetools: pgfmanual, xvfb-run or qpdf missing, so the whole frame"
else
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  qpdf "$manual" --pages . 400 -- "$tmp/page400.pdf" || [[ -f "$tmp/page400.pdf" ]]  # 3: warnings only
  xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 "$(dirname "$0")/pagetools_frames_bench.py" \
    "$program" "$tmp/page400.pdf" 600
fi
end_bench
