#!/usr/bin/env bash
# Page drawing at 150 dpi, whole processes against whole processes (see render_bench.py):
# one synchronous renderer against `mutool draw` on the same pages, the render pool against
# the synchronous renderer, and the pool against the same pages split over independent
# processes. ZT_RENDER_BENCH_ROUNDS sets the rounds (3).
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
file=${ZT_RENDER_BENCH_FILE:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
first=${ZT_RENDER_BENCH_FIRST:-1}
last=${ZT_RENDER_BENCH_LAST:-100}
bench="$build/bench/bench_render"
[[ -f "$file" ]] || { echo "render: $file missing"; exit 1; }
[[ -x "$bench" ]] || { echo "render: $bench missing (configure with -DZT_BENCH=ON)"; exit 1; }
command -v mutool >/dev/null || { echo "render: mutool missing"; exit 1; }
exec /usr/bin/python3 "$here/render_bench.py" "$bench" "$file" "$first" "$last" 150 "${ZT_RENDER_BENCH_ROUNDS:-3}"
