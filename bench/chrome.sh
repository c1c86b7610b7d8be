#!/usr/bin/env bash
# Headless frames of the window with the chrome and 50 document tabs: the interface
# thread's CPU per frame and, under callgrind, its instructions per frame.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bench/bench_chrome"
[[ -x "$bench" ]] || { echo "chrome: $bench missing (configure with -DZT_BENCH=ON)"; exit 1; }
source "$here/frame_cpu.bash"
frame_cpu chrome "50 tabs" "$bench" "${ZT_CHROME_BENCH_FRAMES:-2000}" "${ZT_CHROME_CALLGRIND_FRAMES:-200}" ||
  not_measured "chrome: the bench program failed"
end_bench
