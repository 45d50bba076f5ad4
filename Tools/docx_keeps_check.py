#!/usr/bin/env python3
"""Check that our DOCX save of a DOCX keeps what the original says.

    docx_keeps_check.py [--build DIR] [--jobs N] [--verbose] [--expect-lost FILE] PATH ...

PATH is a .docx file or a folder (searched recursively for .docx, .docm,
.dotx, .dotm). Each file is saved by `qelconvert INPUT OUTPUT.docx` of the
build (default: build/ beside this script's folder, else build-sanitize/),
and the XML of both packages is read with Python's ElementTree:

    descriptions  every non-empty wp:docPr descr of the original is in the save,
                  as a wp:docPr descr or as the alt of a shape the save writes
                  in VML (a text box)
    language      the w:lang of the default run properties (styles.xml) is the
                  same, attribute by attribute, where the original has one
    characters    the save holds at least as many of each run-content
                  character as the original: non-breaking hyphens (element
                  or U+2011), optional hyphens (element or U+00AD), symbols
                  (w:sym or a text character F000-F0FF, by code), line
                  breaks (w:cr, w:br of no type or textWrapping) and tabs
                  (w:tab and w:ptab of a run)

The body, the headers and footers the sections refer to and the notes are
read; the content of mc:Fallback
(a copy of the choice before it) is skipped. A file our host cannot read is
counted apart ("not read"), as the corpus check judges those. Exit status 1
when a file read loses anything, else 0. --expect-lost names known losses
(lines "file<TAB>finding kind<TAB>why", the kind being the finding's text
before its first ":"): those are reported as known and do not fail.
"""
import argparse
import collections
import concurrent.futures
import os
import subprocess
import sys
import tempfile
import zipfile

import xml.etree.ElementTree as ET

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
MC = "http://schemas.openxmlformats.org/markup-compatibility/2006"
WP = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"
VML = "urn:schemas-microsoft-com:vml"
EXTENSIONS = (".docx", ".docm", ".dotx", ".dotm")


def w(tag):
    return "{%s}%s" % (W, tag)


REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"


def story_parts(z, names):
    """The parts holding text: body, the headers and footers a section
    refers to (a part nothing refers to shows nowhere), notes."""
    out = [n for n in ("word/document.xml", "word/footnotes.xml", "word/endnotes.xml") if n in names]
    if "word/document.xml" not in names or "word/_rels/document.xml.rels" not in names:
        return out
    rels = parse(z.read("word/_rels/document.xml.rels"))
    targets = {}
    if rels is not None:
        for r in rels.iter("{%s}Relationship" % PKG_REL):
            t = r.get("Target", "")
            targets[r.get("Id")] = t[1:] if t.startswith("/") else "word/" + t
    doc = parse(z.read("word/document.xml"))
    if doc is None:
        return out
    seen = set()
    for tag in ("headerReference", "footerReference"):
        for e in doc.iter(w(tag)):
            t = targets.get(e.get("{%s}id" % REL))
            if t in names and t not in seen:
                seen.add(t)
                out.append(t)
    return out


def parse(data):
    """The root element of a part; None when it is no well-formed XML."""
    try:
        return ET.fromstring(data)
    except ET.ParseError:
        return None


def walk(element):
    """(element, parent) under ELEMENT in document order, mc:Fallback skipped."""
    stack = [(element, None)]
    while stack:
        e, parent = stack.pop()
        if not isinstance(e.tag, str) or e.tag == "{%s}Fallback" % MC:
            continue
        yield e, parent
        stack.extend((c, e) for c in reversed(list(e)))


def package_facts(path, vml_alt=False):
    """(descriptions Counter, language dict, characters Counter) of a package;
    with vml_alt, the alt of a VML element counts as a description too."""
    descr = collections.Counter()
    chars = collections.Counter()
    lang = {}
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        for part in story_parts(z, names):
            root = parse(z.read(part))
            if root is None:
                continue
            for e, parent in walk(root):
                tag = e.tag
                in_run = parent is not None and parent.tag == w("r")
                if tag == "{%s}docPr" % WP:
                    d = e.get("descr")
                    if d:
                        descr[d] += 1
                elif vml_alt and tag.startswith("{%s}" % VML) and e.get("alt"):
                    descr[e.get("alt")] += 1
                elif tag == w("noBreakHyphen") and in_run:
                    chars["non-breaking hyphen"] += 1
                elif tag == w("softHyphen") and in_run:
                    chars["optional hyphen"] += 1
                elif tag == w("sym") and in_run:
                    c = (e.get(w("char")) or "").upper()
                    if c:
                        chars["symbol " + c] += 1
                elif tag == w("cr") and in_run:
                    chars["line break"] += 1
                elif tag == w("br") and in_run and e.get(w("type"), "textWrapping") == "textWrapping":
                    chars["line break"] += 1
                elif tag in (w("tab"), w("ptab")) and in_run:
                    chars["tab"] += 1
                elif tag in (w("t"), w("delText")) and e.text:
                    for ch in e.text:
                        if ch == "\u2011":
                            chars["non-breaking hyphen"] += 1
                        elif ch == "\u00ad":
                            chars["optional hyphen"] += 1
                        elif "\uf000" <= ch <= "\uf0ff":
                            chars["symbol %04X" % ord(ch)] += 1
        if "word/styles.xml" in names:
            root = parse(z.read("word/styles.xml"))
            if root is not None:
                found = root.find("%s/%s/%s/%s" % (w("docDefaults"), w("rPrDefault"), w("rPr"), w("lang")))
                if found is not None:
                    for a in ("val", "eastAsia", "bidi"):
                        v = found.get(w(a))
                        if v:
                            lang[a] = v
    return descr, lang, chars


def find_host(build):
    if build:
        return os.path.join(build, "Examples", "qelconvert", "qelconvert")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    for b in ("build", "build-sanitize"):
        p = os.path.join(root, b, "Examples", "qelconvert", "qelconvert")
        if os.path.exists(p):
            return p
    return os.path.join(root, "build", "Examples", "qelconvert", "qelconvert")


def check(path, host, tmp):
    """(path, outcome, findings): outcome ok, lost or not read."""
    out = os.path.join(tmp, "%d-%s.docx" % (abs(hash(path)) % 10**8, os.path.splitext(os.path.basename(path))[0]))
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    try:
        r = subprocess.run([host, path, out], capture_output=True, timeout=300, env=env)
    except subprocess.TimeoutExpired:
        return path, "not read", ["time limit"]
    if r.returncode != 0 or not os.path.exists(out):
        msg = (r.stderr or r.stdout).decode("utf-8", "replace").strip().splitlines()
        return path, "not read", [msg[0] if msg else "exit status %d" % r.returncode]
    try:
        d0, l0, c0 = package_facts(path)
    except (zipfile.BadZipFile, OSError, KeyError) as e:
        return path, "not read", ["original: %s" % e]
    d1, l1, c1 = package_facts(out, vml_alt=True)
    os.remove(out)
    findings = []
    for d, n in sorted(d0.items()):
        if d1[d] < n:
            findings.append("description %r: %d of %d" % (d, d1[d], n))
    for a, v in sorted(l0.items()):
        if l1.get(a) != v:
            findings.append("default language %s=%s: %s" % (a, v, l1.get(a, "none")))
    for k, n in sorted(c0.items()):
        if c1[k] < n:
            findings.append("%s: %d of %d" % (k, c1[k], n))
    return path, "lost" if findings else "ok", findings


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("--expect-lost")
    ap.add_argument("paths", nargs="+")
    args = ap.parse_args(argv)
    host = find_host(args.build)
    if not os.path.exists(host):
        print("qelconvert not found: %s (build the qelconvert target)" % host, file=sys.stderr)
        return 2
    files = []
    for p in args.paths:
        if os.path.isdir(p):
            for dirpath, _, names in os.walk(p):
                files += [os.path.join(dirpath, n) for n in sorted(names) if n.lower().endswith(EXTENSIONS)]
        else:
            files.append(p)
    known = {}
    if args.expect_lost:
        with open(args.expect_lost, encoding="utf-8") as f:
            for line in f:
                if line.strip() and not line.startswith("#"):
                    parts = line.rstrip("\n").split("\t")
                    known[(parts[0], parts[1])] = parts[2] if len(parts) > 2 else ""
    totals = collections.Counter()
    with tempfile.TemporaryDirectory(prefix="docx-keeps-") as tmp:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            for path, outcome, findings in pool.map(lambda f: check(f, host, tmp), sorted(files)):
                name = os.path.basename(path)
                expected = [f for f in findings if (name, f.split(":")[0]) in known]
                if outcome == "lost" and len(expected) == len(findings):
                    outcome = "known"
                    for f in expected:
                        print("known: %s: %s (%s)" % (name, f, known[(name, f.split(":")[0])]))
                    findings = []
                totals[outcome] += 1
                if findings and (outcome == "lost" or args.verbose):
                    print("%s: %s" % (outcome, os.path.basename(path)))
                    for f in findings:
                        print("    " + f)
    print("files %d: ok %d, lost %d, known losses %d, not read %d"
          % (len(files), totals["ok"], totals["lost"], totals["known"], totals["not read"]))
    return 1 if totals["lost"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
