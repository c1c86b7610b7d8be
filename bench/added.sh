#!/usr/bin/env bash
# Added items against qpdf on the same inputs, in the same run:
# - a text item on every page of a generated 1,000-page file and an incremental save
#   (bench_added stamp) against qpdf overlaying a one-page stamp on every page
#   (qpdf in.pdf --overlay stamp.pdf --repeat=1 -- out.pdf); both outputs checked
#   with qpdf --check;
# - listing the added items of that stamped file (ztadd list) against qpdf --json of
#   the same file, aim <= 1.5;
# - collecting the added items and decorations of pgfmanual.pdf (ztadd list) against
#   qpdf --show-npages of the same file, aim <= 1.5;
# - find_added_item on the last page against collect_added_items over the whole
#   file, inside one process (it reads only its page).
# Best wall time of the runs with its peak memory, and the ratios ours/qpdf; the aims are
# read from each process's processor time over interleaved runs, by median.
set -uo pipefail
source "$(dirname "$0")/best_time.bash"
build=${1:?build dir}
stamp="$build/bench/bench_added"
ztadd="$build/tools/ztadd/ztadd"
[[ -x "$stamp" && -x "$ztadd" ]] || { echo "added: $stamp or $ztadd not built: not measured"; exit 1; }
[[ -x /usr/bin/time ]] || { echo "added: /usr/bin/time missing (Debian package time): not measured"; exit 1; }
command -v qpdf >/dev/null || { echo "added: qpdf missing: not measured"; exit 1; }
command -v python3 >/dev/null || { echo "added: python3 missing: not measured"; exit 1; }
pdf=${ZT_BENCH_ADDED_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
runs=${ZT_BENCH_RUNS:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A file of 1,000 pages, each with a line of text, and a one-page stamp.
python3 - "$tmp" <<'PY'
import sys
def write(path, contents):
    n = len(contents)
    objs = ["<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % (4 + 2 * i) for i in range(n)), n),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    for i, c in enumerate(contents):
        objs.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % (5 + 2 * i))
        objs.append("<< /Length %d >>\nstream\n%s\nendstream" % (len(c), c))
    out = b"%PDF-1.7\n"
    offsets = []
    for i, o in enumerate(objs):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (i + 1, o.encode())
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    open(path, "wb").write(out)
d = sys.argv[1]
write(d + "/in.pdf", ["BT /F1 12 Tf 72 720 Td (Page %d of the generated file) Tj ET" % (i + 1) for i in range(1000)])
write(d + "/stamp.pdf", ["BT /F1 12 Tf 72 40 Td (Checked on this page) Tj ET"])
PY

measure() { best_time_and_memory added "$runs" "$tmp" "$@"; }

# The aim is given as "<= N", or as a note where another line holds it.
# A side whose timing failed has no figure: the bench is not measured, and no line of zeros.
report() {
  local what=$1 o_t=$2 o_m=$3 q_t=$4 q_m=$5 aim=$6
  [[ -n $o_t && -n $o_m && -n $q_t && -n $q_m ]] || { not_measured "added: $what: a side was not timed"; return; }
  printf 'added: %-8s ours %7.3f s %8d KiB   qpdf %7.3f s %8d KiB   ours/qpdf: time %.2f (%s), memory %.2f\n' \
    "$what" "$o_t" "$o_m" "$q_t" "$q_m" "$(echo "$o_t / $q_t" | bc -l)" "$aim" "$(echo "$o_m / $q_m" | bc -l)"
}

read -r o_t o_m < <(measure "$tmp/ours.pdf" "$stamp" stamp "$tmp/in.pdf" "$tmp/ours.pdf")
qpdf --check "$tmp/ours.pdf" > /dev/null 2>&1 || not_measured "added: qpdf --check failed on our stamped file"
read -r q_t q_m < <(measure "$tmp/qpdf.pdf" qpdf "$tmp/in.pdf" --overlay "$tmp/stamp.pdf" --repeat=1 -- "$tmp/qpdf.pdf")
qpdf --check "$tmp/qpdf.pdf" > /dev/null 2>&1 || not_measured "added: qpdf --check failed on qpdf's overlay"
report stamp "$o_t" "$o_m" "$q_t" "$q_m" "aim <= 1.5"

# The wall clock of /usr/bin/time counts in 10 ms steps, coarse for runs of 30-50 ms: the
# aims are read from the processor time of each process, interleaved runs, by median.
cpu_ratio() {
  local what=$1 ours=$2 theirs=$3
  python3 - "${ZT_BENCH_LIST_RUNS:-40}" "$what" "$ours" "$theirs" <<'PY'
import os, resource, shlex, statistics, subprocess, sys
runs, what = int(sys.argv[1]), sys.argv[2]
commands = {"ours": shlex.split(sys.argv[3]), "qpdf": shlex.split(sys.argv[4])}
cpu = {name: [] for name in commands}
load = [os.getloadavg()[0]]
for _ in range(runs):
    for name, command in commands.items():
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu[name].append(1000 * (after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime))
load.append(os.getloadavg()[0])
ours, qpdf = statistics.median(cpu["ours"]), statistics.median(cpu["qpdf"])
print(f"added: {what:<8} processor time, median of {runs} interleaved runs: ours {ours:.1f} ms, "
      f"qpdf {qpdf:.1f} ms, ours/qpdf {ours / qpdf:.2f} (aim <= 1.5; fastest runs {min(cpu['ours']):.1f} "
      f"and {min(cpu['qpdf']):.1f} ms; load {min(load):.1f}-{max(load):.1f})")
PY
  [[ ${PIPESTATUS[0]} -eq 0 ]] || not_measured "added: $what: a run of the processor time comparison failed"
}

read -r o_t o_m < <(measure "$tmp/list.txt" sh -c '"$0" list "$1" > "$2"' "$ztadd" "$tmp/ours.pdf" "$tmp/list.txt")
read -r q_t q_m < <(measure "$tmp/json.txt" sh -c 'qpdf --json "$0" > "$1"' "$tmp/ours.pdf" "$tmp/json.txt")
report list "$o_t" "$o_m" "$q_t" "$q_m" "its aim is read from the processor time below"
echo "added: list     of the stamped file: $(grep -c . "$tmp/list.txt") lines listed"
cpu_ratio list "$ztadd list $tmp/ours.pdf" "qpdf --json $tmp/ours.pdf"
read -r all one found < <(ran "$stamp" find "$tmp/ours.pdf")
if [[ -n $all && -n $one ]]; then
  printf 'added: find     on the stamped file: collect_added_items %.6f s (%s items), find_added_item on the last page %.6f s: ratio %.4f\n' \
    "$all" "$found" "$one" "$(echo "$one / $all" | bc -l)"
else
  not_measured "added: find: the bench program failed"
fi

if [[ -f "$pdf" ]]; then
  echo "input: $pdf ($(stat -c %s "$pdf") bytes, $(qpdf --show-npages "$pdf") pages)"
  read -r o_t o_m < <(measure "$tmp/collect.txt" sh -c '"$0" list "$1" > "$2"' "$ztadd" "$pdf" "$tmp/collect.txt")
  read -r q_t q_m < <(measure "$tmp/npages.txt" sh -c 'qpdf --show-npages "$0" > "$1"' "$pdf" "$tmp/npages.txt")
  report collect "$o_t" "$o_m" "$q_t" "$q_m" "its aim is read from the processor time below"
  cpu_ratio collect "$ztadd list $pdf" "qpdf --show-npages $pdf"
else
  not_measured "added: $pdf missing, so the collecting figures"
fi
end_bench
