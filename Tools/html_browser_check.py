#!/usr/bin/env python3
"""Reads web pages with qelconvert and with headless Chromium and compares
their words.

    Tools/html_browser_check.py [--build build] [--width 1280] [--jobs 3]
                                [--low 0.95] [--format table|tsv] PATH...

Every .html/.htm file under the PATHs (default: ../shared/corpus/html and
../shared/corpus-more/html) is converted to text by BUILD's qelconvert and
loaded by Chromium in one headless run (frames of WIDTH CSS pixels, the
width the reader answers media queries for; scripts run as in a browser, but
may not navigate away).
For each page it prints the browser's words, ours, the words in common (the
longest common subsequence, found by diff over one word a line) and the
likeness 2 x common / (browser + ours); then the count of pages at or above
LOW and the mean likeness. Pages qelconvert cannot read count as likeness 0
and are named. Chromium's text is the body's innerText.
"""
import argparse
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def pages_of(paths):
    found = []
    for p in paths:
        if os.path.isdir(p):
            for d, _, files in os.walk(p):
                for f in sorted(files):
                    if f.lower().endswith((".html", ".htm")):
                        found.append(os.path.join(d, f))
        elif os.path.isfile(p):
            found.append(p)
    return sorted(found)


def words(text):
    return [w for w in re.split(r"[\s\u00a0]+", text) if w]


def common(a, b, tmp):
    """Length of a longest common subsequence of two word lists (diff)."""
    fa, fb = os.path.join(tmp, "a.txt"), os.path.join(tmp, "b.txt")
    with open(fa, "w", encoding="utf-8") as f:
        f.write("\n".join(a) + "\n")
    with open(fb, "w", encoding="utf-8") as f:
        f.write("\n".join(b) + "\n")
    r = subprocess.run(["diff", "-d", fa, fb], capture_output=True, text=True, encoding="utf-8", errors="replace")
    removed = sum(1 for line in r.stdout.splitlines() if line.startswith("< "))
    return len(a) - removed


def ours(qelconvert, page, tmp):
    out = os.path.join(tmp, "out.txt")
    if os.path.exists(out):
        os.remove(out)
    r = subprocess.run([qelconvert, page, out], capture_output=True, timeout=120)
    if r.returncode != 0 or not os.path.exists(out):
        return None, r.stderr.decode("utf-8", "replace")[-300:]
    with open(out, encoding="utf-8-sig", errors="replace") as f:
        return f.read(), ""


def browser_batch(pages, width, tmp, tag):
    """innerText of each page's body, in one Chromium run; None for pages of
    a run that gave no answer."""
    frames = []
    for i, p in enumerate(pages):
        name = "%s_%d%s" % (tag, i, os.path.splitext(p)[1])
        shutil.copyfile(p, os.path.join(tmp, name))
        frames.append(name)
    judge = ["<!DOCTYPE html><html><head></head><body>"]
    for i, f in enumerate(frames):
        # Scripts run, but a page may not take the judge's place.
        judge.append('<iframe id="f%d" src="%s" width="%d" height="600" sandbox="allow-same-origin allow-scripts">'
                     '</iframe>' % (i, f, width))
    # The text is taken when every frame has loaded, or after 15 s (a page
    # still fetching something it never gets).
    judge.append('<pre id="out"></pre><script>var done=false;function take(){if(done)return;done=true;var r=[];'
                 "document.querySelectorAll('iframe').forEach(function(f){var d=f.contentDocument;"
                 "r.push(d&&d.body?d.body.innerText:'');});"
                 "document.getElementById('out').textContent=JSON.stringify(r);"
                 "document.querySelectorAll('iframe').forEach(function(f){f.remove();});}"
                 "window.onload=take;setTimeout(take,15000);</script></body></html>")
    jp = os.path.join(tmp, tag + ".html")
    with open(jp, "w", encoding="utf-8") as f:
        f.write("\n".join(judge))
    try:
        r = subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                            "--disable-background-networking", "--allow-file-access-from-files",
                            "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost", "--timeout=30000",
                            "--user-data-dir=" + os.path.join(tmp, "profile-" + tag),
                            "--dump-dom", "file://" + jp], capture_output=True, timeout=120)
    except subprocess.TimeoutExpired:
        return [None] * len(pages)
    out = r.stdout.decode("utf-8", "replace")
    m = re.search(r'<pre id="out">(.*?)</pre>', out, re.S)
    if not m:
        return [None] * len(pages)
    return json.loads(html.unescape(m.group(1)))


def browser(pages, width, tmp, jobs):
    """innerText of each page's body: batches of six pages, a batch without
    an answer again page by page."""
    batches = [list(range(k, min(k + 6, len(pages)))) for k in range(0, len(pages), 6)]
    shown = [None] * len(pages)

    def run(b):
        return b, browser_batch([pages[i] for i in b], width, tmp, "b%d" % b[0])

    with ThreadPoolExecutor(jobs) as ex:
        for b, texts in ex.map(run, batches):
            for i, t in zip(b, texts):
                shown[i] = t
    for i in range(len(pages)):
        if shown[i] is None:
            shown[i] = browser_batch([pages[i]], width, tmp, "s%d" % i)[0]
    return shown


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("paths", nargs="*")
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--width", type=int, default=1280)
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--low", type=float, default=0.95)
    ap.add_argument("--format", choices=["table", "tsv"], default="table")
    a = ap.parse_args()
    shared = os.path.join(ROOT, "..", "shared")
    paths = a.paths or [os.path.join(shared, "corpus", "html"), os.path.join(shared, "corpus-more", "html")]
    pages = pages_of(paths)
    if not pages:
        sys.exit("no pages")
    qelconvert = os.path.join(a.build, "Examples", "qelconvert", "qelconvert")
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as tmp:
        shown = browser(pages, a.width, tmp, a.jobs)

        def one(i):
            sub = os.path.join(tmp, "w%d" % i)
            os.makedirs(sub, exist_ok=True)
            if shown[i] is None:
                return i, None, 0, "no text from the browser"
            text, err = ours(qelconvert, pages[i], sub)
            if text is None:
                return i, None, 0, "not read: " + err
            b, o = words(shown[i]), words(text)
            c = common(b, o, sub)
            return i, (len(b), len(o), c), 0, ""

        with ThreadPoolExecutor(a.jobs) as ex:
            results = sorted(ex.map(one, range(len(pages))))
    total, high, rows = 0.0, 0, []
    for i, counts, _, err in results:
        name = os.path.relpath(pages[i], shared) if pages[i].startswith(os.path.abspath(shared)) else pages[i]
        if counts is None:
            rows.append((name, "-", "-", "-", 0.0, err.strip().replace("\n", " ")))
            continue
        b, o, c = counts
        like = 1.0 if b + o == 0 else 2.0 * c / (b + o)
        total += like
        high += like >= a.low
        rows.append((name, b, o, c, like, "browser words missing: %d" % (b - c) if c < b else ""))
    if a.format == "tsv":
        print("page\tbrowser\tours\tcommon\tlikeness\tnote")
        for r in rows:
            print("%s\t%s\t%s\t%s\t%.4f\t%s" % r)
    else:
        for r in rows:
            print("%-70s %7s %7s %7s  %.4f  %s" % r)
    print("pages %d, at or above %.2f: %d, mean likeness %.4f" % (len(rows), a.low, high, total / len(rows)))


if __name__ == "__main__":
    main()
