#!/usr/bin/env python3
"""Our text of every DOCX in a folder against two outside judges.

    corpus_judges.py QELCONVERT CACHE FOLDER

For each *.docx of FOLDER (sorted) qelconvert makes the text (time limit 120 s
per file, two at a time); LibreOffice's text comes through Tools/lo_convert.py
and its cache (one LibreOffice start for the files not cached yet), pandoc's
from `pandoc -f docx -t plain --wrap=none`. Both comparisons use the corpus
tool's word similarity (Tools/corpus_check.py). One tab-separated line per
file on stdout:

    name  outcome  similarity-to-LibreOffice  similarity-to-pandoc  message

outcome is ok (exit status 0), error (exit status 1, message: the host's
first line of standard error) or crash (anything else); a similarity is "-"
when that judge gave no text. Exit status 2 when a judge is missing (the
message names the Debian package).
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.normpath(os.path.join(HERE, "..", "..", "..", "Tools")))
import corpus_check  # noqa: E402


def ours(host, path, out_dir):
    out = os.path.join(out_dir, os.path.basename(path) + ".txt")
    try:
        proc = subprocess.run([host, path, out], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    except subprocess.TimeoutExpired:
        return "crash", None, "no end within 120 s"
    err = proc.stderr.decode("utf-8", errors="replace").strip().splitlines()
    if proc.returncode == 0 and os.path.exists(out):
        with open(out, "rb") as f:
            return "ok", f.read().decode("utf-8-sig", errors="replace"), ""
    if proc.returncode == 1:
        return "error", None, err[0] if err else ""
    return "crash", None, "exit status %d: %s" % (proc.returncode, err[-1] if err else "")


def pandoc_text(path):
    try:
        proc = subprocess.run(["pandoc", "-f", "docx", "-t", "plain", "--wrap=none", path],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    except subprocess.TimeoutExpired:
        return None
    return proc.stdout.decode("utf-8", errors="replace") if proc.returncode == 0 else None


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    host, cache, folder = sys.argv[1:]
    if not shutil.which("pandoc"):
        print("pandoc is missing: install the Debian package pandoc", file=sys.stderr)
        return 2
    files = sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.lower().endswith(".docx"))
    try:
        references = corpus_check.reference_texts(files, cache, 120)
    except RuntimeError as e:
        print(str(e), file=sys.stderr)
        return 2
    with tempfile.TemporaryDirectory() as out_dir:
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            runs = list(pool.map(lambda p: (ours(host, p, out_dir), pandoc_text(p)), files))
    for path, ((outcome, text, message), pandoc) in zip(files, runs):
        lo = references.get(path, (None, ""))[0]
        sim_lo = "%.3f" % corpus_check.similarity(text, lo) if text is not None and lo is not None else "-"
        sim_pd = "%.3f" % corpus_check.similarity(text, pandoc) if text is not None and pandoc is not None else "-"
        print("\t".join([os.path.basename(path), outcome, sim_lo, sim_pd, message.replace("\t", " ")]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
