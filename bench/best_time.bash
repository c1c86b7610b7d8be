# Helpers the bench/*.sh scripts source (not a benchmark of its own).

# Prints the shortest wall time in seconds of five runs of a command, its output dropped.
best_of_five() {
  local best=999999 t0 t1 took
  for _ in 1 2 3 4 5; do
    t0=$(date +%s.%N); "$@" >/dev/null; t1=$(date +%s.%N)
    took=$(echo "$t1 - $t0" | bc -l)
    best=$(echo "if ($took < $best) $took else $best" | bc -l)
  done
  echo "$best"
}

# The same for slow commands: the shortest of three runs.
best_of_three() {
  local best=999999 t0 t1 took
  for _ in 1 2 3; do
    t0=$(date +%s.%N); "$@" >/dev/null; t1=$(date +%s.%N)
    took=$(echo "$t1 - $t0" | bc -l)
    best=$(echo "if ($took < $best) $took else $best" | bc -l)
  done
  echo "$best"
}
