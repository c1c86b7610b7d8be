#!/usr/bin/env python3
"""The oracle of the FormCalc library tests: reads a JSON request (argv[1]) and writes
what Python's own date, string, URL and number routines answer for it as JSON on stdout.

Request keys, each a list; the answer has the same keys:
  days       day numbers (1 is 1900-01-01)  -> "YYYY-MM-DD|MonthName|Mon"
  upper      texts                          -> str.upper()
  lower      texts                          -> str.lower()
  quote      texts                          -> urllib.parse.quote(s, safe="-._~")
  unquote    texts                          -> urllib.parse.unquote(s)
  fixed      [x, decimals]                  -> '%.*f' % (decimals, x)
  grouped    [x, decimals]                  -> the magnitude with "," groups, "$", then "-" in front
  amortise   [balance, rate, payment, first, count]
                                            -> [interest, principal] of the walk over the periods,
                                               as repr() texts (they may be infinite)
"""
import datetime
import json
import math
import sys
import urllib.parse

DAY_ONE = datetime.date(1900, 1, 1).toordinal() - 1


def day_text(n):
    d = datetime.date.fromordinal(n + DAY_ONE)
    return f"{d.year:04d}-{d.month:02d}-{d.day:02d}|{d.strftime('%B')}|{d.strftime('%b')}"


def grouped(x, decimals):
    text = "$" + format(abs(x), f",.{decimals}f")
    return "-" + text if x < 0 else text


def amortise(balance, rate, payment, first, count):
    first = 1.0 if math.isnan(first) else max(first, 1.0)
    count = 1.0 if math.isnan(count) else max(count, 1.0)
    last = int(min(max(min(first + count - 1, 10000.0), 0.0), 4294967295.0))
    start = int(min(max(first, 0.0), 4294967295.0))
    interest_total = 0.0
    principal_total = 0.0
    for m in range(1, last + 1):
        interest = rate * balance
        part = payment - interest
        if math.isnan(part) or (not math.isnan(balance) and balance < part):
            part = balance if not math.isnan(balance) else part
        if m >= start:
            interest_total += interest
            principal_total += part
        balance -= part
        if balance <= 0:
            break
    return [interest_total, principal_total]


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        request = json.load(f)
    answer = {
        "days": [day_text(n) for n in request.get("days", [])],
        "upper": [s.upper() for s in request.get("upper", [])],
        "lower": [s.lower() for s in request.get("lower", [])],
        "quote": [urllib.parse.quote(s, safe="-._~") for s in request.get("quote", [])],
        "unquote": [urllib.parse.unquote(s) for s in request.get("unquote", [])],
        "fixed": ["%.*f" % (p, x) for x, p in request.get("fixed", [])],
        "grouped": [grouped(x, p) for x, p in request.get("grouped", [])],
        "amortise": [[repr(v) for v in amortise(*loan)] for loan in request.get("amortise", [])],
    }
    json.dump(answer, sys.stdout, ensure_ascii=False)


main()
