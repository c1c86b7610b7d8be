#!/usr/bin/env bash
# The picture of the page shown under a dragged added item, against peers doing the same
# work, in the same run: from the press on a text item on page 1 of pgfmanual.pdf until
# the page without the item is drawn at 96 dpi (bench_move_preview: the document copied,
# saved without the item, and drawn by a one-worker pool; best of five inside one process,
# the opening not counted) against qpdf rewriting the whole file plus mutool draw -r 96 of
# page 1 (whole processes, best of the runs).
set -uo pipefail
source "$(dirname "$0")/best_time.bash"
build=${1:?build dir}
bench="$build/bench/bench_move_preview"
[[ -x "$bench" ]] || { echo "move_preview: $bench not built: not measured"; exit 1; }
[[ -x /usr/bin/time ]] || { echo "move_preview: /usr/bin/time missing (Debian package time): not measured"; exit 1; }
command -v qpdf >/dev/null || { echo "move_preview: qpdf missing: not measured"; exit 1; }
command -v mutool >/dev/null || { echo "move_preview: mutool missing: not measured"; exit 1; }
pdf=${ZT_BENCH_MOVE_PREVIEW_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
runs=${ZT_BENCH_RUNS:-5}
[[ -f "$pdf" ]] || { echo "move_preview: $pdf missing: not measured"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

read -r ours width height < <(ran "$bench" "$pdf")
read -r q_t q_m < <(best_time_and_memory move_preview "$runs" "$tmp" "$tmp/rewritten.pdf" qpdf "$pdf" "$tmp/rewritten.pdf")
read -r m_t m_m < <(best_time_and_memory move_preview "$runs" "$tmp" "$tmp/page.png" mutool draw -q -r 96 -o "$tmp/page.png" "$pdf" 1)
peer=$(echo "$q_t + $m_t" | bc -l)
printf 'move_preview: press to background (%sx%s) ours %.3f s   qpdf %.3f s + mutool draw -r 96 %.3f s = %.3f s   ours/peer %.3f (aim <= 1.5)\n' \
  "$width" "$height" "$ours" "$q_t" "$m_t" "$peer" "$(echo "$ours / $peer" | bc -l)"
end_bench
