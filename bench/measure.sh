#!/usr/bin/env bash
# The snapping geometry against MuPDF's trace of the same page, same run, best of five
# (one run of the peer on the generated page):
#   a generated 15 MiB page of paths          vs  mutool draw -F trace -o /dev/null  (aim <= 1.5)
#   a TikZ page of pgfmanual.pdf (page 400)    vs  the same                           (aim <= 1.5)
# and the snap search over a full 20,000-segment geometry: p99 per call (aim < 1 ms).
set -euo pipefail
build=${1:?build dir}
here=$(cd "$(dirname "$0")" && pwd)
ours="$build/bench/bench_measure"
manual=/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
[[ -x "$ours" ]] || { echo "measure: $ours not built: not measured"; exit 1; }
command -v mutool >/dev/null || { echo "measure: mutool missing: not measured"; exit 1; }
source "$here/best_time.bash"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One page whose content is compressed stroked and filled paths.
python3 - "$tmp" <<'PY'
import random, sys, zlib
random.seed(58)

def write(path, content):
    data = zlib.compress(content, 6)
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
               b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data + b"\nendstream"]
    out = bytearray(b"%PDF-1.7\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 5\n0000000000 65535 f \n" + b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
    open(path, "wb").write(out)

def r():
    return "%.3f %.3f" % (random.uniform(0, 612), random.uniform(0, 792))

parts, size = [], 0
while size < 15 * 1024 * 1024:
    p = "%s m %s l %s %s %s c %s l %s\n" % (r(), r(), r(), r(), r(), r(), random.choice("Sfs"))
    parts.append(p)
    size += len(p)
write(sys.argv[1] + "/paths.pdf", "".join(parts).encode())
# A full geometry: curves give many segments for few points.
curves = "".join("%d 100 m %d 700 %d -500 %d 100 c S\n" % (x, x + 50, x + 100, x + 150) for x in range(0, 460))
write(sys.argv[1] + "/full.pdf", curves.encode())
PY

ratio() {  # name file page peer-runs (the trace of the generated page takes minutes: one run)
  local o p t0
  o=$(best_of_five "$ours" geometry "$2" "$3")
  if [[ $4 == 1 ]]; then
    t0=$(date +%s.%N); mutool draw -F trace -o /dev/null "$2" "$3" 2>/dev/null; p=$(echo "$(date +%s.%N) - $t0" | bc -l)
  else
    p=$(best_of_five mutool draw -F trace -o /dev/null "$2" "$3")
  fi
  printf 'measure: %s: page_snap_geometry (with opening) %.3f s, mutool trace %.3f s, ratio %.3f (aim <= 1.5); %s\n' \
    "$1" "$o" "$p" "$(echo "$o / $p" | bc -l)" "$(ran "$ours" geometry "$2" "$3" 2>&1 >/dev/null)"
}
ratio "generated 15 MiB page" "$tmp/paths.pdf" 1 1
if [[ -f "$manual" ]]; then ratio "pgfmanual.pdf page 400" "$manual" 400 5; else not_measured "measure: $manual missing"; fi
echo "measure: snap on the full geometry: $(ran "$ours" snap "$tmp/full.pdf" 1 20000 5) (aim p99 < 1 ms)"
end_bench
