#!/usr/bin/env bash
# The XFA layout of nested repeating subforms (50 groups of 50 rows of four captioned
# fields, about 300 pages) in the same run as the peer: the whole bench_xfa_layout
# process (read, parse, lay out) against xmllint --noout --huge on the same XDP, wall
# time (hyperfine) and peak RSS (GNU time), aim <= 4 for both. Prints the pages, measure
# steps and cache hits of the layout, and how many texts were placed with lines broken before.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/measured.bash"
build=${1:?build dir}
bench="$build/bench/bench_xfa_layout"
[[ -x "$bench" ]] || { echo "xfa_layout: $bench missing"; exit 1; }
for tool in xmllint hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "xfa_layout: $tool missing"; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 - "$tmp/nested.xdp" <<'PY'
import sys
T = "http://www.xfa.org/schema/xfa-template/3.3/"
D = "http://www.xfa.org/schema/xfa-data/1.0/"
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
data = "".join("<group>%s</group>" % rows for _ in range(50))
with open(sys.argv[1], "w") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n<xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/">%s'
              '<xfa:datasets xmlns:xfa="%s"><xfa:data><form1>%s</form1></xfa:data></xfa:datasets></xdp:xdp>\n'
              % (template, D, data))
PY
"$bench" "$tmp/nested.xdp"
hyperfine --warmup 2 --runs 10 --export-json "$tmp/times.json" \
  -n layout "$bench $tmp/nested.xdp" -n xmllint "xmllint --noout --huge $tmp/nested.xdp" >/dev/null
rss() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
layout_rss=$(rss "$bench" "$tmp/nested.xdp")
xmllint_rss=$(rss xmllint --noout --huge "$tmp/nested.xdp")
/usr/bin/python3 - "$tmp/times.json" "$layout_rss" "$xmllint_rss" <<'PY'
import json, sys
runs = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
layout_rss, xmllint_rss = int(sys.argv[2]), int(sys.argv[3])
time_ratio = runs["layout"] / runs["xmllint"]
rss_ratio = layout_rss / xmllint_rss
print("xfa layout: %.1f ms against xmllint %.1f ms: %.2f (aim <= 4) %s" %
      (runs["layout"] * 1000, runs["xmllint"] * 1000, time_ratio, "met" if time_ratio <= 4 else "MISSED"))
print("xfa layout: peak RSS %d KiB against xmllint %d KiB: %.2f (aim <= 4) %s" %
      (layout_rss, xmllint_rss, rss_ratio, "met" if rss_ratio <= 4 else "MISSED"))
PY
end_bench
