#!/usr/bin/env python3
"""Inputs and the lxml baseline of the WordprocessingML read/write benchmark.

  wordml_parts.py --out DIR [--cut BYTES ...] [--no-lxml] PACKAGE ...

Extracts the document, styles, numbering, header, footer, footnotes,
endnotes and comments parts of the packages into DIR, adds cut copies of the
largest document part (its body cut after a top-level element, so each copy
is a whole part of about BYTES bytes), and times lxml's parse plus serialise
of every file (etree.fromstring, then etree.tostring: the work that matches
reading a part and writing it back), in processor time of this process (the
benchmark measures ours the same way, so a busy machine slows neither side
by waiting). Prints one line per file:

  file<TAB>label<TAB>kind<TAB>bytes<TAB>lxml seconds per parse+serialise

Only the chosen files are timed (the others give -1): the part of median
size over all parts, the parts named with --pick LABEL (e.g.
poi-stress010/document.xml), the cut copies, and with --all every part. The
time is the best of five rounds, each round long enough (about 0.1 s) to be
measured well. Needs python3-lxml (Debian) unless --no-lxml is given
(the time is then 0).
"""

import argparse
import os
import posixpath
import re
import sys
import time
import xml.etree.ElementTree as ET
import zipfile

PART_KINDS = {
    "officeDocument": "document",
    "styles": "styles",
    "numbering": "numbering",
    "header": "header",
    "footer": "footer",
    "footnotes": "footnotes",
    "endnotes": "endnotes",
    "comments": "comments",
}


def rels_targets(z, rels_name, base_dir):
    try:
        root = ET.fromstring(z.read(rels_name))
    except (KeyError, ET.ParseError):
        return []
    out = []
    for rel in root:
        kind = PART_KINDS.get(rel.get("Type", "").rsplit("/", 1)[-1])
        if not kind or rel.get("TargetMode") == "External":
            continue
        target = rel.get("Target", "")
        name = target.lstrip("/") if target.startswith("/") else posixpath.normpath(posixpath.join(base_dir, target))
        out.append((kind, name))
    return out


def content_types(z):
    """(defaults by extension, overrides by part name) of a package."""
    defaults, overrides = {}, {}
    try:
        root = ET.fromstring(z.read("[Content_Types].xml"))
    except (KeyError, ET.ParseError):
        return defaults, overrides
    for e in root:
        tag = e.tag.rsplit("}", 1)[-1]
        if tag == "Default":
            defaults[e.get("Extension", "").lower()] = e.get("ContentType", "")
        elif tag == "Override":
            overrides[e.get("PartName", "").lstrip("/")] = e.get("ContentType", "")
    return defaults, overrides


def is_wordml(types, name):
    defaults, overrides = types
    ct = overrides.get(name) or defaults.get(name.rsplit(".", 1)[-1].lower(), "")
    return "wordprocessingml" in ct or "ms-word" in ct


def package_parts(path):
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())
        parts = []
        types = content_types(z)
        for kind, main in rels_targets(z, "_rels/.rels", ""):
            if kind != "document" or main not in names or not is_wordml(types, main):
                continue
            parts.append((kind, main, z.read(main)))
            d = posixpath.dirname(main)
            for k, n in rels_targets(z, posixpath.join(d, "_rels", posixpath.basename(main) + ".rels"), d):
                if k != "document" and n in names:
                    parts.append((k, n, z.read(n)))
        return parts


TAG = re.compile(rb"<(/?)([^\s>/!?]+)[^>]*?(/?)>|<!--.*?-->|<\?.*?\?>", re.S)


def cut_document(data, size):
    """The part with its body cut after the top-level element that ends at
    or after SIZE bytes (the final sectPr kept), or None when it is smaller."""
    body_depth = None
    depth = 0
    cut = None
    for m in TAG.finditer(data):
        if m.group(2) is None:
            continue
        closing, name, empty = m.group(1), m.group(2), m.group(3)
        if closing:
            depth -= 1
            if body_depth is not None and depth == body_depth and m.end() >= size:
                cut = m.end()
                break
        elif not empty:
            if name.endswith(b"body") and body_depth is None:
                body_depth = depth + 1
            depth += 1
    if cut is None:
        return None
    tail = data.rfind(b"</")
    tail = data.rfind(b"</", 0, tail)  # "</w:body>" before "</w:document>"
    sect = data.rfind(b"<w:sectPr", cut, tail)
    rest = data[sect:] if sect > 0 else data[tail:]
    return data[:cut] + rest


def lxml_seconds(data, etree):
    def once():
        etree.tostring(etree.fromstring(data))

    n = 1
    while True:
        t0 = time.process_time()
        for _ in range(n):
            once()
        dt = time.process_time() - t0
        if dt >= 0.1 or n >= 1 << 20:
            break
        n *= 2
    best = dt / n
    for _ in range(4):
        t0 = time.process_time()
        for _ in range(n):
            once()
        best = min(best, (time.process_time() - t0) / n)
    return best


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--cut", type=int, action="append", default=[])
    ap.add_argument("--no-lxml", action="store_true")
    ap.add_argument("--pick", action="append", default=[])
    ap.add_argument("--all", action="store_true")
    ap.add_argument("packages", nargs="+")
    args = ap.parse_args()
    etree = None
    if not args.no_lxml:
        try:
            from lxml import etree
        except ImportError:
            sys.exit("lxml is missing (Debian package python3-lxml)")
    os.makedirs(args.out, exist_ok=True)
    files = []
    for pkg in args.packages:
        stem = os.path.splitext(os.path.basename(pkg))[0]
        try:
            parts = package_parts(pkg)
        except (zipfile.BadZipFile, OSError):
            continue
        for kind, name, data in parts:
            label = stem + "/" + name.rsplit("/", 1)[-1]
            path = os.path.join(args.out, stem + "--" + name.replace("/", "_"))
            with open(path, "wb") as f:
                f.write(data)
            files.append((path, label, kind, data))
    docs = [f for f in files if f[2] == "document"]
    if docs and args.cut:
        path, label, kind, data = max(docs, key=lambda f: len(f[3]))
        for size in args.cut:
            cut = cut_document(data, size)
            if cut is None:
                continue
            p = path[:-4] + "-cut%d.xml" % size
            with open(p, "wb") as f:
                f.write(cut)
            files.append((p, "%s@%dK" % (label, size // 1000), kind, cut))
    chosen = set(args.pick)
    by_size = sorted((f for f in files if "@" not in f[1]), key=lambda f: len(f[3]))
    if by_size:
        chosen.add(by_size[len(by_size) // 2][1])
    for path, label, kind, data in files:
        if not (args.all or label in chosen or "@" in label):
            secs = -1.0
        else:
            secs = lxml_seconds(data, etree) if etree is not None else 0.0
        print("%s\t%s\t%s\t%d\t%.9f" % (path, label, kind, len(data), secs), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
