#!/usr/bin/env bash
# XFA form model: a generated XDP of about 60 MiB and 2,000,000 XML nodes (a template of
# repeated subforms and fields with a 16 MiB picture, and its datasets) stored in a PDF;
# reading its packets, parse_template and read_xfa_data in one process against
# xmllint --noout --huge on the joined text, both whole processes, taking turns, best of
# three; the peak memory of both. Aim: ours / xmllint <= 2.5.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
bench="$build/bench/bench_xfa"
[[ -x "$bench" ]] || { echo "xfa: $bench missing (configure with -DZT_BENCH=ON)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work" <<'PY'
import base64, json, os, subprocess, sys
work = sys.argv[1]
rows, fields = 18500, 12
out = ['<?xml version="1.0" encoding="UTF-8"?>\n<xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/">\n',
       '<template xmlns="http://www.xfa.org/schema/xfa-template/3.3/">\n<subform name="form1" layout="tb">\n',
       '<pageSet><pageArea name="Page1"><contentArea x="0.25in" y="0.25in" w="8in" h="10.5in"/>'
       '<medium short="8.5in" long="11in"/></pageArea></pageSet>\n']
for r in range(rows):
    out.append('<subform name="row" layout="lr-tb"><occur min="0" max="-1"/>\n')
    for f in range(fields):
        out.append('<field name="f%d" x="%dmm" y="2mm" w="1in" h="9mm" access="open"><ui><textEdit multiLine="0"/></ui>'
                   '<font typeface="Helvetica" size="9pt"/><value><text>value %d</text></value></field>\n' % (f, 25 * f, r))
    out.append('</subform>\n')
picture = base64.b64encode(os.urandom(14 * 1024 * 1024)).decode()
out.append('<draw name="logo"><value><image contentType="image/png">')
out.extend(picture[i:i + 76] + "\n" for i in range(0, len(picture), 76))
out.append('</image></value></draw>\n</subform>\n</template>\n')
out.append('<xfa:datasets xmlns:xfa="http://www.xfa.org/schema/xfa-data/1.0/"><xfa:data><form1>\n')
for r in range(rows // 4):
    out.append('<row>' + ''.join('<f%d>value %d</f%d>' % (f, r, f) for f in range(fields)) + '</row>\n')
out.append('</form1></xfa:data></xfa:datasets>\n</xdp:xdp>\n')
text = "".join(out)
with open(os.path.join(work, "form.xdp"), "w") as f:
    f.write(text)
from reportlab.pdfgen import canvas
c = canvas.Canvas(os.path.join(work, "base.pdf")); c.drawString(72, 720, "XFA"); c.showPage(); c.save()
info = json.loads(subprocess.run(["qpdf", "--json-output", os.path.join(work, "base.pdf"), "-"], capture_output=True, check=True).stdout)
objects, top = info["qpdf"][1], info["qpdf"][0]["maxobjectid"]
root = objects["trailer"]["value"]["/Root"]
catalog = objects["obj:" + root]["value"]
catalog["/AcroForm"] = "%d 0 R" % (top + 1)
update = {"obj:" + root: {"value": catalog},
          "obj:%d 0 R" % (top + 1): {"value": {"/Fields": [], "/XFA": "%d 0 R" % (top + 2)}},
          "obj:%d 0 R" % (top + 2): {"stream": {"dict": {}, "datafile": os.path.join(work, "form.xdp")}}}
header = dict(info["qpdf"][0], maxobjectid=top + 2)
with open(os.path.join(work, "update.json"), "w") as f:
    json.dump({"qpdf": [header, update]}, f)
subprocess.run(["qpdf", os.path.join(work, "base.pdf"), "--update-from-json=" + os.path.join(work, "update.json"),
                "--compress-streams=y", os.path.join(work, "form.pdf")], check=True)
elements = text.count("<") - text.count("</") - text.count("<?")
print("xfa: generated XDP %.1f MiB, %d elements" % (len(text.encode()) / 1048576, elements))
PY
ours=999999; peer=999999; ours_rss=0; peer_rss=0; steps=""
for _ in 1 2 3; do
  read -r secs rss < <( { /usr/bin/time -f "%e %M" "$bench" "$work/form.pdf" > "$work/steps" ; } 2>&1 | tail -1)
  steps=$(cat "$work/steps")
  ours=$(echo "if ($secs < $ours) $secs else $ours" | bc -l); ours_rss=$rss
  read -r secs rss < <( { /usr/bin/time -f "%e %M" xmllint --noout --huge "$work/form.xdp" ; } 2>&1 | tail -1)
  peer=$(echo "if ($secs < $peer) $secs else $peer" | bc -l); peer_rss=$rss
done
[[ -n "$steps" ]] || { echo "xfa: bench_xfa failed: $(ran "$bench" "$work/form.pdf" 2>&1)"; exit 1; }
read -r packets_ms template_ms data_ms template_nodes data <<<"$steps"
printf 'xfa: the joined text holds %d XML nodes\n' "$(ran "$bench" --nodes "$work/form.xdp")"
printf 'xfa: packets %.0f ms, parse_template %.0f ms (%d template nodes), read_xfa_data %.0f ms (%s)\n' \
    "$packets_ms" "$template_ms" "$template_nodes" "$data_ms" "$data"
printf 'xfa: whole process %.2f s, xmllint --noout --huge %.2f s: ours / xmllint = %.2f (aim <= 2.5)\n' \
    "$ours" "$peer" "$(echo "$ours / $peer" | bc -l)"
printf 'xfa: peak RSS ours %d MiB, xmllint %d MiB\n' "$((ours_rss / 1024))" "$((peer_rss / 1024))"
end_bench
