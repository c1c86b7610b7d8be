#!/usr/bin/env bash
# The PDF/A library against a peer on the same input, in the same run: the report and
# the conversion of a 2000-page file (ztpdfa check FILE 2b, then ztpdfa convert FILE 2b
# OUT, which also writes the converted file in full) against qpdf --check of the same
# file. Best wall time of the runs with its peak memory, and the ratio ours/peer.
# The aim: check and conversion together at most 2 times qpdf --check.
set -uo pipefail
build=${1:?build dir}
ours="$build/tools/ztpdfa/ztpdfa"
[[ -x "$ours" ]] || { echo "pdfa: $ours not built: not measured"; exit 1; }
[[ -x /usr/bin/time ]] || { echo "pdfa: /usr/bin/time missing (Debian package time): not measured"; exit 1; }
for tool in qpdf python3 bc; do
  command -v $tool >/dev/null || { echo "pdfa: $tool missing: not measured"; exit 1; }
done
runs=${ZT_BENCH_RUNS:-3}
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

. "$here/best_time.bash"

measure() { best_time_and_memory pdfa "$runs" "$tmp" "$@"; }

python3 "$here/pdfa_inputs.py" "$tmp/long.pdf" 2000
echo "input: $(qpdf --show-npages "$tmp/long.pdf") pages, $(stat -c %s "$tmp/long.pdf") bytes; best of $runs"

read -r c_t c_m < <(measure "$tmp/none" sh -c '"$0" check "$1" 2b > /dev/null' "$ours" "$tmp/long.pdf")
read -r v_t v_m < <(measure "$tmp/out.pdf" sh -c '"$0" convert "$1" 2b "$2" > /dev/null' "$ours" "$tmp/long.pdf" "$tmp/out.pdf")
"$ours" convert "$tmp/long.pdf" 2b "$tmp/out.pdf" > /dev/null
qpdf --check "$tmp/out.pdf" > /dev/null 2>&1 || not_measured "pdfa: qpdf --check failed on the converted file"
read -r p_t p_m < <(measure "$tmp/none" sh -c 'qpdf --check "$0" > /dev/null' "$tmp/long.pdf")
total=$(echo "$c_t + $v_t" | bc -l)
printf 'pdfa: check %.3f s %d KiB, convert %.3f s %d KiB, together %.3f s   qpdf --check %.3f s %d KiB   ours/peer: time %.2f (aim <= 2)\n' \
  "$c_t" "$c_m" "$v_t" "$v_m" "$total" "$p_t" "$p_m" "$(echo "$total / $p_t" | bc -l)"
end_bench
