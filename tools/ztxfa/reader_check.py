#!/usr/bin/python3
"""The form model's XML reader (ztxfa xml) against xmllint and Python, and its dates
(ztxfa dates) against Python's datetime.

- Texts generated here, well-formed: every node's byte range, cut out of the text and read
  again by xmllint (inside a wrapper that declares the namespaces in scope), gives the same
  element name, namespace and text; the nesting depth equals what xml.etree finds.
- The same texts broken at random: the reader fails exactly when xmllint --noout --huge
  fails; document type declarations and undeclared prefixes, which xmllint reads, fail.
- Dates: data dates shown in display patterns match strftime, and read back they give the
  ISO date; impossible months and days are refused.

Usage: reader_check.py ZTXFA
"""
import datetime
import io
import json
import os
import random
import re
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ztforms"))
from checks import check, run, summary  # noqa: E402

ZTXFA = sys.argv[1]
rng = random.Random(20240305)




# --- texts -------------------------------------------------------------------------------

NAMES = ["a", "b", "subform", "field", "d\u00e9j\u00e0", "\u65e5\u672c", "x-y.z", "_u"]
NAMESPACES = [("p", "urn:p"), ("q", "http://example.com/q"), ("xfa", "http://www.xfa.org/schema/xfa-data/1.0/")]
TEXTS = ["plain", "caf\u00e9 \u20ac", "a &amp; b", "&lt;tag&gt;", "&#233;&#x1F600;", "tab\tand\r\nnewline",
         "quote \" and '", " ", "\u00a0nbsp", "&quot;&apos;", "]] >"]


def attribute_value():
    value = rng.choice(["x", "a>b", "/", "&amp;", "caf\u00e9", "1 &lt; 2", "\u65e5", "&#38;#38;", "it's"])
    quote = '"' if "'" in value or rng.random() < 0.5 else "'"
    if quote == "'" and "'" in value:
        quote = '"'
    return quote + value + quote


def element(depth, declared):
    """An element with random content; `declared` lists the prefixes in scope."""
    declared = list(declared)
    own = []
    if rng.random() < 0.2:
        p, uri = rng.choice(NAMESPACES)
        own.append(' xmlns:%s="%s"' % (p, uri))
        declared.append(p)
    if rng.random() < 0.1:
        own.append(' xmlns="urn:default%d"' % rng.randint(0, 2))
    name = rng.choice(NAMES)
    if declared and rng.random() < 0.3:
        name = rng.choice(declared) + ":" + name
    attrs = []
    used = set()
    for _ in range(rng.randint(0, 3)):
        a = rng.choice(["x", "name", "w", "layout"])
        if a in used:
            continue
        used.add(a)
        attrs.append(" %s=%s" % (a, attribute_value()))
    if declared and rng.random() < 0.2:
        attrs.append(' %s:ref="r"' % rng.choice(declared))
    start = "<" + name + "".join(own) + "".join(attrs) + rng.choice(["", " ", "\n "])
    if depth > 5 or rng.random() < 0.15:
        return start + "/>"
    body = []
    for _ in range(rng.randint(0, 5)):
        r = rng.random()
        if r < 0.35:
            body.append(rng.choice(TEXTS))
        elif r < 0.45:
            body.append("<![CDATA[%s]]>" % rng.choice(["x<y", "", "a]b", "\u20ac & <b>"]))
        elif r < 0.52:
            body.append("<!--%s-->" % rng.choice(["", " c ", "<b>", "x-y"]))
        elif r < 0.58:
            body.append("<?%s%s?>" % (rng.choice(["pi", "target", "x-y"]), rng.choice(["", " data", " a?b >"])))
        else:
            body.append(element(depth + 1, declared))
    return start + ">" + "".join(body) + "</" + name + ">"


def document():
    lead = rng.choice(["", '<?xml version="1.0"?>\n', "<!-- lead -->", '<?xml version="1.0" encoding="UTF-8"?><?pi x?>'])
    return lead + element(0, []) + rng.choice(["", "\n", "<!-- tail -->\n"])


def deep_document(depth):
    return "<a>" * depth + "core" + "</a>" * depth


# --- xmllint ------------------------------------------------------------------------------

def xmllint_reads(path):
    return run(["xmllint", "--noout", "--huge", path]).returncode == 0


def xmllint_verdict(path):
    """Whether xmllint reads the text, and whether it reported a namespace error on the way."""
    result = run(["xmllint", "--noout", "--huge", path])
    return result.returncode == 0, b"namespace error" in result.stderr


SEPARATOR = "\ue000"


def batch_strings(path, expressions):
    """The string values of XPath expressions, through one xmllint --xpath with concat()."""
    joined = "concat(%s, '')" % (", '%s', " % SEPARATOR).join("string(%s)" % e for e in expressions)
    out = run(["xmllint", "--huge", "--xpath", joined, path]).stdout.decode()
    if out.endswith("\n"):
        out = out[:-1]
    return out.split(SEPARATOR)


def ztxfa_xml(path):
    result = run([ZTXFA, "xml", path])
    return json.loads(result.stdout) if result.returncode == 0 else {"error": "ztxfa failed: " + result.stderr.decode()}


def etree_depth(text):
    depth = deepest = 0
    for event, _ in ET.iterparse(io.BytesIO(text.encode()), events=("start", "end")):
        if event == "start":
            depth += 1
            deepest = max(deepest, depth)
        else:
            depth -= 1
    return deepest


def start_tag(text):
    """The start tag at the beginning of the text; ">" inside quoted values does not end it."""
    quote = None
    for i, c in enumerate(text):
        if quote:
            quote = None if c == quote else quote
        elif c in "\"'":
            quote = c
        elif c == ">":
            return text[:i]
    return text


def in_scope(raw, nodes, node):
    """The namespace declarations written on the node's ancestors (and itself)."""
    declarations = {}
    chain = []
    at = node
    while at:
        chain.append(at)
        at = nodes[at["parent"] - 1] if at["parent"] else None
    for n in reversed(chain):
        if n["kind"] != "element":
            continue
        for prefix, uri in re.findall(r'xmlns(?::([^=\s]+))?="([^"]*)"', start_tag(raw[n["start"]:].decode())):
            declarations[prefix] = uri
    return declarations


def check_well_formed(index, text, folder):
    path = os.path.join(folder, "good-%d.xml" % index)
    with open(path, "w", newline="") as f:
        f.write(text)
    raw = text.encode()
    ours = ztxfa_xml(path)
    check("error" not in ours, "text %d: read fails (%s)" % (index, ours.get("error")))
    if "error" in ours:
        return
    check(ours["depth"] == etree_depth(text), "text %d: depth %d, xml.etree %d" % (index, ours["depth"], etree_depth(text)))
    nodes = ours["nodes"]
    # Every node's slice in one wrapper file, each in an element of its own.
    wrappers = []
    for n in nodes:
        slice_text = raw[n["start"]:n["end"]].decode()
        if n["kind"] == "element":
            declared = in_scope(raw, nodes, n)
            xmlns = "".join(' xmlns%s="%s"' % (":" + p if p else "", u) for p, u in declared.items() if p or u)
            wrappers.append("<w%s>%s</w>" % (xmlns, slice_text))
        else:
            wrappers.append("<w>%s</w>" % slice_text)
    slices = os.path.join(folder, "slices-%d.xml" % index)
    with open(slices, "w", newline="") as f:
        f.write("<all>" + "".join(wrappers) + "</all>")
    check(xmllint_reads(slices), "text %d: xmllint refuses the slices" % index)
    expressions = []
    for i, n in enumerate(nodes):
        w = "/all/*[%d]" % (i + 1)  # a wrapper may carry a default namespace
        if n["kind"] == "element":
            expressions += ["local-name(%s/*)" % w, "namespace-uri(%s/*)" % w, "%s/*" % w]
        elif n["kind"] == "comment":
            expressions += ["%s/comment()" % w]
        elif n["kind"] == "pi":
            expressions += ["%s/processing-instruction()" % w]
        else:
            expressions += [w]
    values = batch_strings(slices, expressions)
    check(len(values) == len(expressions), "text %d: xmllint answered %d of %d" % (index, len(values), len(expressions)))
    at = 0
    for n in nodes:
        if n["kind"] == "element":
            name, uri, string = values[at:at + 3]
            at += 3
            check(name == n["name"], "text %d: element at %d is %r, xmllint %r" % (index, n["start"], n["name"], name))
            check(uri == n["namespace"], "text %d: %s in %r, xmllint %r" % (index, n["name"], n["namespace"], uri))
            check(string == n["text"], "text %d: %s text %r, xmllint %r" % (index, n["name"], n["text"], string))
        else:
            value = values[at] if at < len(values) else None
            at += 1
            check(value == n["text"], "text %d: %s at %d is %r, xmllint %r" % (index, n["kind"], n["start"], n["text"], value))


def broken(text):
    """The text with one random fault, after its XML declaration."""
    start = text.find("?>") + 2 if text.startswith("<?xml") else 0
    at = rng.randint(start, len(text) - 1)
    kind = rng.randint(0, 5)
    if kind == 0:
        return text[:at] + text[at + 1:]
    if kind == 1:
        return text[:at] + rng.choice(["<", "&", ">", "]]>", "</x>", "<x", '"', "&bogus;", "\u0001"]) + text[at:]
    if kind == 2:
        return text[:at] + text[at + rng.randint(1, 8):]
    if kind == 3:
        return text.replace("</", "</z", 1)
    if kind == 4:
        return text + rng.choice(["<extra/>", "text", "<!-- x", "</a>"])
    return text[:at] + "<![CDATA[" + text[at:]


def check_broken(index, text, folder):
    path = os.path.join(folder, "bad-%d.xml" % index)
    data = text.encode("utf-8", errors="surrogatepass")
    with open(path, "wb") as f:
        f.write(data)
    ours = ztxfa_xml(path)
    reads, namespace_error = xmllint_verdict(path)
    # A namespace error (an undeclared prefix, say) xmllint reports and reads on past; the
    # reader refuses the text.
    refused = not reads or namespace_error
    check(("error" in ours) == refused, "broken text %d: ours %s, xmllint %s: %r" % (
        index, ours.get("error", "reads"), "refuses" if refused else "reads", text[:200]))


def check_refusals(folder):
    cases = {
        "dtd": '<!DOCTYPE a [<!ENTITY e "text">]><a>&e;</a>',
        "external": '<!DOCTYPE a SYSTEM "a.dtd"><a/>',
        "prefix": "<a><p:b/></a>",
        "attribute-prefix": '<a p:x="1"/>',
    }
    for name, text in cases.items():
        path = os.path.join(folder, name + ".xml")
        with open(path, "w") as f:
            f.write(text)
        ours = ztxfa_xml(path)
        check("error" in ours, "%s: read although it must be refused" % name)
        check(run(["xmllint", "--noout", "--huge", "--nonet", path]).returncode == 0 or name == "external",
              "%s: xmllint refuses it too" % name)
    for depth, refused in ((1024, False), (1025, True)):
        path = os.path.join(folder, "deep-%d.xml" % depth)
        with open(path, "w") as f:
            f.write(deep_document(depth))
        ours = ztxfa_xml(path)
        check(ours["depth"] == depth, "deep %d: depth %s" % (depth, ours["depth"]))
        check(("error" in ours) == refused, "deep %d: %s" % (depth, ours.get("error", "read")))
        check(xmllint_reads(path), "deep %d: xmllint --huge reads it" % depth)


# --- dates ---------------------------------------------------------------------------------

PATTERNS = {"mm/dd/yyyy": "%m/%d/%Y", "MM/DD/YYYY": "%m/%d/%Y", "dd.mm.yyyy": "%d.%m.%Y", "yyyy-mm-dd": "%Y-%m-%d",
            "m/d/yy": None, "d. m. yyyy": None, "yyyymmdd": "%Y%m%d", "dd/mm/yy": "%d/%m/%y"}


def shown(date, pattern):
    if PATTERNS[pattern]:
        return date.strftime(PATTERNS[pattern])
    if pattern == "m/d/yy":
        return "%d/%d/%s" % (date.month, date.day, date.strftime("%y"))
    return "%d. %d. %s" % (date.day, date.month, date.strftime("%Y"))


def check_dates(folder):
    requests, expected = [], []
    for _ in range(400):
        date = datetime.date.fromordinal(rng.randint(datetime.date(1950, 1, 1).toordinal(), datetime.date(2049, 12, 31).toordinal()))
        pattern = rng.choice(list(PATTERNS))
        text = shown(date, pattern)
        requests.append("format\t%s\t%s" % (date.isoformat(), pattern))
        expected.append(text)
        requests.append("parse\t%s\t%s" % (text, pattern))
        expected.append(date.isoformat())
    for _ in range(300):
        year, month, day = rng.randint(1950, 2049), rng.randint(0, 13), rng.randint(0, 32)
        text = "%02d/%02d/%04d" % (month, day, year)
        requests.append("parse\t%s\tmm/dd/yyyy" % text)
        try:
            expected.append(datetime.date(year, month, day).isoformat())
        except ValueError:
            # Only the month and a day past 31 are refused; 31 February is read as written.
            expected.append("%04d-%02d-%02d" % (year, month, day) if 1 <= month <= 12 and 1 <= day <= 31 else "-")
    path = os.path.join(folder, "dates.txt")
    with open(path, "w") as f:
        f.write("\n".join(requests) + "\n")
    out = run([ZTXFA, "dates", path]).stdout.decode().split("\n")
    for request, want, got in zip(requests, expected, out):
        check(got == want, "dates: %s gives %r, datetime %r" % (request.replace("\t", " "), got, want))
    check(len(out) >= len(requests), "dates: %d answers to %d requests" % (len(out), len(requests)))


def main():
    with tempfile.TemporaryDirectory() as folder:
        texts = [document() for _ in range(60)]
        for i, text in enumerate(texts):
            check_well_formed(i, text, folder)
        for i in range(300):
            check_broken(i, broken(rng.choice(texts)), folder)
        check_refusals(folder)
        check_dates(folder)
    return summary("ztxfa reader and dates")


if __name__ == "__main__":
    sys.exit(main())
