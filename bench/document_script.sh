#!/usr/bin/env bash
# Document scripts: the loop that spends the whole budget of 1,000,000 iterations, as a
# whole ztjs process against a whole python3 process running the same loop the same
# number of times (best of seven each, taking turns; aim at most 3 times python3's
# time); and what every field event pays for its run of '1+2' (its thread, heap and
# globals), without and after 50 KB of document-level scripts.
set -euo pipefail
build=${1:?build dir}
ztjs="$build/tools/ztjs/ztjs"
bench="$build/bench/bench_document_script"
for exe in "$ztjs" "$bench"; do
  [[ -x "$exe" ]] || { echo "document_script: $exe missing (configure with -DZT_BENCH=ON)"; exit 1; }
done
read -r ours peer ended < <(/usr/bin/python3 - "$ztjs" <<'PY'
import json, subprocess, sys, time
ztjs = sys.argv[1]
ours_command = [ztjs, "run", "-e", "var s = 0; while (true) { s = s + 1; }"]
# The same loop: one million iterations, one addition each.
peer_command = ["/usr/bin/python3", "-c", "s = 0\nwhile True:\n    s = s + 1\n    if s >= 1000000:\n        break\n"]
def timed(command):
    start = time.perf_counter()
    run = subprocess.run(command, capture_output=True, text=True)
    return time.perf_counter() - start, run.stdout
best_ours = best_peer = 1e9
ended = ""
for _ in range(7):
    took, out = timed(ours_command)
    best_ours = min(best_ours, took)
    ended = json.loads(out)["error"]
    took, _ = timed(peer_command)
    best_peer = min(best_peer, took)
print("%.1f %.1f %s" % (best_ours * 1000, best_peer * 1000, ended.replace(" ", "_")))
PY
)
printf 'document_script: 1,000,000-iteration loop: ztjs %.1f ms (ended by "%s"), python3 %.1f ms\n' \
    "$ours" "${ended//_/ }" "$peer"
printf 'document_script: loop ztjs / python3 = %.2f (aim <= 3)\n' "$(echo "$ours / $peer" | bc -l)"
read -r ms in_process < <("$bench" loop 5)
printf 'document_script: the same loop in process: %.1f ms (%s)\n' "$ms" "$in_process"
read -r p50 p90 worst < <("$bench" thread 300)
printf "document_script: the run's thread alone (1 GiB stack, started and joined): p50 %.0f us, p90 %.0f us, max %.0f us\n" \
    "$p50" "$p90" "$worst"
read -r p50 p90 worst < <("$bench" start 300)
printf "document_script: a run of '1+2' (thread, heap, globals): p50 %.0f us, p90 %.0f us, max %.0f us\n" \
    "$p50" "$p90" "$worst"
read -r p50 p90 worst < <("$bench" start 300 50)
printf "document_script: a run of '1+2' after 50 KB of document scripts: p50 %.0f us, p90 %.0f us, max %.0f us\n" \
    "$p50" "$p90" "$worst"
