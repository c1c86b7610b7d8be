# Sourced by the bench/*.sh scripts (not a benchmark of its own): a figure is printed only
# from a measurement whose both sides ran and succeeded. Where one could not be taken, the
# script (or a timing helper in a subshell of it) says why with not_measured, prints no
# figure for it, goes on with its other figures, and ends non-zero through end_bench; the
# aims table marks each "not measured" line and fails `make bench`.

# What could not be measured, one line each, from the script and from its subshells (whose
# $$ is the script's); made by the first not_measured, removed by end_bench.
bench_unmeasured_file="${TMPDIR:-/tmp}/zt-bench-unmeasured.$$"

# not_measured WHY: prints "not measured: WHY" (on standard error, so that a timing helper
# whose output is captured still reaches the log) and makes end_bench fail.
not_measured() {
  echo "not measured: $*" >&2
  echo "$*" >> "$bench_unmeasured_file"
}

# bench_unmeasured: true when something could not be measured so far.
bench_unmeasured() {
  [[ -s $bench_unmeasured_file ]]
}

# end_bench: the last line of a bench script; non-zero when a figure was not measured.
end_bench() {
  local status=0
  bench_unmeasured && status=1
  rm -f "$bench_unmeasured_file"
  exit "$status"
}

# figures_measured VALUE...: true when every value is a number, so that a figure is printed
# only from timings that were all taken (a failed timing helper prints nothing).
figures_measured() {
  local value
  for value in "$@"; do
    [[ $value =~ ^[0-9]+([.][0-9]*)?$ ]] || return 1
  done
}

# require_tools NAME TOOL...: each tool must be on PATH (or an executable path); a missing
# one ends the bench at once, as nothing it prints could be measured.
require_tools() {
  local name=$1 tool; shift
  for tool in "$@"; do
    if [[ $tool == */* ]]; then [[ -x $tool ]] && continue; else command -v "$tool" >/dev/null && continue; fi
    not_measured "$name: $tool missing (scripts/install-deps --bench installs the tools; make bench builds ours)"
    end_bench
  done
}

# require_files NAME FILE...: each input file must exist.
require_files() {
  local name=$1 file; shift
  for file in "$@"; do
    [[ -f $file ]] && continue
    not_measured "$name: $file missing (scripts/install-deps installs it)"
    end_bench
  done
}

# checked_pdf NAME FILE WHAT: qpdf --check FILE (warnings, exit 3, pass); a broken output
# means the operation did not do what the figure says it timed.
checked_pdf() {
  local name=$1 file=$2 what=$3 out status
  out=$(qpdf --check "$file" 2>&1); status=$?
  ((status == 0 || status == 3)) && return 0
  not_measured "$name: qpdf --check failed on $what: $(tail -n 2 <<<"$out" | tr '\n' ' ')"
  return 1
}

# ran CMD...: runs CMD with its output; a failed run is not measured. For the bench programs
# whose output a script reads as figures (`read -r a b < <(ran "$bench" frame "$file")`),
# so that a program that failed inside a substitution still fails the bench.
ran() {
  "$@" && return 0
  local status=$?
  not_measured "failed (exit $status): $*"
  return "$status"
}
