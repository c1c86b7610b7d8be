#!/usr/bin/env bash
# The search panel in the window under Xvfb (its own frame statistics): pgfmanual.pdf
# searched for "the" (thousands of matches), the pointer moving over the side panel;
# p99 of the interface thread's frame CPU with the panel open against closed, same run
# (aim <= 1.5; see search_panel_bench.py).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
program="$build/apps/zantorel/zantorel"
manual=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
if [[ ! -x "$program" ]]; then
  not_measured "search panel: $program not built"
elif [[ ! -f "$manual" ]] || ! command -v xvfb-run >/dev/null; then
  not_measured "search panel: pgfmanual or xvfb-run missing"
else
  xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 "$(dirname "$0")/search_panel_bench.py" "$program" "$manual" 600
fi
end_bench
