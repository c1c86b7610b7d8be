#!/usr/bin/env bash
# FormCalc: the loop that spends the whole step budget of a run, under the 1-second limit
# of calculate scripts, against python3 running the same loop the same number of times,
# best of five runs each; 1,000 trivial requests through one XFA script session, round
# trips p50 and p99 (aim below 1 ms); and the peak memory of a script that hoards copies
# of a 1 MiB value until the step budget ends it.
set -euo pipefail
build=${1:?build dir}
bench="$build/bench/bench_formcalc"
[[ -x "$bench" ]] || { echo "formcalc: $bench missing (configure with -DZT_BENCH=ON)"; exit 1; }
# The two loops take turns, five rounds, so that both meet the same load on a shared machine.
ours=999999; peer=999999
for _ in 1 2 3 4 5; do
  read -r ms iterations ended < <("$bench" loop 1)
  took=$(/usr/bin/python3 - "$iterations" <<'PY'
import sys, time
n = int(sys.argv[1])
start = time.perf_counter()
s = 0
while 1:
    s = s + 1
    if s >= n:
        break
print(f"{(time.perf_counter() - start) * 1000:.3f}")
PY
)
  ours=$(echo "if ($ms < $ours) $ms else $ours" | bc -l)
  peer=$(echo "if ($took < $peer) $took else $peer" | bc -l)
done
printf 'formcalc: step-budget loop of %d iterations: %.1f ms (limit 1000 ms, ended by "%s"), python3 %.1f ms\n' \
    "$iterations" "$ours" "$ended" "$peer"
printf 'formcalc: loop ours / python3 = %.2f (aim <= 5)\n' "$(echo "$ours / $peer" | bc -l)"
read -r p50 p99 worst < <("$bench" session 1000)
printf 'formcalc: 1000 requests through one session: p50 %.1f us, p99 %.1f us, max %.1f us (aim p99 < 1000 us)\n' \
    "$p50" "$p99" "$worst"
read -r copies peak hoard_end < <("$bench" hoard | { read -r c p rest; echo "$c $p ${rest// /_}"; })
printf 'formcalc: a script hoarding copies of a 1 MiB value: about %d copies, peak %d MiB (ended by "%s")\n' \
    "$copies" "$peak" "${hoard_end//_/ }"
