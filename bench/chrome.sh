#!/usr/bin/env bash
# Headless frames of the window with the chrome and 50 document tabs against the
# toolkit's demo window drawn in the same toolkit context, in microseconds per frame.
set -euo pipefail
build=${1:?build dir}
bench="$build/bench/bench_chrome"
[[ -x "$bench" ]] || { echo "chrome: $bench missing (configure with -DZT_BENCH=ON)"; exit 1; }
read -r chrome demo < <("$bench" "${ZT_CHROME_BENCH_FRAMES:-2000}")
printf 'chrome: per frame: window with 50 tabs %.1f us, ShowDemoWindow %.1f us\n' "$chrome" "$demo"
printf 'chrome: 50 tabs / demo window = %.2f (aim <= 1.5)\n' "$(echo "$chrome / $demo" | bc -l)"
