#!/usr/bin/env python3
"""Compare our PDF pages of documents with LibreOffice's PDF of the same files.

    page_compare.py [--build build] [--images DIR] [--pages N] FILE-OR-FOLDER...
    page_compare.py --roundtrip [--build build] [--images DIR] FILE-OR-FOLDER...

Every document (DOCX by default; --only picks other extensions) is converted
twice: with the demo host qelconvert (one child per file, in parallel, with a
time limit) and with LibreOffice (one batch through lo_convert.py, cached by
input hash in BUILD/oracle-cache). For each file the report gives both page
counts and the word-level similarity of the two PDFs' texts (pdftotext in
reading order, normalised as corpus_check.py normalises: quotes, spaces and
line breaks). Totals at the end: how many files reach 0.95, the mean
similarity, and how many page counts are within one page of LibreOffice's.

--images DIR writes, for the first --pages pages (default 3) of each file, one
PNG per page at 50 dpi with our page on the left and LibreOffice's on the
right (DIR/<file>-p<N>.png), for looking at with an image viewer.

--roundtrip compares us with ourselves instead: whether a DOCX saved by us
lays out as the original. Each file is converted straight to PDF (x -> a.pdf)
and through our own DOCX save (x -> y.docx -> b.pdf); the report gives both
page counts (pdfinfo) and the line similarity of the two PDFs' texts: the
ratio of difflib.SequenceMatcher over their lines (pdftotext in reading order,
each line normalised as corpus_check.py does, empty lines dropped, a marker
line at each page end, so a line moved to another page counts). Totals: how
many files keep equal page counts with a line similarity of at least 0.98,
and the mean similarity. LibreOffice is not needed; --images puts the direct
page on the left and the one after the save on the right.

Exit status: 0 when every file converted on both sides, 1 otherwise, 2 when a
tool is missing (the message names its package). Only the standard library is
used, besides the programs it runs: LibreOffice, poppler-utils (pdftotext,
pdfinfo, pdftoppm) and ImageMagick (for --images).
"""
import argparse
import difflib
import json
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

TOOLS_DIR = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOLS_DIR)
import corpus_check  # noqa: E402  (normalisation and similarity live there)

DEFAULT_CORPUS = os.path.normpath(os.path.join(TOOLS_DIR, "..", "..", "shared", "corpus"))
GOOD = 0.95
ROUNDTRIP_GOOD = 0.98
PAGE_MARK = "\f"


class Missing(Exception):
    pass


def need(program, package):
    if shutil.which(program) is None:
        raise Missing("%s is missing: install the Debian package %s" % (program, package))


def collect(paths, exts):
    found = []
    for given in paths:
        if os.path.isdir(given):
            for root, _dirs, names in os.walk(given):
                for name in sorted(names):
                    if os.path.splitext(name)[1].lower() in exts:
                        found.append(os.path.abspath(os.path.join(root, name)))
        elif os.path.isfile(given):
            found.append(os.path.abspath(given))
        else:
            raise FileNotFoundError(given)
    return sorted(set(found))


def page_count(pdf):
    proc = subprocess.run(["pdfinfo", pdf], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          timeout=60)
    for line in proc.stdout.decode("utf-8", "replace").splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return None


def pdf_text(pdf):
    proc = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=120)
    if proc.returncode != 0:
        return None
    return proc.stdout.decode("utf-8", "replace")


def convert_ours(qelconvert, src, out, timeout):
    """None on success, else a one-line reason."""
    try:
        proc = subprocess.run([qelconvert, src, out], stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired:
        return "qelconvert took longer than %g s" % timeout
    if proc.returncode != 0 or not os.path.isfile(out):
        lines = proc.stderr.decode("utf-8", "replace").strip().splitlines()
        return (lines[-1] if lines else "exit status %d" % proc.returncode)[:200]
    return None


def page_lines(text):
    """The normalised non-empty lines of a pdftotext output, with a marker
    line after every page."""
    out = []
    for page in text.split("\f")[:-1] if text.endswith("\f") else text.split("\f"):
        for line in page.splitlines():
            line = corpus_check.normalise_line(line)
            if line:
                out.append(line)
        out.append(PAGE_MARK)
    return out


def line_similarity(a, b):
    """difflib.SequenceMatcher ratio of the two texts' lines (page_lines)."""
    la, lb = page_lines(a), page_lines(b)
    if la == lb:
        return 1.0
    return difflib.SequenceMatcher(None, la, lb, autojunk=False).ratio()


def convert_reference(files, cache, timeout):
    """{path: (pdf path or None, reason)} through one lo_convert.py call."""
    cmd = [sys.executable, os.path.join(TOOLS_DIR, "lo_convert.py"), "--to", "pdf",
           "--cache", cache, "--timeout", str(timeout)] + files
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if proc.returncode == 2:
        raise Missing("LibreOffice is missing: install the Debian package libreoffice-writer-nogui")
    result = {}
    for line in proc.stdout.decode("utf-8", "replace").splitlines():
        parts = line.split("\t", 2)
        if len(parts) == 3:
            state, path, detail = parts
            result[path] = (detail, "") if state == "ok" else (None, detail)
    for path in files:
        result.setdefault(path, (None, "LibreOffice gave no answer"))
    return result


def side_by_side(ours, theirs, name, folder, pages):
    """One PNG per page: ours on the left, LibreOffice's on the right, 50 dpi."""
    with tempfile.TemporaryDirectory() as tmp:
        for tag, pdf in (("a", ours), ("b", theirs)):
            subprocess.run(["pdftoppm", "-r", "50", "-png", "-f", "1", "-l", str(pages), pdf,
                            os.path.join(tmp, tag)], stderr=subprocess.DEVNULL, timeout=300)
        for n in range(1, pages + 1):
            imgs = []
            for tag in ("a", "b"):
                cands = [f for f in os.listdir(tmp) if f.startswith(tag + "-")
                         and int(f[2:].split(".")[0]) == n]
                imgs.append(os.path.join(tmp, cands[0]) if cands else "xc:white")
            if imgs == ["xc:white", "xc:white"]:
                break
            out = os.path.join(folder, "%s-p%d.png" % (name, n))
            subprocess.run(["convert", imgs[0], "-background", "gray", "-splice", "6x0",
                            imgs[1], "+append", out], stderr=subprocess.DEVNULL, timeout=120)


def report(fmt, rows, columns, totals, summary, flagged):
    """Prints the rows (dicts with "file", the keys of columns and "note") as
    a table, TSV or JSON. columns: (key, table header) pairs, "similarity"
    with three decimals; flagged(row) marks a table row with " <"; summary
    is the table's last line."""
    def cell(row, key, empty):
        value = row[key]
        if value is None:
            return empty
        return "%.3f" % value if key == "similarity" else str(value)

    if fmt == "json":
        json.dump({"files": rows, "totals": totals}, sys.stdout, indent=1)
        print()
    elif fmt == "tsv":
        print("\t".join(["file"] + [key for key, _ in columns] + ["note"]))
        for r in rows:
            print("\t".join([r["file"]] + [cell(r, key, "") for key, _ in columns] + [r["note"]]))
    else:
        width = max(len(r["file"]) for r in rows)
        print("%-*s  %s  note" % (width, "file", "  ".join("%6s" % head for _, head in columns)))
        for r in rows:
            print("%-*s  %s  %s%s" % (width, r["file"], "  ".join("%6s" % cell(r, key, "-") for key, _ in columns),
                                      r["note"], " <" if flagged(r) else ""))
        print()
        print(summary)


def roundtrip(args, qelconvert, files, names, outdir):
    """Our PDF of each file against our PDF of our DOCX save of it."""

    def convert(path):
        name = names[path]
        direct = os.path.join(outdir, name + ".pdf")
        saved = os.path.join(outdir, name + "-saved.docx")
        after = os.path.join(outdir, name + "-saved.pdf")
        for f in (direct, saved, after):
            if os.path.exists(f):
                os.remove(f)
        row = {"file": os.path.relpath(path), "direct_pages": None, "saved_pages": None,
               "similarity": None, "note": ""}
        problem = convert_ours(qelconvert, path, direct, args.timeout)
        if problem:
            row["note"] = problem
            return row
        row["direct_pages"] = page_count(direct)
        problem = convert_ours(qelconvert, path, saved, args.timeout)
        if not problem:
            problem = convert_ours(qelconvert, saved, after, args.timeout)
            if problem:
                problem = "after the save: " + problem
        else:
            problem = "saving DOCX: " + problem
        if problem:
            row["note"] = problem
            return row
        row["saved_pages"] = page_count(after)
        a, b = pdf_text(direct), pdf_text(after)
        if a is None or b is None:
            row["note"] = "pdftotext cannot read our PDF"
            return row
        row["similarity"] = line_similarity(a, b)
        if args.images:
            side_by_side(direct, after, name, args.images, args.pages)
        return row

    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        rows = list(pool.map(convert, files))

    def kept(r):
        return (r["similarity"] is not None and r["similarity"] >= ROUNDTRIP_GOOD
                and r["direct_pages"] == r["saved_pages"])

    both = [r for r in rows if r["similarity"] is not None]
    good = sum(1 for r in both if kept(r))
    equal = sum(1 for r in both if r["direct_pages"] == r["saved_pages"])
    mean = sum(r["similarity"] for r in both) / len(both) if both else 0.0
    totals = {"files": len(rows), "both_converted": len(both),
              "kept_%.2f_equal_pages" % ROUNDTRIP_GOOD: good, "equal_pages": equal,
              "mean_similarity": round(mean, 3)}
    report(args.format, rows, [("direct_pages", "direct"), ("saved_pages", "saved"), ("similarity", "lines")],
           totals, "files %d, both converted %d, line similarity >= %.2f with equal pages: %d, "
           "equal pages: %d, mean %.3f" % (len(rows), len(both), ROUNDTRIP_GOOD, good, equal, mean),
           lambda r: r["similarity"] is not None and not kept(r))
    return 0 if len(both) == len(rows) else 1


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("paths", nargs="*", help="files or folders (default: the shared corpus's docx)")
    ap.add_argument("--build", default="build", help="build folder holding Examples/qelconvert/qelconvert")
    ap.add_argument("--only", default="docx,docm,dotx,dotm", help="extensions to take from folders (comma list)")
    ap.add_argument("--cache", help="LibreOffice cache (default: BUILD/oracle-cache)")
    ap.add_argument("--out", help="folder for our PDFs (default: a temporary one)")
    ap.add_argument("--images", help="write side-by-side page images into this folder")
    ap.add_argument("--pages", type=int, default=3, help="pages per file for --images")
    ap.add_argument("--timeout", type=float, default=120.0, help="seconds per conversion")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--format", choices=["table", "tsv", "json"], default="table")
    ap.add_argument("--roundtrip", action="store_true",
                    help="compare our PDF of each file with our PDF of our own DOCX save of it")
    args = ap.parse_args(argv)

    try:
        need("pdftotext", "poppler-utils")
        need("pdfinfo", "poppler-utils")
        if args.images:
            need("pdftoppm", "poppler-utils")
            need("convert", "imagemagick")
    except Missing as e:
        print(e, file=sys.stderr)
        return 2
    qelconvert = os.path.join(args.build, "Examples", "qelconvert", "qelconvert")
    if not os.access(qelconvert, os.X_OK):
        print("no qelconvert in %s: build it first" % args.build, file=sys.stderr)
        return 2
    exts = {"." + e.strip().lstrip(".").lower() for e in args.only.split(",") if e.strip()}
    paths = args.paths or [os.path.join(DEFAULT_CORPUS, "docx")]
    files = collect(paths, exts)
    if not files:
        print("no documents found", file=sys.stderr)
        return 1
    outdir = args.out or tempfile.mkdtemp(prefix="page-compare-")
    os.makedirs(outdir, exist_ok=True)
    if args.images:
        os.makedirs(args.images, exist_ok=True)

    names = {}
    for path in files:
        base = os.path.splitext(os.path.basename(path))[0]
        name, n = base, 1
        while name in names.values():
            n += 1
            name = "%s-%d" % (base, n)
        names[path] = name

    if args.roundtrip:
        status = roundtrip(args, qelconvert, files, names, outdir)
        if not args.out:
            shutil.rmtree(outdir, ignore_errors=True)
        return status
    cache = os.path.abspath(args.cache or os.path.join(args.build, "oracle-cache"))
    os.makedirs(cache, exist_ok=True)

    def ours(path):
        out = os.path.join(outdir, names[path] + ".pdf")
        if os.path.exists(out):
            os.remove(out)
        return path, out, convert_ours(qelconvert, path, out, args.timeout)

    try:
        with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            future = pool.submit(convert_reference, files, cache, args.timeout)
            our_results = list(pool.map(ours, files))
            reference = future.result()
    except Missing as e:
        print(e, file=sys.stderr)
        return 2

    def judge(item):
        path, out, problem = item
        ref, ref_problem = reference[path]
        row = {"file": os.path.relpath(path), "ours_pages": None, "lo_pages": None,
               "similarity": None, "note": problem or ref_problem or ""}
        if ref:
            row["lo_pages"] = page_count(ref)
        if not problem:
            row["ours_pages"] = page_count(out)
        if not problem and ref:
            a, b = pdf_text(out), pdf_text(ref)
            if a is None:
                row["note"] = "pdftotext cannot read our PDF"
            elif b is not None:
                row["similarity"] = corpus_check.similarity(a, b)
            if args.images:
                side_by_side(out, ref, names[path], args.images, args.pages)
        return row

    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        rows = list(pool.map(judge, our_results))

    both = [r for r in rows if r["similarity"] is not None]
    good = sum(1 for r in both if r["similarity"] >= GOOD)
    near = sum(1 for r in both if r["ours_pages"] is not None and r["lo_pages"] is not None
               and abs(r["ours_pages"] - r["lo_pages"]) <= 1)
    mean = sum(r["similarity"] for r in both) / len(both) if both else 0.0
    totals = {"files": len(rows), "both_converted": len(both), "at_least_%.2f" % GOOD: good,
              "mean_similarity": round(mean, 3), "pages_within_one": near}

    report(args.format, rows, [("ours_pages", "ours"), ("lo_pages", "LO"), ("similarity", "sim")], totals,
           "files %d, both converted %d, similarity >= %.2f: %d, mean %.3f, "
           "pages within one of LibreOffice's: %d of %d" % (len(rows), len(both), GOOD, good, mean, near, len(both)),
           lambda r: r["similarity"] is not None and r["similarity"] < GOOD)
    if not args.out:
        shutil.rmtree(outdir, ignore_errors=True)
    return 0 if len(both) == len(rows) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
