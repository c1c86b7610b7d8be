#!/usr/bin/env bash
# Comparing two 1,000-page versions of a document (2% of the words changed) against
# peers on the same input, in the same run:
#   the text comparison (bench_compare text, through the engine) against pdftotext of
#   both, their words one a line, and diff of the two lists; aim: at most 2 times;
#   the visual comparison at 72 dpi (bench_compare visual) against pdftoppm -r 72 of both
#   and ImageMagick's compare -metric AE of each pair of pages; aim: at most 1 time.
# Best wall time of the runs with its peak memory, and the ratios ours/peer.
set -uo pipefail
build=${1:?build dir}
ours="$build/bench/bench_compare"
[[ -x "$ours" ]] || { echo "compare: $ours not built"; exit 1; }
for tool in pdftotext pdftoppm compare diff python3 bc /usr/bin/time; do
  command -v $tool >/dev/null || { echo "compare: $tool missing"; exit 1; }
done
runs=${ZT_BENCH_RUNS:-3}
pages=${ZT_COMPARE_PAGES:-1000}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$here/best_time.bash"
measure() { best_time_and_memory compare "$runs" "$tmp" "$@"; }

/usr/bin/python3 "$here/compare_inputs.py" "$tmp/old.pdf" "$tmp/new.pdf" "$pages" || { echo "compare: the inputs were not made"; exit 1; }
echo "input: $pages pages each; best of $runs; $(ran "$ours" text "$tmp/old.pdf" "$tmp/new.pdf")"

words() { pdftotext "$1" - | tr -s ' \n\t\f' '\n\n\n\n' > "$2"; }
export -f words
read -r t_t t_m < <(measure "$tmp/none" "$ours" text "$tmp/old.pdf" "$tmp/new.pdf")
read -r p_t p_m < <(measure "$tmp/none" bash -c 'words "$0" "$2/a.txt"; words "$1" "$2/b.txt"; diff "$2/a.txt" "$2/b.txt" > /dev/null; true' \
  "$tmp/old.pdf" "$tmp/new.pdf" "$tmp")
printf 'compare text: ours %.3f s %d KiB   pdftotext + diff %.3f s %d KiB   ours/peer: time %.2f (aim <= 2)\n' \
  "$t_t" "$t_m" "$p_t" "$p_m" "$(echo "$t_t / $p_t" | bc -l)"

pixels() {
  local old=$1 new=$2 dir=$3
  mkdir -p "$dir/o" "$dir/n"
  pdftoppm -r 72 "$old" "$dir/o/p" && pdftoppm -r 72 "$new" "$dir/n/p"
  for f in "$dir"/o/*.ppm; do compare -metric AE "$f" "$dir/n/$(basename "$f")" null: 2>/dev/null; done
  rm -rf "$dir/o" "$dir/n"
}
export -f pixels
read -r v_t v_m < <(measure "$tmp/none" "$ours" visual "$tmp/old.pdf" "$tmp/new.pdf" 72)
read -r q_t q_m < <(measure "$tmp/none" bash -c 'pixels "$0" "$1" "$2/pixels"; true' "$tmp/old.pdf" "$tmp/new.pdf" "$tmp")
printf 'compare visual 72 dpi: ours %.3f s %d KiB   pdftoppm + compare -metric AE %.3f s %d KiB   ours/peer: time %.3f (aim <= 1)\n' \
  "$v_t" "$v_m" "$q_t" "$q_m" "$(echo "$v_t / $q_t" | bc -l)"
end_bench
