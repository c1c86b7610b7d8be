#!/usr/bin/env bash
# Flattening and the image listing against peers on the same inputs, in the same run:
# - the form fields of a generated 500-page form (20 text widgets a page, each with its
#   appearance) flattened and the file written again (ztedit flatten FILE fields) against
#   qpdf --generate-appearances --flatten-annotations=all; both outputs checked with
#   qpdf --check;
# - the images and Form artwork of every page of pgfmanual.pdf listed (ztedit images FILE
#   all) against pdfimages -list of the same file.
# Best wall time of the runs with its peak memory, and the ratios ours/peer.
set -uo pipefail
source "$(dirname "$0")/best_time.bash"
build=${1:?build dir}
ztedit="$build/tools/ztedit/ztedit"
[[ -x "$ztedit" ]] || { echo "flatten: $ztedit not built: not measured"; exit 1; }
[[ -x /usr/bin/time ]] || { echo "flatten: /usr/bin/time missing (Debian package time): not measured"; exit 1; }
for t in qpdf pdfimages python3; do command -v $t >/dev/null || { echo "flatten: $t missing: not measured"; exit 1; }; done
pdf=${ZT_BENCH_FLATTEN_PDF:-/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf}
runs=${ZT_BENCH_RUNS:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 - "$tmp/form.pdf" <<'PY'
import sys
pages, per_page = 500, 20
objs = [None, None, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
kids, fields = [], []
for p in range(pages):
    page_no = len(objs) + 1
    objs.append(None)
    annots = []
    for k in range(per_page):
        y = 740 - 35 * k
        ap = "/Tx BMC BT /Helv 10 Tf 2 6 Td (Page %d field %d) Tj ET EMC" % (p + 1, k + 1)
        objs.append("<< /Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /Helv 3 0 R >> >> "
                    "/Length %d >>\nstream\n%s\nendstream" % (len(ap), ap))
        ap_no = len(objs)
        objs.append("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f%d_%d) /V (Page %d field %d) /Rect [72 %d 272 %d] "
                    "/DA (/Helv 10 Tf 0 g) /P %d 0 R /AP << /N %d 0 R >> >>" % (p, k, p + 1, k + 1, y, y + 20, page_no, ap_no))
        annots.append("%d 0 R" % len(objs))
        fields.append("%d 0 R" % len(objs))
    objs[page_no - 1] = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [%s] >>" % " ".join(annots))
    kids.append("%d 0 R" % page_no)
objs[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [%s] /DR << /Font << /Helv 3 0 R >> >> >> >>" % " ".join(fields)
objs[1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), pages)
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
open(sys.argv[1], "wb").write(out)
PY

measure() { best_time_and_memory flatten "$runs" "$tmp" "$@"; }
report() {
  local what=$1 peer=$2 o_t=$3 o_m=$4 p_t=$5 p_m=$6 aim=$7
  printf 'flatten: %-7s ours %7.3f s %8d KiB   %s %7.3f s %8d KiB   ours/peer: time %.2f (aim <= %s), memory %.2f\n' \
    "$what" "$o_t" "$o_m" "$peer" "$p_t" "$p_m" "$(echo "$o_t / $p_t" | bc -l)" "$aim" "$(echo "$o_m / $p_m" | bc -l)"
}

read -r o_t o_m < <(measure "$tmp/ours.pdf" "$ztedit" flatten "$tmp/form.pdf" fields "$tmp/ours.pdf")
qpdf --check "$tmp/ours.pdf" > /dev/null 2>&1 || not_measured "flatten: qpdf --check failed on our flattened form"
read -r q_t q_m < <(measure "$tmp/qpdf.pdf" qpdf --generate-appearances --flatten-annotations=all "$tmp/form.pdf" "$tmp/qpdf.pdf")
qpdf --check "$tmp/qpdf.pdf" > /dev/null 2>&1 || not_measured "flatten: qpdf --check failed on qpdf's flattened form"
report form qpdf "$o_t" "$o_m" "$q_t" "$q_m" 1.5

if [[ -f "$pdf" ]]; then
  echo "input: $pdf ($(stat -c %s "$pdf") bytes, $(qpdf --show-npages "$pdf") pages)"
  read -r o_t o_m < <(measure "$tmp/images.txt" sh -c '"$0" images "$1" all > "$2"' "$ztedit" "$pdf" "$tmp/images.txt")
  read -r p_t p_m < <(measure "$tmp/list.txt" sh -c 'pdfimages -list "$0" > "$1"' "$pdf" "$tmp/list.txt")
  report images pdfimages "$o_t" "$o_m" "$p_t" "$p_m" 1.5
else
  not_measured "flatten: $pdf missing, so the image listing"
fi
end_bench
