#!/usr/bin/env bash
# The text comparison of two 1,000-page versions of a document as the window runs it,
# from the click on Compare to the toast of the count, against pdftotext of both and diff
# of their words in the same run, driven over the control channel under Xvfb (see
# compare_window_bench.py); aim: at most 2 times the peer.
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
program="$build/apps/zantorel/zantorel"
[[ -x "$program" ]] || { echo "compare window: $program missing"; exit 1; }
for tool in Xvfb pdftotext diff; do command -v "$tool" >/dev/null || { echo "compare window: $tool missing"; exit 1; }; done
exec "$here/../scripts/with-xvfb" --screen 1600x1000x24 /usr/bin/python3 "$here/compare_window_bench.py" "$program" \
  "${ZT_COMPARE_PAGES:-1000}" "${ZT_BENCH_RUNS:-3}"
