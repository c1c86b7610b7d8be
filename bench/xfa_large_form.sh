#!/usr/bin/env bash
# The XFA form of 50 section subforms of 50 rows of captioned fields (280 pages, 7,550
# fields; bench/xfa_large_form.py) against xmllint --noout --huge, both whole processes
# taking turns in the same run (bench/paired_times.py: median of the pairwise ratios):
#  - ztxfa layout of its XDP against xmllint of that XDP, aim <= 4;
#  - ztxfa import of a 16.5 MB data file into the converted form, then ztxfa relayout of
#    the result, against xmllint of the data file, aim <= 3.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
ztxfa="$build/tools/ztxfa/ztxfa"
here=$(cd "$(dirname "$0")" && pwd)
[[ -x "$ztxfa" ]] || { echo "xfa_large_form: $ztxfa missing"; exit 1; }
command -v xmllint >/dev/null || { echo "xfa_large_form: xmllint missing"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 "$here/xfa_large_form.py" "$tmp"
"$ztxfa" layout "$tmp/form.xdp" | sed -n 1,2p | tr '\n' ' '; echo
"$ztxfa" convert "$tmp/form.pdf" "$tmp/converted.pdf" >/dev/null
"$ztxfa" import "$tmp/converted.pdf" "$tmp/data.xml" "$tmp/imported.pdf" | tr -d ' \n'; echo
"$ztxfa" relayout "$tmp/imported.pdf" "$tmp/relaid.pdf" | tr -d ' \n' | cut -c1-100; echo
# What is timed must be sound: both files pass qpdf, the data read back from the relaid
# form is well-formed for xmllint, and its values are on the pages pdftotext reads.
qpdf --check "$tmp/imported.pdf" >/dev/null && qpdf --check "$tmp/relaid.pdf" >/dev/null ||
  { echo "xfa_large_form: qpdf --check refused the imported or relaid form"; exit 1; }
"$ztxfa" export "$tmp/relaid.pdf" "$tmp/exported.xml"
xmllint --noout --huge "$tmp/exported.xml" || { echo "xfa_large_form: the exported data is not XML"; exit 1; }
pdftotext "$tmp/relaid.pdf" "$tmp/relaid.txt"
grep -q "Section 1 of the yearly stock report" "$tmp/relaid.txt" ||
  { echo "xfa_large_form: the relaid pages lack the imported data"; exit 1; }
echo -n "xfa layout, 280 pages: "
/usr/bin/python3 "$here/paired_times.py" --runs 9 --aim 4 --figure "XFA layout, 50 x 50 captioned rows (ztxfa layout)" \
  -- "$ztxfa" layout "$tmp/form.xdp" --vs xmllint --noout --huge "$tmp/form.xdp"
echo -n "xfa data import of 16.5 MB, then relayout: "
/usr/bin/python3 "$here/paired_times.py" --runs 7 --aim 3 --figure "XFA data import 16.5 MB + relayout (ztxfa)" \
  -- sh -c "'$ztxfa' import '$tmp/converted.pdf' '$tmp/data.xml' '$tmp/out.pdf' && '$ztxfa' relayout '$tmp/out.pdf' '$tmp/out2.pdf'" \
  --vs xmllint --noout --huge "$tmp/data.xml" ||
  not_measured "xfa large form: the bench program failed"
end_bench
