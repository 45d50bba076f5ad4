#!/usr/bin/env python3
"""Compare our PDF pages of documents with LibreOffice's PDF of the same files.

    page_compare.py [--build build] [--images DIR] [--pages N] FILE-OR-FOLDER...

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

Exit status: 0 when every file converted on both sides, 1 otherwise, 2 when a
tool is missing (the message names its package). Only the standard library is
used, besides the programs it runs: LibreOffice, poppler-utils (pdftotext,
pdfinfo, pdftoppm) and ImageMagick (for --images).
"""
import argparse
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
    cache = os.path.abspath(args.cache or os.path.join(args.build, "oracle-cache"))
    os.makedirs(cache, exist_ok=True)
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

    if args.format == "json":
        json.dump({"files": rows, "totals": totals}, sys.stdout, indent=1)
        print()
    elif args.format == "tsv":
        print("file\tours_pages\tlo_pages\tsimilarity\tnote")
        for r in rows:
            sim = "" if r["similarity"] is None else "%.3f" % r["similarity"]
            print("%s\t%s\t%s\t%s\t%s" % (r["file"], r["ours_pages"] or "", r["lo_pages"] or "",
                                          sim, r["note"]))
    else:
        width = max(len(r["file"]) for r in rows)
        print("%-*s  %5s  %5s  %6s  %s" % (width, "file", "ours", "LO", "sim", "note"))
        for r in rows:
            sim = "-" if r["similarity"] is None else "%.3f" % r["similarity"]
            flag = "" if r["similarity"] is None or r["similarity"] >= GOOD else " <"
            print("%-*s  %5s  %5s  %6s  %s%s" % (width, r["file"], r["ours_pages"] or "-",
                                                  r["lo_pages"] or "-", sim, r["note"], flag))
        print()
        print("files %d, both converted %d, similarity >= %.2f: %d, mean %.3f, "
              "pages within one of LibreOffice's: %d of %d" %
              (len(rows), len(both), GOOD, good, mean, near, len(both)))
    if not args.out:
        shutil.rmtree(outdir, ignore_errors=True)
    return 0 if len(both) == len(rows) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
