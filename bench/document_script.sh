#!/usr/bin/env bash
# Document scripts: the loop that spends the whole budget of 1,000,000 iterations, as a
# whole ztjs process against a whole python3 process running the same loop the same
# number of times (15 turns each, taking turns; the ratio taken turn by turn, its median
# against the aim of at most 3 times python3's time, with the lowest and highest); and
# what every field event pays for its run of '1+2' (its thread, heap and globals),
# without and after 50 KB of document-level scripts.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
ztjs="$build/tools/ztjs/ztjs"
bench="$build/bench/bench_document_script"
for exe in "$ztjs" "$bench"; do
  [[ -x "$exe" ]] || { echo "document_script: $exe missing (configure with -DZT_BENCH=ON)"; exit 1; }
done
read -r ours peer ratio low high load_before load_after ended < <(/usr/bin/python3 - "$ztjs" <<'PY'
import json, os, statistics, subprocess, sys, time
ztjs = sys.argv[1]
ours_command = [ztjs, "run", "-e", "var s = 0; while (true) { s = s + 1; }"]
# The same loop: one million iterations, one addition each.
peer_command = ["/usr/bin/python3", "-c", "s = 0\nwhile True:\n    s = s + 1\n    if s >= 1000000:\n        break\n"]
def timed(command):
    start = time.perf_counter()
    run = subprocess.run(command, capture_output=True, text=True)
    return time.perf_counter() - start, run.stdout
load_before = os.getloadavg()[0]
ours, peers, ratios = [], [], []
ended = ""
for _ in range(15):
    took, out = timed(ours_command)
    ended = json.loads(out)["error"]
    peer, _ = timed(peer_command)
    ours.append(took)
    peers.append(peer)
    ratios.append(took / peer)
print("%.1f %.1f %.2f %.2f %.2f %.1f %.1f %s" % (statistics.median(ours) * 1000, statistics.median(peers) * 1000,
      statistics.median(ratios), min(ratios), max(ratios), load_before, os.getloadavg()[0], ended.replace(" ", "_")))
PY
)
printf 'document_script: 1,000,000-iteration loop: ztjs %.1f ms (ended by "%s"), python3 %.1f ms (medians of 15 turns each, load average %s before, %s after)\n' \
    "$ours" "${ended//_/ }" "$peer" "$load_before" "$load_after"
printf 'document_script: loop ztjs / python3 = %s (lowest %s, highest %s of the turns) (aim <= 3)\n' \
    "$ratio" "$low" "$high"
read -r ms in_process < <(ran "$bench" loop 5)
printf 'document_script: the same loop in process: %.1f ms (%s)\n' "$ms" "$in_process"
read -r p50 p90 worst < <(ran "$bench" thread 300)
printf "document_script: the run's thread alone (1 GiB stack, started and joined): p50 %.0f us, p90 %.0f us, max %.0f us\n" \
    "$p50" "$p90" "$worst"
read -r p50 p90 worst < <(ran "$bench" start 300)
printf "document_script: a run of '1+2' (thread, heap, globals): p50 %.0f us, p90 %.0f us, max %.0f us\n" \
    "$p50" "$p90" "$worst"
read -r p50 p90 worst < <(ran "$bench" start 300 50)
printf "document_script: a run of '1+2' after 50 KB of document scripts: p50 %.0f us, p90 %.0f us, max %.0f us\n" \
    "$p50" "$p90" "$worst"
end_bench
