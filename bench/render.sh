#!/usr/bin/env bash
# Page drawing at 150 dpi: one synchronous renderer against `mutool draw` on the
# same pages, and the render pool against the synchronous renderer.
set -euo pipefail
build=${1:?build dir}
file=${ZT_RENDER_BENCH_FILE:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
first=${ZT_RENDER_BENCH_FIRST:-1}
last=${ZT_RENDER_BENCH_LAST:-100}
bench="$build/bench/bench_render"
[[ -f "$file" ]] || { echo "render: $file missing, skipped"; exit 0; }
[[ -x "$bench" ]] || { echo "render: $bench missing (configure with -DZT_BENCH=ON)"; exit 1; }
command -v mutool >/dev/null || { echo "render: mutool missing, skipped"; exit 0; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
t0=$(date +%s.%N)
mutool draw -q -c rgb -r 150 -F pnm -o "$tmp/page.pnm" "$file" "$first-$last" 2>/dev/null
t1=$(date +%s.%N)
mutool_s=$(echo "$t1 - $t0" | bc -l)
sync_s=$("$bench" "$file" "$first" "$last" 150 sync)
pool_s=$("$bench" "$file" "$first" "$last" 150 pool)
pages=$((last - first + 1))
printf 'render: %d pages at 150 dpi: mutool draw %.2fs, synchronous renderer %.2fs, pool %.2fs\n' \
    "$pages" "$mutool_s" "$sync_s" "$pool_s"
printf 'render: synchronous / mutool draw = %.2f (aim <= 1.1)\n' "$(echo "$sync_s / $mutool_s" | bc -l)"
printf 'render: pool throughput / synchronous = %.2fx (aim >= 4)\n' "$(echo "$sync_s / $pool_s" | bc -l)"
