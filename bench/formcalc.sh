#!/usr/bin/env bash
# FormCalc: the loop that spends the whole step budget of a run, under the 1-second limit
# of calculate scripts, against python3 running the same loop the same number of times,
# best of five runs each; 1,000 trivial requests through one XFA script session, round
# trips p50 and p99 (aim below 1 ms); the peak memory of a script that hoards copies
# of a 1 MiB value until the step budget ends it; and the text functions on 1 MiB texts
# against python3's str methods (aim at most 2 times python3's time).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
bench="$build/bench/bench_formcalc"
[[ -x "$bench" ]] || { echo "formcalc: $bench missing (configure with -DZT_BENCH=ON)"; exit 1; }
# The two loops take turns, five rounds, so that both meet the same load on a shared machine.
ours=999999; peer=999999
for _ in 1 2 3 4 5; do
  read -r ms iterations ended < <(ran "$bench" loop 1)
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
read -r p50 p99 worst < <(ran "$bench" session 1000)
printf 'formcalc: 1000 requests through one session: p50 %.1f us, p99 %.1f us, max %.1f us (aim p99 < 1000 us)\n' \
    "$p50" "$p99" "$worst"
read -r copies peak hoard_end < <(ran "$bench" hoard | { read -r c p rest; echo "$c $p ${rest// /_}"; })
printf 'formcalc: a script hoarding copies of a 1 MiB value: about %d copies, peak %d MiB (ended by "%s")\n' \
    "$copies" "$peak" "${hoard_end//_/ }"
# Text functions on 1 MiB texts against python3's str methods on the same texts: upper and
# lower on ASCII and on mixed-script text, replace and at on both and on the hostile search
# (a 512 KiB needle that matches a 1 MiB text everywhere but in its last byte). Ours and
# python3 take turns, three rounds, best of each (microseconds a call).
python_text() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import sys, time
func, kind = sys.argv[1], sys.argv[2]
def mebibyte_of(unit):
    u = unit.encode()
    b = u * ((1 << 20) // len(u))
    return (b + b" " * ((1 << 20) - len(b))).decode()
if kind == "ascii":
    text, absent, removed = mebibyte_of("The quick brown fox jumps over the lazy dog. "), "lazy cat", "fox"
elif kind == "mixed":
    text = mebibyte_of("Stra\u00dfe \u039f\u0394\u039f\u03a3 \u03a3\u03bf\u03c6\u03af\u03b1 \u00c4rger "
                       "na\u00efve \u65e5\u672c\u8a9e \u0133 \ufb01. ")
    absent, removed = "\u03a9\u03bc\u03ad\u03b3\u03b1", "\u039f\u0394\u039f\u03a3"
else:
    text = "a" * (1 << 20)
    absent = removed = "a" * ((1 << 19) - 1) + "b"
call = {"upper": text.upper, "lower": text.lower,
        "replace": lambda: text.replace(removed, ""), "at": lambda: text.find(absent)}[func]
best = 1e18
for _ in range(5):
    start = time.perf_counter()
    for _ in range(50):
        call()
    best = min(best, (time.perf_counter() - start) / 50)
print(f"{best * 1e6:.1f}")
PY
}
for pair in upper:ascii upper:mixed lower:ascii lower:mixed replace:ascii replace:mixed replace:hostile \
            at:ascii at:mixed at:hostile; do
  func=${pair%:*}; kind=${pair#*:}
  ours=999999999; peer=999999999
  for _ in 1 2 3; do
    o=$(ran "$bench" text "$func" "$kind" 50)
    p=$(python_text "$func" "$kind")
    ours=$(echo "if ($o < $ours) $o else $ours" | bc -l)
    peer=$(echo "if ($p < $peer) $p else $peer" | bc -l)
  done
  printf 'formcalc: %-7s on 1 MiB %-7s %9.1f us a call, python3 %9.1f us: ours / python3 = %.2f (aim <= 2)\n' \
      "$func" "$kind" "$ours" "$peer" "$(echo "$ours / $peer" | bc -l)"
done
end_bench
