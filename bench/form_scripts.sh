#!/usr/bin/env bash
# A generated form of 50 pages whose 200 sums are scripts of the form's own (each adds
# ten inputs with getField), so that every commit runs the 200 scripts in the script host:
#   commit: one value set and the document saved as an incremental update, through the
#           engine as the editor's commit does (bench_form_fill one), against mutool run
#           with the document's scripts on (mutool_set_one_calculated.js), same run,
#           interleaved, median of 15, aim ours/mutool <= 1.5;
#   typing: the real window under a private Xvfb, 200 values typed each followed by Tab
#           (each commit runs the scripts on the edit job): frame CPU p50/p95/p99 and the
#           longest frame, aim p99 < 16.7 ms (form_typing_bench.py);
#   console: the same window while the JavaScript console runs ten loops of 900,000
#           steps that each set a field (and so run the 200 sums): frame CPU p50/p95/p99
#           and the longest frame, aim p99 < 16.7 ms (console_frames_bench.py).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
program="$build/apps/zantorel/zantorel"
filler="$build/bench/bench_form_fill"
here=$(cd "$(dirname "$0")" && pwd)
for tool in mutool python3 qpdf; do
  command -v "$tool" >/dev/null || { echo "form scripts: $tool missing: not measured"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$here/../tools/ztforms/large_form.py" "$tmp/form.pdf" 50 --script-sums ||
  { echo "form scripts: the form was not made: not measured"; exit 1; }
echo "input: generated form ($(stat -c %s "$tmp/form.pdf") bytes, 50 pages, 2,000 inputs, 200 script sums)"

if [[ -x "$filler" ]]; then
  "$filler" one "$tmp/form.pdf" 1 "$tmp/ours.pdf" || { echo "form scripts: our commit failed"; exit 1; }
  mutool run "$here/mutool_set_one_calculated.js" "$tmp/form.pdf" "$tmp/theirs.pdf" 12.5 ||
    { echo "form scripts: mutool's commit failed: not measured"; exit 1; }
  sum() { qpdf --json=2 --json-key=acroform "$1" | python3 -c 'import json,sys; print([f["value"] for f in json.load(sys.stdin)["acroform"]["fields"] if f["fullname"]=="p0_sum0"][0])'; }
  ours_sum=$(sum "$tmp/ours.pdf") theirs_sum=$(sum "$tmp/theirs.pdf")
  echo "commit: p0_sum0 ours $ours_sum, mutool $theirs_sum, qpdf --check $(qpdf --check "$tmp/ours.pdf" >/dev/null 2>&1 && echo passes || echo fails)"
  # Both sides did the same work only when both ran the script sum the value is part of.
  if [[ -n $ours_sum && $ours_sum == "$theirs_sum" ]]; then
    python3 "$here/form_commit_bench.py" "$filler" "$tmp/form.pdf" "$here/mutool_set_one_calculated.js" 15 ||
      not_measured "form scripts: the commit bench failed"
  else
    not_measured "form scripts: the commit: the two sides' script sums differ ($ours_sum, $theirs_sum)"
  fi
else
  not_measured "form scripts: $filler not built, so the commit"
fi

if [[ -x "$program" ]] && command -v Xvfb >/dev/null; then
  "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/form_typing_bench.py" "$program" "$tmp/form.pdf" ||
    not_measured "form scripts: the typing bench failed"
  "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/console_frames_bench.py" "$program" "$tmp/form.pdf" ||
    not_measured "form scripts: the console bench failed"
else
  not_measured "form scripts: $program or Xvfb missing, so typing and the console"
fi
end_bench
