# frame_cpu NAME WHAT PROGRAM FRAMES CALLGRIND_FRAMES
# Runs a headless frame bench (frame_timing.hpp) and prints its thread CPU per frame
# against the frame budget (p99 < 2 ms of the 16.7 ms frame), then, when valgrind is
# there, the instructions per frame that callgrind counts over the measured frames.
frame_cpu() {
  local name=$1 what=$2 program=$3 frames=$4 callgrind_frames=$5
  local n p50 p99 longest
  read -r n p50 p99 longest < <("$program" "$frames")
  printf '%s: %s: thread CPU per frame over %d frames: p50 %.1f us, p99 %.1f us, longest %.1f us (aim p99 < 2000 us)\n' \
    "$name" "$what" "$n" "$p50" "$p99" "$longest"
  command -v valgrind >/dev/null || { echo "$name: valgrind missing, no instruction count"; return 0; }
  local out
  out=$(mktemp)
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" "$program" "$callgrind_frames" \
    >/dev/null 2>&1
  local total
  total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out")
  rm -f "$out"
  printf '%s: %s: callgrind instructions per frame over %d frames: %.0f\n' \
    "$name" "$what" "$callgrind_frames" "$(echo "$total / $callgrind_frames" | bc -l)"
}
