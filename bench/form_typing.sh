#!/usr/bin/env bash
# Filling in a generated form of 46 pages (1,840 text fields with number formats and
# 184 sums of them, 2,024 widgets) in the real window under a private Xvfb:
#   typing: the first field clicked, then 200 values typed, each followed by Tab:
#           frame CPU p50/p95/p99 and the longest frame from the frame statistics,
#           aim p99 < 16.7 ms (see form_typing_bench.py);
#   commit: one value set and the document saved as an incremental update, through
#           the engine as the editor's commit does (bench_form_fill one: the value, the
#           form's sums recalculated, the save), against mutool run doing the same work
#           (setTextValue with the document's scripts on, so that the sums are
#           recalculated too, update, incremental save), both results' first sum
#           compared, in the same run, interleaved, each run writing a new file, median
#           of 15: ours / mutool aim <= 1.5, and under 50 ms of wall time for our whole
#           run (see form_commit_bench.py).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
program="$build/apps/zantorel/zantorel"
filler="$build/bench/bench_form_fill"
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb mutool python3; do
  command -v "$tool" >/dev/null || { echo "form typing: $tool missing: not measured"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$here/../tools/ztforms/large_form.py" "$tmp/form.pdf" 46 --sums ||
  { echo "form typing: the form was not made: not measured"; exit 1; }
echo "input: generated form ($(stat -c %s "$tmp/form.pdf") bytes, 46 pages, 2,024 widgets)"

if [[ -x "$program" ]]; then
  "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/form_typing_bench.py" "$program" "$tmp/form.pdf" ||
    not_measured "form typing: the window bench failed"
else
  not_measured "form typing: $program not built, so typing"
fi

if [[ -x "$filler" ]]; then
  "$filler" one "$tmp/form.pdf" 1 "$tmp/ours.pdf" || { echo "form typing: our commit failed: not measured"; exit 1; }
  mutool run "$here/mutool_set_one_calculated.js" "$tmp/form.pdf" "$tmp/theirs.pdf" 12.5 ||
    { echo "form typing: mutool's commit failed: not measured"; exit 1; }
  # Both sides did the same work only when both recalculated the sum the value is part of.
  sum() { qpdf --json=2 --json-key=acroform "$1" | python3 -c 'import json,sys; print([f["value"] for f in json.load(sys.stdin)["acroform"]["fields"] if f["fullname"]=="p0_sum0"][0])'; }
  ours_sum=$(sum "$tmp/ours.pdf") theirs_sum=$(sum "$tmp/theirs.pdf")
  echo "commit: p0_sum0 ours $ours_sum, mutool $theirs_sum"
  if [[ -n $ours_sum && $ours_sum == "$theirs_sum" ]]; then
    python3 "$here/form_commit_bench.py" "$filler" "$tmp/form.pdf" "$here/mutool_set_one_calculated.js" 15 ||
      not_measured "form typing: the commit bench failed"
  else
    not_measured "form typing: the commit: the two sides' recalculated sums differ ($ours_sum, $theirs_sum)"
  fi
else
  not_measured "form typing: $filler not built, so the commit"
fi
end_bench
