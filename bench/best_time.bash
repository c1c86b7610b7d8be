# Helpers the bench/*.sh scripts source (not a benchmark of its own). A run that fails is
# not timed: the helper says so with not_measured, prints nothing and fails.
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"

# Prints the shortest wall time in seconds of five runs of a command, its output dropped.
best_of_five() {
  local best=999999 t0 t1 took
  for _ in 1 2 3 4 5; do
    t0=$(date +%s.%N); "$@" >/dev/null || { not_measured "failed: $*"; return 1; }; t1=$(date +%s.%N)
    took=$(echo "$t1 - $t0" | bc -l)
    best=$(echo "if ($took < $best) $took else $best" | bc -l)
  done
  echo "$best"
}

# Prints the shortest wall time in seconds of RUNS runs of a command and the peak
# memory (KiB) of that run, as "seconds kib"; OUT is removed before each run and must be
# there after it (a file named "none" stands for a command that writes no file), and
# TMP holds the timing files. A failed run, or one that wrote no OUT (LibreOffice ends
# with status 0 when it could not convert), is not measured (under NAME): nothing printed.
#   best_time_and_memory NAME RUNS TMP OUT COMMAND...
best_time_and_memory() {
  local name=$1 count=$2 tmp=$3 out=$4; shift 4
  local best=999999 best_rss=0
  for ((run = 0; run < count; ++run)); do
    rm -f "$out"
    /usr/bin/time -v -o "$tmp/time.txt" "$@" > "$tmp/log.txt" 2>&1 ||
      { not_measured "$name: failed: $* $(tail -n 3 "$tmp/log.txt" | tr '\n' ' ')"; return 1; }
    [[ $(basename "$out") == none || -e $out ]] ||
      { not_measured "$name: wrote no $out: $* $(tail -n 3 "$tmp/log.txt" | tr '\n' ' ')"; return 1; }
    local wall rss
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$tmp/time.txt" |
           awk -F: '{ if (NF == 3) print $1*3600 + $2*60 + $3; else print $1*60 + $2 }')
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$tmp/time.txt")
    if (( $(echo "$wall < $best" | bc -l) )); then best=$wall; best_rss=$rss; fi
  done
  printf '%s %s\n' "$best" "$best_rss"
}

# best_of_three_with_rss TMP NAME OUT CMD...: prints NAME, the best wall seconds of three
# runs, the peak RSS (KiB) of that run and the size of OUT in bytes.
best_of_three_with_rss() {
  local tmp=$1 name=$2 out=$3; shift 3
  local timed
  timed=$(best_time_and_memory "$name" 3 "$tmp" "$out" "$@") || return 1
  printf '%s %s %s\n' "$name" "$timed" "$(stat -c %s "$out" 2>/dev/null || echo 0)"
}

# Prints the shortest wall time in seconds of three runs of a slow command, its output dropped.
best_of_three() {
  local best=999999 t0 t1 took
  for _ in 1 2 3; do
    t0=$(date +%s.%N); "$@" >/dev/null || { not_measured "failed: $*"; return 1; }; t1=$(date +%s.%N)
    took=$(echo "$t1 - $t0" | bc -l)
    best=$(echo "if ($took < $best) $took else $best" | bc -l)
  done
  echo "$best"
}
