#!/usr/bin/env bash
# Filling in a generated form of 46 pages (1,840 text fields with number formats and
# 184 sums of them, 2,024 widgets) in the real window under a private Xvfb:
#   typing: the first field clicked, then 200 values typed, each followed by Tab:
#           frame CPU p50/p95/p99 and the longest frame from the frame statistics,
#           aim p99 < 16.7 ms (see form_typing_bench.py);
#   commit: one value set and the document saved as an incremental update, through
#           the engine as the editor's commit does (bench_form_fill one), against
#           mutool run doing the same (setTextValue, update, incremental save), in the
#           same run, interleaved, each run writing a new file, median of 15:
#           aim under 50 ms of wall time for our whole run, the ratio to mutool a
#           figure (see form_commit_bench.py).
set -uo pipefail
build=${1:?build dir}
program="$build/apps/zantorel/zantorel"
filler="$build/bench/bench_form_fill"
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb mutool python3; do
  command -v "$tool" >/dev/null || { echo "form typing: $tool missing: not measured"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$here/../tools/ztforms/large_form.py" "$tmp/form.pdf" 46 --sums
echo "input: generated form ($(stat -c %s "$tmp/form.pdf") bytes, 46 pages, 2,024 widgets)"

if [[ -x "$program" ]]; then
  "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/form_typing_bench.py" "$program" "$tmp/form.pdf"
else
  echo "form typing: $program not built, typing skipped"
fi

if [[ -x "$filler" ]]; then
  "$filler" one "$tmp/form.pdf" 1 "$tmp/ours.pdf" || { echo "form typing: our commit failed"; exit 1; }
  python3 "$here/form_commit_bench.py" "$filler" "$tmp/form.pdf" "$here/mutool_set_one.js" 15
else
  echo "form typing: $filler not built, commit skipped"
fi
