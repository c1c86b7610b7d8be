#!/usr/bin/env bash
# The side panels drawn headless against the toolkit's demo window in the same context:
# the Pages panel of a 5,000-page document and the Bookmarks panel of pgfmanual.pdf while
# its query changes every frame (frame-thread CPU per frame and the ratios, aim <= 1.5).
set -euo pipefail
build=${1:?build dir}
program="$build/bench/bench_panels"
pdf=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
[[ -x "$program" ]] || { echo "panels: $program missing"; exit 1; }
[[ -f "$pdf" ]] || { echo "panels: $pdf missing: not measured"; exit 1; }
exec "$program" "$pdf" 300
