#!/usr/bin/env bash
# Parsing and writing every page's content of a large PDF, against mutool clean -s
# (which also decodes, parses and rewrites every content stream) on the same file.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
file=${ZT_BENCH_CONTENT_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
ours="$build/bench/bench_content"
[[ -f "$file" ]] || { echo "content: $file missing: not measured"; exit 1; }
[[ -x "$ours" ]] || { echo "content: $ours not built: not measured"; exit 1; }
command -v mutool >/dev/null || { echo "content: mutool missing: not measured"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

now() { date +%s.%N; }
best_ours=999999 best_peer=999999
for run in 1 2 3; do
  t0=$(now); "$ours" "$file" > "$tmp/ours.txt"; t1=$(now)
  mutool clean -s "$file" "$tmp/peer.pdf" >/dev/null 2>&1; t2=$(now)
  o=$(echo "$t1 - $t0" | bc -l); p=$(echo "$t2 - $t1" | bc -l)
  best_ours=$(echo "if ($o < $best_ours) $o else $best_ours" | bc -l)
  best_peer=$(echo "if ($p < $best_peer) $p else $best_peer" | bc -l)
done
echo "content: $(cat "$tmp/ours.txt")"
printf 'content: ours %.3f s, mutool clean -s %.3f s, ratio ours/peer %.2f\n' \
  "$best_ours" "$best_peer" "$(echo "$best_ours / $best_peer" | bc -l)"
end_bench
