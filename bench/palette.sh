#!/usr/bin/env bash
# Headless frames of the whole window with the command palette open on "e": the
# interface thread's CPU per frame and, under callgrind, its instructions per frame.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bench/bench_palette"
[[ -x "$bench" ]] || { echo "palette: $bench missing (configure with -DZT_BENCH=ON)"; exit 1; }
source "$here/frame_cpu.bash"
frame_cpu palette 'open on "e"' "$bench" "${ZT_PALETTE_BENCH_FRAMES:-2000}" "${ZT_PALETTE_CALLGRIND_FRAMES:-200}" ||
  not_measured "palette: the bench program failed"
end_bench
