#!/usr/bin/env python3
"""Word coverage of zttext's page text against pdftotext and mutool.

For every page of every given PDF, the words of four letters or more that both
`pdftotext` and `mutool draw -F txt` find on the page form the reference; the
page's coverage is the share of those words (counted with repetition) that
zttext's text of the same page holds as well. A word is a maximal run of
letters, compared exactly.

  text_coverage.py --zttext build/release/tools/zttext/zttext FILE.pdf ...
  text_coverage.py --zttext ... --packages texlive-latex-recommended-doc texlive-pictures-doc

With --ztexport instead of --zttext, our text is the page model the office
exports get (`ztexport items`): the page reading of the text editor, joined into
paragraphs.

Prints one line per file (coverage over the file, pages, pages with a
reference, pages below the limit, worst page) and a summary; with --details,
every page below the limit follows with the reference words that zttext missed.
"""

import argparse
import collections
import concurrent.futures
import os
import subprocess
import sys
import tempfile

MIN_LETTERS = 4


def words(text):
    """The multiset of letter runs of at least MIN_LETTERS letters."""
    out = collections.Counter()
    run = []
    for ch in text + " ":
        if ch.isalpha():
            run.append(ch)
            continue
        if len(run) >= MIN_LETTERS:
            out["".join(run)] += 1
        run = []
    return out


def run(cmd, timeout):
    try:
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    if p.returncode != 0:
        return None
    return p.stdout.decode("utf-8", errors="replace")


def page_count(path):
    info = run(["pdfinfo", path], 60)
    if info is None:
        return 0
    for line in info.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return 0


def split_pages(text, count):
    """The pages of a text in which every page ends with a form feed; None when
    the form feeds do not match the page count (a page's own text may hold one)."""
    pages = text.split("\f")
    if len(pages) not in (count, count + 1) or (len(pages) == count + 1 and pages[-1].strip()):
        return None
    return pages[:count]


def each_page(command, count, timeout):
    """Runs `command(page)` for every page; a failed page reads as empty."""
    pages = []
    for p in range(1, count + 1):
        pages.append(run(command(p), timeout) or "")
    return pages


def zttext_pages(zttext, path, count, timeout):
    whole = run([zttext, path, "1-%d" % count], timeout)
    pages = split_pages(whole, count) if whole is not None else None
    return pages or each_page(lambda p: [zttext, path, str(p)], count, timeout)


def ztexport_pages(ztexport, path, count, timeout):
    """The paragraphs `ztexport items` lists, page by page."""
    listing = run([ztexport, "items", path], timeout)
    pages = [[] for _ in range(count)]
    page = None
    for line in (listing or "").splitlines():
        if line.startswith("page "):
            page = int(line.split()[1]) - 1
        elif page is not None and 0 <= page < count and "| " in line and not line.lstrip().startswith("image "):
            pages[page].append(line.split("| ", 1)[1])
    return ["\n".join(lines) for lines in pages]


def pdftotext_pages(path, count, timeout):
    whole = run(["pdftotext", "-q", path, "-"], timeout)
    pages = split_pages(whole, count) if whole is not None else None
    return pages or each_page(lambda p: ["pdftotext", "-q", "-f", str(p), "-l", str(p), path, "-"], count, timeout)


def mutool_pages(path, count, timeout):
    with tempfile.TemporaryDirectory() as tmp:
        pattern = os.path.join(tmp, "%d.txt")
        # mutool reports errors it recovered from with a failure status; the pages it wrote count.
        try:
            subprocess.run(["mutool", "draw", "-q", "-F", "txt", "-o", pattern, path],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        pages = []
        for p in range(1, count + 1):
            try:
                with open(pattern % p, encoding="utf-8", errors="replace") as f:
                    pages.append(f.read())
            except OSError:
                pages.append("")
        return pages


def measure(args, path):
    count = page_count(path)
    result = {"file": path, "pages": count, "rows": [], "failed": []}
    if count == 0:
        return result
    if args.ztexport:
        ours = ztexport_pages(args.ztexport, path, count, args.timeout)
    else:
        ours = zttext_pages(args.zttext, path, count, args.timeout)
    poppler = pdftotext_pages(path, count, args.timeout)
    mupdf = mutool_pages(path, count, args.timeout)
    if mupdf is None:
        result["failed"].append("mutool")
        return result
    for p in range(count):
        ref = words(poppler[p]) & words(mupdf[p])
        total = sum(ref.values())
        if total == 0:
            continue
        have = words(ours[p])
        found = sum((ref & have).values())
        missing = sorted((ref - have).elements())
        result["rows"].append((p + 1, found, total, missing))
    return result


def report(args, results):
    grand_found = grand_total = pages = measured = below = 0
    files_below = 0
    for r in sorted(results, key=lambda r: r["file"]):
        rows = r["rows"]
        found = sum(x[1] for x in rows)
        total = sum(x[2] for x in rows)
        low = [x for x in rows if x[1] < args.limit * x[2]]
        worst = min(rows, key=lambda x: x[1] / x[2]) if rows else None
        grand_found += found
        grand_total += total
        pages += r["pages"]
        measured += len(rows)
        below += len(low)
        files_below += 1 if low else 0
        cov = "%.4f" % (found / total) if total else "-"
        worst_text = "%d:%.3f" % (worst[0], worst[1] / worst[2]) if worst else "-"
        failed = " failed: %s" % ", ".join(r["failed"]) if r["failed"] else ""
        print("%s\t%d\t%d\t%d\t%s\t%s%s" % (cov, r["pages"], len(rows), len(low), worst_text, r["file"], failed))
        if args.details:
            for page, f, t, missing in low:
                shown = " ".join(missing[:args.details])
                print("  page %d: %d/%d missing: %s" % (page, f, t, shown))
    print("summary: %d files, %d pages, %d with reference words, %d pages below %.2f in %d files, "
          "coverage %.4f" % (len(results), pages, measured, below, args.limit, files_below,
                             grand_found / grand_total if grand_total else 1.0))


def package_pdfs(packages):
    listing = subprocess.run(["dpkg", "-L"] + packages, stdout=subprocess.PIPE, check=True).stdout.decode()
    return sorted(line for line in listing.splitlines() if line.endswith(".pdf"))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    reader = ap.add_mutually_exclusive_group(required=True)
    reader.add_argument("--zttext", help="the zttext program")
    reader.add_argument("--ztexport", help="the ztexport program: measure the office exports' page model")
    ap.add_argument("--packages", nargs="+", default=[], help="take the PDF files of these Debian packages")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--limit", type=float, default=0.97, help="coverage below which a page is listed")
    ap.add_argument("--details", type=int, default=0, metavar="N", help="list up to N missed words per low page")
    ap.add_argument("--timeout", type=float, default=600)
    ap.add_argument("files", nargs="*")
    args = ap.parse_args()
    files = list(args.files) + (package_pdfs(args.packages) if args.packages else [])
    if not files:
        ap.error("no PDF files given")
    print("coverage\tpages\tmeasured\tbelow\tworst\tfile")
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(lambda f: measure(args, f), files))
    report(args, results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
