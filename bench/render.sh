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

# The machine's own ceiling for parallel drawing: the same pages split over as many
# independent processes as the pool has workers, each with its own synchronous
# renderer (nothing shared at all). Memory bandwidth and clock limits show here.
workers=$(( $(nproc) > 8 ? 7 : ($(nproc) < 3 ? 1 : $(nproc) - 1) ))
share=$(( (pages + workers - 1) / workers ))
t0=$(date +%s.%N)
for ((a = first; a <= last; a += share)); do
  b=$((a + share - 1)); ((b > last)) && b=$last
  "$bench" "$file" "$a" "$b" 150 sync >/dev/null &
done
wait
t1=$(date +%s.%N)
split_s=$(echo "$t1 - $t0" | bc -l)
printf 'render: %d pages at 150 dpi: mutool draw %.2fs, synchronous renderer %.2fs, pool %.2fs\n' \
    "$pages" "$mutool_s" "$sync_s" "$pool_s"
printf 'render: synchronous / mutool draw = %.2f (aim <= 1.1)\n' "$(echo "$sync_s / $mutool_s" | bc -l)"
printf 'render: pool throughput / synchronous = %.2fx (aim >= 4)\n' "$(echo "$sync_s / $pool_s" | bc -l)"
printf 'render: %d independent processes %.2fs = %.2fx the synchronous renderer; the pool reaches %.0f%% of that\n' \
    "$workers" "$split_s" "$(echo "$sync_s / $split_s" | bc -l)" "$(echo "100 * $split_s / $pool_s" | bc -l)"
