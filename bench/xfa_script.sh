#!/usr/bin/env bash
# XFA JavaScript: 1,000 trivial calculate requests on a generated 5,001-node form
# through one scripting session, each with a fresh global object, host and limits on the
# heap the session's thread keeps (round trip p50 and p99 of the best of five rounds,
# as the heap's side takes the best of five), against the same 1,000
# scripts evaluated in one long-lived heap (a script each, its field as `this`), in the
# same run: the ratio is what the per-request set-up costs (aim < 3). The floor, an empty
# script run directly on a one-node form, is what a fresh global object and the object
# model cost without the form. The same requests handled on the bench's own thread (no
# session) show what the run costs alone, so the rest of the round trip is the hand-over.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
bench="$build/bench/bench_xfa_script"
[[ -x "$bench" ]] || { echo "xfa_script: $bench missing (configure with -DZT_BENCH=ON)"; exit 1; }
best_p50=999999999; best_p99=999999999; best_peer=999999999; best_floor=999999999; best_direct=999999999
# The two take turns, three rounds, so that both meet the same load on a shared machine.
for _ in 1 2 3; do
  read -r p50 p99 worst < <(ran "$bench" session 1000)
  read -r peer < <(ran "$bench" heap 1000)
  read -r floor < <(ran "$bench" floor 1000)
  read -r direct _ < <(ran "$bench" direct 1000)
  best_p50=$(echo "if ($p50 < $best_p50) $p50 else $best_p50" | bc -l)
  best_p99=$(echo "if ($p99 < $best_p99) $p99 else $best_p99" | bc -l)
  best_peer=$(echo "if ($peer < $best_peer) $peer else $best_peer" | bc -l)
  best_floor=$(echo "if ($floor < $best_floor) $floor else $best_floor" | bc -l)
  best_direct=$(echo "if ($direct < $best_direct) $direct else $best_direct" | bc -l)
done
printf 'xfa_script: 1000 calculate requests on a 5,001-node form through one session: p50 %.1f us, p99 %.1f us\n' \
    "$best_p50" "$best_p99"
printf 'xfa_script: the same scripts in one long-lived heap: %.2f us a script\n' "$best_peer"
printf 'xfa_script: an empty script on a one-node form, run directly (a fresh global object and object model alone): p50 %.1f us\n' \
    "$best_floor"
printf 'xfa_script: the same requests handled without the session (the run alone): p50 %.1f us\n' "$best_direct"
ratio=$(echo "$best_p50 / $best_peer" | bc -l)
printf 'xfa_script: request p50 / long-lived heap = %.1f (aim < 3) at load %s\n' "$ratio" "$(cut -d' ' -f1 /proc/loadavg)"
printf 'figure\tXFA JavaScript request through the session (p50)\t%.2f\t< 3\t%s\n' "$ratio" \
  "$(echo "$ratio < 3" | bc -l | sed 's/1/met/; s/0/NOT MET/')"
end_bench
