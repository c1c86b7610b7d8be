#!/usr/bin/python3
"""The page reading against pdftotext's words on the documents of word_corpus.txt.

    check_words.py ZTEDIT ZTEXPORT [--details N] [--jobs N]

For every listed page, the words pdftotext reads must all be in our reading of the
page, once as the text editor reads it (`ztedit paragraphs`) and once as the office
exports get it (`ztexport items`). A word is a run of letters and digits; both
sides are compared with ligatures and other compatibility characters written out
and accents left off (pdftotext sets a TeX accent on its letter, we keep the two
apart). A word is held when our text, its words run together in our order, holds
it as many times as pdftotext's page does; so a letter we drop or misread shows,
while a word we break in two (at a raised letter of a logo, say) does not. A word
of right-to-left letters is held in either order: readers differ in whether they
give such words as drawn or as read (pdftotext does both on one N'Ko line).

Words that MuPDF's reading of the page (`mutool draw -F txt`) does not hold either
are left out and counted: there the two outside readers disagree, as where poppler
knows no name for a glyph and reads its code as a letter (⟨name⟩ of TeX's symbol
font reads "hnamei").

The pages of each document are copied out with qpdf first, so that the long ones
are read in the time of a few pages. The check fails when fewer than 99 % of the
pages hold every word; it prints the figure, and each short page with what it
misses.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile
import unicodedata

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "textcoverage"))
from text_coverage import mutool_pages, page_count  # noqa: E402

ROOT = "/usr/share/doc/texlive-doc"
CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "word_corpus.txt")
REQUIRED = 0.99


def corpus():
    """(pages, path) of each listed document; pages is None for all of them."""
    out = []
    with open(CORPUS, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            pages, path = line.split(None, 1)
            out.append((None if pages == "all" else [int(p) for p in pages.split(",")], os.path.join(ROOT, path)))
    return out


def plain(text):
    """The text decomposed, compatibility characters written out, marks and accents left off."""
    return "".join(c for c in unicodedata.normalize("NFKD", text) if unicodedata.category(c) not in ("Mn", "Sk"))


def words(text):
    out = collections.Counter()
    run = []
    for ch in plain(text) + " ":
        if ch.isalnum():
            run.append(ch)
            continue
        if run:
            out["".join(run)] += 1
        run = []
    return out


def run_together(texts):
    return "".join(c for c in plain(" ".join(texts)) if c.isalnum())


def right_to_left(word):
    return all(unicodedata.bidirectional(c) in ("R", "AL") for c in word)


def holds(joined, word, times):
    """Whether a text run together holds the word that many times."""
    return joined.count(word) >= times or (right_to_left(word) and joined.count(word[::-1]) >= times)


def reference_words(poppler, mupdf):
    """pdftotext's words of a page that MuPDF's reading holds as often, and the count
    of those it does not."""
    joined = run_together([mupdf])
    found = words(poppler)
    kept = collections.Counter({w: n for w, n in found.items() if holds(joined, w, n)})
    return kept, sum(found.values()) - sum(kept.values())


def missing(reference, ours):
    """The words of the reference that our text does not hold as often."""
    joined = run_together(ours)
    return sorted(w for w, n in reference.items() if not holds(joined, w, n))


def run(cmd, timeout=900):
    p = subprocess.run(cmd, capture_output=True, timeout=timeout)
    return p.returncode, p.stdout.decode("utf-8", errors="replace"), p.stderr.decode("utf-8", errors="replace")


def editor_reading(ztedit, path, page):
    code, out, err = run([ztedit, "paragraphs", path, str(page), "--json", "--deep"])
    if code != 0:
        return None, err.strip()
    return [p["text"] for p in json.loads(out)], None


def export_reading(ztexport, path, count):
    code, out, err = run([ztexport, "items", path])
    if code != 0:
        return None, err.strip()
    pages = [[] for _ in range(count)]
    page = None
    for line in out.splitlines():
        if line.startswith("page "):
            page = int(line.split()[1]) - 1
        elif page is not None and 0 <= page < count and "| " in line and not line.lstrip().startswith("image "):
            pages[page].append(line.split("| ", 1)[1])
    return pages, None


def measure(args, tmp, index, pages, path):
    """One row a page: (document, page in the document, words of the reference, words
    the outside readers disagree on, what the editor's reading misses, what the
    export's misses, a failure text)."""
    copy = path
    if pages is not None:
        copy = os.path.join(tmp, "%02d.pdf" % index)
        code, _, err = run(["qpdf", "--empty", "--pages", path, ",".join(map(str, pages)), "--", copy])
        if code not in (0, 3):
            return [(path, 0, 0, 0, [], [], "qpdf: " + err.strip())]
    count = page_count(copy)
    numbers = pages or list(range(1, count + 1))
    code, whole, err = run(["pdftotext", "-q", copy, "-"])
    reference = whole.split("\f")
    if code != 0 or count != len(numbers) or len(reference) < count:
        return [(path, 0, 0, 0, [], [], "pdftotext or pdfinfo: %s" % err.strip())]
    mupdf = mutool_pages(copy, count, 900)
    if mupdf is None:
        return [(path, 0, 0, 0, [], [], "mutool draw timed out")]
    exported, problem = export_reading(args.ztexport, copy, count)
    if exported is None:
        return [(path, 0, 0, 0, [], [], "ztexport items: " + problem)]
    rows = []
    for i in range(count):
        kept, disputed = reference_words(reference[i], mupdf[i])
        total = sum(kept.values())
        edited, problem = editor_reading(args.ztedit, copy, i + 1)
        if edited is None:
            rows.append((path, numbers[i], total, disputed, [], [], "ztedit paragraphs: " + problem))
            continue
        rows.append((path, numbers[i], total, disputed, missing(kept, edited), missing(kept, exported[i]), None))
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("ztedit")
    ap.add_argument("ztexport")
    ap.add_argument("--details", type=int, default=12, metavar="N", help="missed words shown per short page")
    ap.add_argument("--jobs", type=int, default=4)
    args = ap.parse_args()
    documents = corpus()
    with tempfile.TemporaryDirectory(prefix="zt_words_") as tmp:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            results = list(pool.map(lambda d: measure(args, tmp, d[0], *d[1]), enumerate(documents)))
    failed = False
    measured = held = words_kept = words_disputed = 0
    for rows in results:
        for path, page, total, disputed, by_editor, by_export, problem in rows:
            name = os.path.relpath(path, ROOT)
            if problem:
                print("FAILED: %s: %s" % (name, problem))
                failed = True
                continue
            words_kept += total
            words_disputed += disputed
            if total == 0:
                continue
            measured += 1
            if not by_editor and not by_export:
                held += 1
                continue
            for reader, lost in (("ztedit", by_editor), ("ztexport", by_export)):
                if lost:
                    print("  %s p. %d, %s misses %d of %d: %s" % (name, page, reader, len(lost), total,
                                                                  " ".join(lost[:args.details])))
    share = held / measured if measured else 0
    print("%d documents, %d pages with words, %d hold every word pdftotext reads (%.1f %%); %d words, "
          "%d more that MuPDF does not read either left out" %
          (len(documents), measured, held, 100 * share, words_kept, words_disputed))
    if share < REQUIRED:
        print("FAILED: %.1f %% of the pages hold every word; %.0f %% must" % (100 * share, 100 * REQUIRED))
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
