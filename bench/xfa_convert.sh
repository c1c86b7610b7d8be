#!/usr/bin/env bash
# XFA conversion and data write-back against peers on the same input, same run:
#  - ztxfa convert of a form of about 300 pages (read, parse, lay out, write, save) against
#    qpdf --qdf on the converted result, wall time (hyperfine), aim <= 3;
#  - bench_xfa_data (read, write 2,000 field values into a 20 MB datasets packet, save)
#    against xmllint --noout --huge on the datasets text, wall time, aim <= 3.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
ztxfa="$build/tools/ztxfa/ztxfa"
bench="$build/bench/bench_xfa_data"
for exe in "$ztxfa" "$bench"; do [[ -x "$exe" ]] || { echo "xfa_convert: $exe missing"; exit 1; }; done
for tool in xmllint qpdf hyperfine; do
  command -v "$tool" >/dev/null || { echo "xfa_convert: $tool missing"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 - "$tmp" <<'PY'
import sys, zlib
folder = sys.argv[1]
T = "http://www.xfa.org/schema/xfa-template/3.3/"
D = "http://www.xfa.org/schema/xfa-data/1.0/"

def pdf(path, xfa_objects, fields=()):
    """A one-page document whose AcroForm holds the XFA array and the given field dictionaries."""
    bodies = []
    refs = []
    first = 4
    for name, data in xfa_objects:
        bodies.append(b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(zlib.compress(data)) + zlib.compress(data) + b"\nendstream")
        refs.append(b"(%s) %d 0 R" % (name.encode(), first + len(bodies) - 1))
    field_refs = []
    for f in fields:
        bodies.append(f.encode())
        field_refs.append(b"%d 0 R" % (first + len(bodies) - 1))
    head = [b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + b" ".join(field_refs) + b"] /XFA [" +
            b" ".join(refs) + b"] >> >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"]
    all_bodies = head + bodies
    out = b"%PDF-1.7\n"
    offsets = []
    for i, body in enumerate(all_bodies, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(all_bodies) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(all_bodies) + 1, xref)
    open(path, "wb").write(out)

# About 300 pages: 50 groups of 50 rows of four captioned fields.
def field(name):
    return ('<field name="%s" w="400pt" h="20pt"><caption reserve="90pt"><value><text>%s</text></value></caption>'
            '<font typeface="Arial" size="9pt"/><border><edge/></border></field>' % (name, name.capitalize()))
row = '<subform name="row" layout="tb"><occur max="-1"/>%s</subform>' % "".join(field(n) for n in ("item", "qty", "price", "note"))
group = ('<subform name="group" layout="tb"><occur max="-1"/><draw name="title" w="540pt" h="24pt"><value><text>Group'
         '</text></value><font typeface="Times" size="14pt" weight="bold"/></draw>%s</subform>' % row)
template = ('<template xmlns="%s"><subform name="form1" layout="tb"><pageSet><pageArea name="Page"><contentArea x="36pt" '
            'y="36pt" w="540pt" h="720pt"/><medium short="612pt" long="792pt"/></pageArea></pageSet>%s</subform></template>'
            % (T, group))
rows = "".join("<row><item>Item %d</item><qty>%d</qty><price>%d.95</price><note>Note %d</note></row>" % (i, i, i, i)
               for i in range(50))
data = '<xfa:datasets xmlns:xfa="%s"><xfa:data><form1>%s</form1></xfa:data></xfa:datasets>' % (D, "".join(
    "<group>%s</group>" % rows for _ in range(50)))
pre, post = '<xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/">', "</xdp:xdp>"
pdf(folder + "/pages.pdf", [("preamble", pre.encode()), ("template", template.encode()), ("datasets", data.encode()),
                            ("postamble", post.encode())])

# 20 MB of data and 2,000 converted text fields bound to records spread over it.
records = "".join("<rec><a>the first value of the record numbered %06d</a><b>the second value of record %06d</b><c>the third "
                  "value of record number %06d</c></rec>\n" % (i, i, i) for i in range(110_000))
big = '<xfa:datasets xmlns:xfa="%s">\n<xfa:data><form1>\n%s</form1></xfa:data>\n</xfa:datasets>' % (D, records)
open(folder + "/datasets.xml", "w").write(big)
fields = ["<< /FT /Tx /T (f%d) /ZTSom (form1[0].rec[%d].b[0]) >>" % (i, i * 50) for i in range(2000)]
small_template = ('<template xmlns="%s"><subform name="form1"><subform name="rec"><occur max="-1"/><field name="a"/>'
                  '<field name="b"/><field name="c"/></subform></subform></template>' % T)
pdf(folder + "/data.pdf", [("preamble", pre.encode()), ("template", small_template.encode()),
                           ("datasets", big.encode()), ("postamble", post.encode())], fields)
print("datasets: %.1f MB" % (len(big) / 1e6))
PY
"$ztxfa" convert "$tmp/pages.pdf" "$tmp/converted.pdf" | tr -d '\n' | cut -c1-120; echo
"$bench" "$tmp/data.pdf" "$tmp/filled.pdf"
[[ -n "${XFA_BENCH_KEEP:-}" ]] && cp "$tmp/data.pdf" "$XFA_BENCH_KEEP"
hyperfine --warmup 1 --runs 5 --export-json "$tmp/convert.json" \
  -n convert "$ztxfa convert $tmp/pages.pdf $tmp/out.pdf" -n qpdf "qpdf --qdf $tmp/converted.pdf $tmp/qdf.pdf" >/dev/null
hyperfine --warmup 1 --runs 5 --export-json "$tmp/data.json" \
  -n write "$bench $tmp/data.pdf $tmp/filled.pdf" -n xmllint "xmllint --noout --huge $tmp/datasets.xml" >/dev/null
/usr/bin/python3 - "$tmp/convert.json" "$tmp/data.json" <<'PY'
import json, sys
for path, aim in ((sys.argv[1], 3), (sys.argv[2], 3)):
    r = {x["command"]: x["mean"] for x in json.load(open(path))["results"]}
    (ours, o), (peer, p) = list(r.items())
    print("%-8s %7.0f ms  %-8s %7.0f ms  ratio %.2f (aim <= %d)%s" % (ours, o * 1000, peer, p * 1000, o / p, aim,
                                                                       "" if o / p <= aim else "  NOT MET"))
PY
end_bench
