#!/usr/bin/env bash
# The interface's look, headless: a widget gallery frame against the toolkit's demo
# window frame, and the font bake for Simplified Chinese against the compiled-in faces.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
ours="$build/bench/bench_gallery"
[[ -x "$ours" ]] || { echo "gallery: $ours not built: not measured"; exit 1; }
"$ours" ||
  not_measured "gallery: the bench program failed"
end_bench
