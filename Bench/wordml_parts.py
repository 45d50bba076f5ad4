#!/usr/bin/env python3
"""Inputs and the lxml peer of the WordprocessingML read/write benchmark.

  wordml_parts.py --out DIR [--cut BYTES ...] [--pick LABEL ...] [--all] PACKAGE ...
  wordml_parts.py --serve

The first form extracts the document, styles, numbering, header, footer,
footnotes, endnotes and comments parts of the packages into DIR and adds
cut copies of the largest document part (its body cut after a top-level
element, so each copy is a whole part of about BYTES bytes). It prints one
line per file:

  file<TAB>label<TAB>kind<TAB>bytes<TAB>chosen

chosen is 1 for the files the benchmark times: the part of median size
over all parts, the parts named with --pick LABEL (e.g.
poi-stress010/document.xml), the cut copies, and with --all every part.

The second form is the peer the benchmark runs beside its own side: for
each line "FILE N" on standard input it makes N rounds of lxml's parse plus
serialise of FILE (etree.fromstring, then etree.tostring: the work that
matches reading a part and writing it back) and answers one line, the
processor seconds per round (time.process_time: the benchmark measures its
own side the same way). Needs python3-lxml (Debian).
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


def serve():
    try:
        from lxml import etree
    except ImportError:
        sys.exit("lxml is missing (Debian package python3-lxml)")
    cache = {}
    for line in sys.stdin:
        path, _, count = line.strip().rpartition(" ")
        if path not in cache:
            with open(path, "rb") as f:
                cache[path] = f.read()
        data, n = cache[path], max(1, int(count))
        t0 = time.process_time()
        for _ in range(n):
            etree.tostring(etree.fromstring(data))
        print("%.9f" % ((time.process_time() - t0) / n), flush=True)
    return 0


def main():
    if sys.argv[1:] == ["--serve"]:
        return serve()
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--cut", type=int, action="append", default=[])
    ap.add_argument("--pick", action="append", default=[])
    ap.add_argument("--all", action="store_true")
    ap.add_argument("packages", nargs="+")
    args = ap.parse_args()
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
        timed = args.all or label in chosen or "@" in label
        print("%s\t%s\t%s\t%d\t%d" % (path, label, kind, len(data), 1 if timed else 0), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
