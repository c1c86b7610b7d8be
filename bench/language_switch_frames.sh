#!/usr/bin/env bash
# Switching the interface to Japanese in the real window under Xvfb: the time from the
# switch to the first frame that draws every character with its glyph, and the longest
# frame meanwhile (aim < 50 ms), from the program's own frame statistics, with the atlas
# bakes the program logged; then the atlas's size and bake time per language
# (bench_font_atlas, when built). See language_switch_frames_bench.py.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
[[ -x "$program" ]] || { echo "language switch frames: $program missing"; exit 1; }
command -v Xvfb >/dev/null || { echo "language switch frames: Xvfb missing"; exit 1; }
"$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/language_switch_frames_bench.py" "$program"
if [[ -x "$build/bench/bench_font_atlas" ]]; then
  echo "font atlas per language, 1 pixel per point:"
  "$build/bench/bench_font_atlas"
  echo "font atlas per language, 2 pixels per point:"
  ZT_ATLAS_PPP=2 "$build/bench/bench_font_atlas"
else
  not_measured "language switch: bench_font_atlas not built"
fi
end_bench
