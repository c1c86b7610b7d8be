#!/usr/bin/env bash
# Headless frames of the whole window with the chrome: the command palette open on a
# one-letter query against the same frame with it closed, in microseconds per frame.
set -euo pipefail
build=${1:?build dir}
bench="$build/bench/bench_palette"
[[ -x "$bench" ]] || { echo "palette: $bench missing (configure with -DZT_BENCH=ON)"; exit 1; }
read -r closed open < <("$bench" "${ZT_PALETTE_BENCH_FRAMES:-2000}")
printf 'palette: per frame: closed %.1f us, open with a one-letter query %.1f us\n' "$closed" "$open"
printf 'palette: open / closed = %.2f (aim <= 1.3)\n' "$(echo "$open / $closed" | bc -l)"
