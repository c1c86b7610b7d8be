#!/usr/bin/env python3
"""Writes the golden table of FormCalc's financial closed forms from LibreOffice Calc.

Each FormCalc call is paired with the Calc formula that computes the same quantity, in
Calc's sign convention (money paid out is negative, so a FormCalc payment P is -P in
Calc):
    fv(P, r, n)       FV(r; n; -P)
    pv(P, r, n)       PV(r; n; -P)
    pmt(P, r, n)      PMT(r; n; -P)
    term(P, r, F)     NPER(r; -P; 0; F)
    cterm(r, F, V)    NPER(r; 0; -V; F)
    rate(F, V, n)     RATE(n; 0; -V; F)
    npv(r, v...)      NPV(r; v...)
The formulas go into a flat OpenDocument spreadsheet (.fods) without results, Calc
recalculates it headless (soffice --convert-to fods), and the values it wrote are
recorded, one call a line: call TAB formula TAB value (shortest round-trip digits).

usage: financial_golden.py [OUT.tsv]   (default libs/js/tests/data/formcalc_financial_golden.tsv)
Needs soffice with Calc (scripts/install-deps --golden).
"""
import itertools
import pathlib
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ROOT = pathlib.Path(__file__).resolve().parents[2]
DEFAULT_OUT = ROOT / "libs/js/tests/data/formcalc_financial_golden.tsv"

OFFICE = "urn:oasis:names:tc:opendocument:xmlns:office:1.0"
TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"


def number(x):
    """Shortest round-trip digits, whole numbers without a point."""
    x = float(x)
    return str(int(x)) if x.is_integer() else repr(x)


def cases():
    payments = [100, 250.5, 1000, 12345.67, -100]
    rates = [0, 0.001, 0.01, 0.05, 0.0725, 0.1, 0.5, 1.5]
    periods = [1, 2, 12, 36, 360, 7.5]
    for p, r, n in itertools.product(payments, rates, periods):
        yield f"fv({number(p)}, {number(r)}, {number(n)})", f"FV({number(r)};{number(n)};{number(-p)})"
        yield f"pv({number(p)}, {number(r)}, {number(n)})", f"PV({number(r)};{number(n)};{number(-p)})"
        yield f"pmt({number(p)}, {number(r)}, {number(n)})", f"PMT({number(r)};{number(n)};{number(-p)})"
    for p, r, f in itertools.product([100, 250.5, 1000], [0.001, 0.01, 0.05, 0.1, 0.5], [50, 1000, 123456.78]):
        yield f"term({number(p)}, {number(r)}, {number(f)})", f"NPER({number(r)};{number(-p)};0;{number(f)})"
    for r, f, v in itertools.product([0.001, 0.01, 0.05, 0.1, 0.5], [110, 1000, 98765.4], [100, 999.5]):
        yield f"cterm({number(r)}, {number(f)}, {number(v)})", f"NPER({number(r)};0;{number(-v)};{number(f)})"
    for f, v, n in itertools.product([121, 1000, 98765.4], [100, 999.5, 5000], [1, 2, 12, 30.5]):
        yield f"rate({number(f)}, {number(v)}, {number(n)})", f"RATE({number(n)};0;{number(-v)};{number(f)})"
    flows = [[110, 121], [-1000, 300, 400, 500], [100] * 12, [1.5, -2.25, 1e6, 0, 7], [5000]]
    for r, values in itertools.product([0, 0.01, 0.1, 0.35, -0.05], flows):
        args = ", ".join(number(v) for v in values)
        calc_args = ";".join(number(v) for v in values)
        yield f"npv({number(r)}, {args})", f"NPV({number(r)};{calc_args})"


def write_fods(path, formulas):
    rows = "\n".join(
        f'<table:table-row><table:table-cell table:formula="of:={f}"/></table:table-row>' for f in formulas)
    path.write_text(f"""<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="{OFFICE}" xmlns:table="{TABLE}"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
  office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="golden">
{rows}
</table:table></office:spreadsheet></office:body></office:document>
""", encoding="utf-8")


def recalculated_values(fods, work):
    profile = pathlib.Path(work) / "profile"
    out = pathlib.Path(work) / "out"
    made = subprocess.run([str(ROOT / "scripts/soffice-run"), str(profile), "--expect", str(out / fods.name), "--",
                           "--convert-to", "fods", "--outdir", str(out), str(fods)],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=900)
    if made.returncode != 0:
        sys.exit("LibreOffice did not recalculate the sheet:\n" + made.stdout)
    tree = ET.parse(out / fods.name)
    values = []
    for row in tree.iter(f"{{{TABLE}}}table-row"):
        cell = row.find(f"{{{TABLE}}}table-cell")
        value = cell.get(f"{{{OFFICE}}}value") if cell is not None else None
        values.append(value)
    return values


def main():
    out_path = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else DEFAULT_OUT
    table = list(cases())
    with tempfile.TemporaryDirectory(prefix="zt-golden-") as work:
        fods = pathlib.Path(work) / "financial.fods"
        write_fods(fods, [formula for _, formula in table])
        values = recalculated_values(fods, work)
    if len(values) != len(table):
        sys.exit(f"financial_golden: Calc gave {len(values)} rows for {len(table)} formulas")
    lines = ["# FormCalc financial calls and the values LibreOffice Calc computes for them,",
             "# written by tools/formcalcgolden/financial_golden.py: call TAB Calc formula TAB value"]
    for (call, formula), value in zip(table, values):
        if value is None:
            sys.exit(f"financial_golden: Calc gave no value for {formula}")
        lines.append(f"{call}\t{formula}\t{number(value)}")
    out_path.parent.mkdir(parents=True, exist_ok=True)
    out_path.write_text("\n".join(lines) + "\n", encoding="utf-8")
    print(f"financial_golden: {len(table)} rows in {out_path}")


main()
