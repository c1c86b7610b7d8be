# frame_cpu NAME WHAT PROGRAM FRAMES CALLGRIND_FRAMES
# Runs a headless frame bench (frame_timing.hpp) and prints its thread CPU per frame
# against the frame budget (p99 < 2 ms of the 16.7 ms frame), then the instructions per
# frame that callgrind counts over the measured frames. What it could not measure (the
# program failed, valgrind missing or failed) is reported through not_measured
# (measured.bash), and the function fails.
frame_cpu() {
  local name=$1 what=$2 program=$3 frames=$4 callgrind_frames=$5
  local n p50 p99 longest
  read -r n p50 p99 longest < <("$program" "$frames")
  [[ -n $longest ]] || { not_measured "$name: $program printed no frame times"; return 1; }
  printf '%s: %s: thread CPU per frame over %d frames: p50 %.1f us, p99 %.1f us, longest %.1f us (aim p99 < 2000 us)\n' \
    "$name" "$what" "$n" "$p50" "$p99" "$longest"
  command -v valgrind >/dev/null ||
    { not_measured "$name: valgrind missing (scripts/install-deps --bench), no instruction count"; return 1; }
  local out status=0
  out=$(mktemp)
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" "$program" "$callgrind_frames" \
    >/dev/null 2>&1 || status=$?
  local total
  total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out")
  rm -f "$out"
  if ((status != 0)) || [[ ! $total =~ ^[0-9]+$ ]] || ((total == 0)); then
    not_measured "$name: callgrind failed (exit $status), no instruction count"
    return 1
  fi
  printf '%s: %s: callgrind instructions per frame over %d frames: %.0f\n' \
    "$name" "$what" "$callgrind_frames" "$(echo "$total / $callgrind_frames" | bc -l)"
}
