#!/usr/bin/env bash
# Headless dock frames (validation and drawing) against the toolkit's demo window drawn in
# the same toolkit context, in microseconds per frame.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
bench="$build/bench/bench_dock"
[[ -x "$bench" ]] || { echo "dock: $bench missing (configure with -DZT_BENCH=ON)"; exit 1; }
read -r workspace limits validation demo < <(ran "$bench" "${ZT_DOCK_BENCH_FRAMES:-300}")
printf 'dock: per frame: default workspace %.1f us, 4096 panels in 8191 nodes %.1f us (validation alone %.1f us), ShowDemoWindow %.1f us\n' \
    "$workspace" "$limits" "$validation" "$demo"
printf 'dock: default workspace / demo window = %.2f, limits layout / demo window = %.2f\n' \
    "$(echo "$workspace / $demo" | bc -l)" "$(echo "$limits / $demo" | bc -l)"
end_bench
