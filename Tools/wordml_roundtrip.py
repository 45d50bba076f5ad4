#!/usr/bin/env python3
"""Round trip of WordprocessingML parts through the library's part classes.

For every document, styles, numbering, header, footer, footnotes, endnotes
and comments part of every DOCX package given (by default every .docx,
.docm, .dotx and .dotm of the corpus MANIFEST.tsv), the part is read through
the part classes and written back (by the worker program wordml_roundtrip,
built from Tests/Tools), and that writing is read and written once more.
Each part is judged on four checks:

  elements  no element lost or gained: elements counted by namespace URI and
            local name in the input and in the first writing. Left out of
            the count, because they carry no information: an empty rPr, pPr
            or tblPr (no attributes, no children but such empty ones), a
            repeated empty child of a properties element (<w:b/><w:b/>
            counts once), and a run split in two with the same attributes
            and properties (neighbouring w:r that agree on both are joined
            in input and writing before counting; the report gives the runs
            split). Attribute order is never looked at. An entity the part
            does not declare reads as its text, as in the library.
  runitems  the sequence of run items is the same in and out: text (t and
            delText, neighbouring pieces joined), tab (a tab in a run),
            break (br with its type, cr), field character (with its type),
            note reference (with its id) and drawing.
  stable    the second writing is byte for byte the first.
  xmllint   `xmllint --noout` says nothing about the first writing (namespace
            errors included).
A part whose reading raises fails every check ("read").

Usage:
  wordml_roundtrip.py [--helper PROGRAM] [--corpus DIR] [--tsv FILE]
                      [--work DIR] [--parts] [PACKAGE ...]
  wordml_roundtrip.py --judge LIST [--tsv FILE] [--parts]
  wordml_roundtrip.py --extract DIR PACKAGE ...

--judge LIST judges writings made elsewhere (the corpus round-trip test
makes them in-process): one part per line, TAB-separated:
  name  kind  input  output1  output2  status
where status is OK, "READ message" or "REREAD message".

--extract DIR writes the judged parts of the packages into DIR and prints
one line per part: name (package!part), kind, file.

The table goes to standard output (per part with --parts, otherwise only
the parts that fail something), then the totals. --tsv writes one line per
part: package, part, kind, elements in, lost, gained, the four check
results, and details. Standard library only; needs xmllint (Debian:
libxml2-utils).
"""

import argparse
import collections
import glob
import os
import posixpath
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

W_NAMESPACES = (
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
    "http://purl.oclc.org/ooxml/wordprocessingml/main",
)
CHECKS = ("elements", "runitems", "stable", "xmllint")
# Relationship types (their last segment) of the parts judged.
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
EMPTY_FREE = {"rPr", "pPr", "tblPr"}
# Conventional prefixes, for the report only.
PREFIXES = {
    W_NAMESPACES[0]: "w", W_NAMESPACES[1]: "w",
    "http://schemas.openxmlformats.org/drawingml/2006/main": "a",
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing": "wp",
    "http://schemas.openxmlformats.org/drawingml/2006/picture": "pic",
    "http://schemas.openxmlformats.org/drawingml/2006/chart": "c",
    "http://schemas.openxmlformats.org/markup-compatibility/2006": "mc",
    "http://schemas.openxmlformats.org/officeDocument/2006/math": "m",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships": "r",
    "http://schemas.microsoft.com/office/word/2010/wordml": "w14",
    "http://schemas.microsoft.com/office/word/2012/wordml": "w15",
    "http://schemas.microsoft.com/office/word/2010/wordprocessingShape": "wps",
    "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup": "wpg",
    "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas": "wpc",
    "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing": "wp14",
    "http://schemas.microsoft.com/office/drawing/2010/main": "a14",
    "urn:schemas-microsoft-com:vml": "v",
    "urn:schemas-microsoft-com:office:office": "o",
    "urn:schemas-microsoft-com:office:word": "w10",
}
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def split_name(tag):
    """'{uri}local' -> (uri, local)."""
    if tag.startswith("{"):
        uri, _, local = tag[1:].partition("}")
        return uri, local
    return "", tag


def is_w(tag, local=None):
    uri, name = split_name(tag)
    return uri in W_NAMESPACES and (local is None or name == local)


def w_attr(elem, local):
    for ns in W_NAMESPACES:
        v = elem.get("{%s}%s" % (ns, local))
        if v is not None:
            return v
    return None


def parse(path):
    """The element tree of a file, or an error text.

    A named entity the part does not declare (or declares as an external
    one, which is never fetched) is read as its text, as the library's
    reader does: the element structure is judged, not the DTD."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        return None, str(e)
    try:
        return ET.fromstring(data), ""
    except ET.ParseError as e:
        if "undefined entity" not in str(e):
            return None, "not XML: %s" % e
    plain = re.sub(rb"<!DOCTYPE(?:[^\[>]|\[[^\]]*\])*>", b"", data, count=1)
    plain = re.sub(rb"&(?!(?:amp|lt|gt|quot|apos|#[0-9]+|#x[0-9A-Fa-f]+);)([A-Za-z_][-\w.]*;)", rb"&amp;\1", plain)
    try:
        return ET.fromstring(plain), ""
    except ET.ParseError as e:
        return None, "not XML: %s" % e


def is_empty_free(elem):
    """An rPr, pPr or tblPr without attributes whose children are all such
    empty ones: no information."""
    uri, local = split_name(elem.tag)
    return (uri in W_NAMESPACES and local in EMPTY_FREE and not elem.attrib
            and all(is_empty_free(c) for c in elem))


MC_NS = "http://schemas.openxmlformats.org/markup-compatibility/2006"


def ignorable_uris(path, root):
    """The namespace URIs the part declares ignorable (mc:Ignorable on the
    root element): a consumer that does not know them may drop their
    attributes, so they do not tell two runs apart."""
    prefixes = set((root.get("{%s}Ignorable" % MC_NS) or "").split())
    if not prefixes:
        return frozenset()
    uris = set()
    try:
        for _, (prefix, uri) in ET.iterparse(path, events=("start-ns",)):
            if prefix in prefixes:
                uris.add(uri)
    except ET.ParseError:
        pass  # the declarations come first; an undeclared entity later does not matter
    return frozenset(uris)


def kept_attributes(elem, ignorable):
    return tuple(sorted((k, v) for k, v in elem.attrib.items() if split_name(k)[0] not in ignorable))


def canonical(elem, ignorable=frozenset()):
    """An element as a value that ignores attribute order, the order of
    children, repeated children (properties carry no order) and attributes
    of ignorable namespaces."""
    return (elem.tag, kept_attributes(elem, ignorable), (elem.text or "").strip(),
            tuple(sorted(set(canonical(c, ignorable) for c in elem))))


def run_key(elem, ignorable=frozenset()):
    """What makes a w:r the same as its neighbour: its attributes and its
    properties."""
    props = tuple(canonical(c, ignorable) for c in elem if is_w(c.tag, "rPr") and not is_empty_free(c))
    return (kept_attributes(elem, ignorable), props)


def merge_split_runs(root, ignorable=frozenset()):
    """Joins neighbouring w:r elements with the same attributes and
    properties into one (in place) and returns how many were joined. A run
    split in two where its content would otherwise change order carries the
    same information as the run it came from. Attributes of the namespaces
    in ignorable (see ignorable_uris) are not looked at: per-element ids of
    an ignorable namespace would otherwise make every run of the input
    unlike its neighbour."""
    joined = 0
    for parent in root.iter():
        children = list(parent)
        if len(children) < 2:
            continue
        kept = []
        for c in children:
            prev = kept[-1] if kept else None
            if (prev is not None and is_w(c.tag, "r") and is_w(prev.tag, "r") and not (prev.tail or "").strip()
                    and run_key(prev, ignorable) == run_key(c, ignorable)):
                for g in list(c):
                    if not is_w(g.tag, "rPr"):
                        prev.append(g)
                parent.remove(c)
                joined += 1
            else:
                kept.append(c)
    return joined


def count_elements(root):
    """Counter of '{uri}local' over the tree, no-information cases left out."""
    counts = collections.Counter()
    stack = [(root, None)]
    while stack:
        elem, parent = stack.pop()
        children = list(elem)
        uri, local = split_name(elem.tag)
        if is_empty_free(elem):
            continue
        counts[elem.tag] += 1
        seen_empty = set()
        is_props = uri in W_NAMESPACES and local.endswith("Pr")
        for child in children:
            if is_props and len(child) == 0:
                # A repeated empty property (a toggle given twice) counts once.
                if child.tag in seen_empty:
                    continue
                seen_empty.add(child.tag)
            stack.append((child, elem))
    return counts


def run_items(root):
    """The run items of the tree in document order."""
    items = []
    text = []

    def flush():
        if text:
            items.append("text:" + "".join(text))
            text.clear()

    # Iterative pre-order walk with parents.
    stack = [(root, None)]
    while stack:
        elem, parent = stack.pop()
        if is_w(elem.tag):
            local = split_name(elem.tag)[1]
            if local in ("t", "delText"):
                text.append(elem.text or "")
            elif local == "tab" and parent is not None and is_w(parent.tag, "r"):
                flush()
                items.append("tab")
            elif local == "br":
                flush()
                items.append("br:" + (w_attr(elem, "type") or "textWrapping"))
            elif local == "cr":
                flush()
                items.append("br:textWrapping")
            elif local == "fldChar":
                flush()
                items.append("fldChar:" + (w_attr(elem, "fldCharType") or ""))
            elif local in ("footnoteReference", "endnoteReference"):
                flush()
                items.append(local + ":" + (w_attr(elem, "id") or ""))
            elif local == "drawing":
                flush()
                items.append("drawing")
        for child in reversed(list(elem)):
            stack.append((child, elem))
    flush()
    return items


def local_names(counter, limit=6):
    """'w:t-3 a:graphic-1 ...' of the largest entries of a counter of tags."""
    parts = []
    for tag, n in counter.most_common(limit):
        uri, local = split_name(tag)
        prefix = PREFIXES.get(uri, uri.rstrip("/").rsplit("/", 1)[-1] if uri else "")
        parts.append("%s:%s-%d" % (prefix, local, n) if prefix else "%s-%d" % (local, n))
    if len(counter) > limit:
        parts.append("...")
    return " ".join(parts)


def xmllint_messages(paths):
    """{path: messages} for the files xmllint --noout complains about; one
    xmllint run per batch of files."""
    if not shutil.which("xmllint"):
        sys.exit("xmllint is missing (Debian package libxml2-utils)")
    out = {}
    batch = 200
    for i in range(0, len(paths), batch):
        chunk = paths[i : i + batch]
        r = subprocess.run(["xmllint", "--noout"] + chunk, capture_output=True, text=True, errors="replace")
        current = None
        for line in (r.stdout + r.stderr).splitlines():
            for p in chunk:
                if line.startswith(p + ":"):
                    current = p
                    break
            if current is not None:
                out.setdefault(current, []).append(line)
    return out


class Result:
    def __init__(self, package, part, kind):
        self.package = package
        self.part = part
        self.kind = kind
        self.elements_in = 0
        self.split_runs = 0  # runs the writing has more, split off with the properties of their run
        self.lost = collections.Counter()
        self.gained = collections.Counter()
        self.checks = {}  # check -> "ok" | "fail" | "read"
        self.details = []

    def failed(self):
        return [c for c in CHECKS if self.checks.get(c) != "ok"]


def judge(entries):
    """entries: (package, part, kind, input, out1, out2, status) -> Results."""
    results = []
    to_lint = []
    for package, part, kind, src, out1, out2, status in entries:
        res = Result(package, part, kind)
        results.append(res)
        if status.startswith("READ"):
            for c in CHECKS:
                res.checks[c] = "read"
            res.details.append(status.split("\t", 1)[-1].strip() if "\t" in status else status)
            continue
        tree_in, err_in = parse(src)
        tree_out, err_out = parse(out1)
        if tree_in is None:
            res.details.append("input: " + err_in)
        if tree_out is None:
            res.details.append("output: " + err_out)
        if tree_in is not None and tree_out is not None:
            # Run items are compared before runs are joined (joining keeps
            # their order anyway).
            items_in, items_out = run_items(tree_in), run_items(tree_out)
            ignorable = ignorable_uris(src, tree_in)
            res.split_runs = merge_split_runs(tree_out, ignorable) - merge_split_runs(tree_in, ignorable)
            cin = count_elements(tree_in)
            cout = count_elements(tree_out)
            res.elements_in = sum(cin.values())
            res.lost = cin - cout
            res.gained = cout - cin
            res.checks["elements"] = "ok" if not res.lost and not res.gained else "fail"
            if res.lost:
                res.details.append("lost " + local_names(res.lost))
            if res.gained:
                res.details.append("gained " + local_names(res.gained))
            a, b = items_in, items_out
            if a == b:
                res.checks["runitems"] = "ok"
            else:
                res.checks["runitems"] = "fail"
                k = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
                def show(s, other):
                    if k >= len(s):
                        return "end"
                    if k < len(other) and s[k].startswith("text:") and other[k].startswith("text:"):
                        # Where two texts part.
                        j = next((i for i in range(min(len(s[k]), len(other[k]))) if s[k][i] != other[k][i]),
                                 min(len(s[k]), len(other[k])))
                        return "..." + s[k][max(5, j - 15):j + 25]
                    return s[k][:40]
                res.details.append("run items %d in, %d out, first difference at %d: %r / %r" % (len(a), len(b), k, show(a, b), show(b, a)))
        else:
            res.checks["elements"] = res.checks["runitems"] = "fail"
        if status.startswith("REREAD"):
            res.checks["stable"] = "fail"
            res.details.append("writing does not read back: " + status.split("\t", 1)[-1].strip())
        else:
            try:
                with open(out1, "rb") as f1, open(out2, "rb") as f2:
                    res.checks["stable"] = "ok" if f1.read() == f2.read() else "fail"
            except OSError:
                res.checks["stable"] = "fail"
        res.checks["xmllint"] = "ok"
        to_lint.append((res, out1))
    messages = xmllint_messages([p for _, p in to_lint])
    for res, path in to_lint:
        if path in messages:
            res.checks["xmllint"] = "fail"
            first = next((m for m in messages[path] if "error" in m or "warning" in m), messages[path][0])
            res.details.append("xmllint: " + first.split(": ", 1)[-1].strip())
    return results


def find_helper(given):
    if given:
        return given
    env = os.environ.get("QEL_WORDML_ROUNDTRIP")
    if env:
        return env
    found = sorted(glob.glob(os.path.join(REPO, "build*", "Tests", "Tools", "wordml_roundtrip")), key=os.path.getmtime)
    if found:
        return found[-1]
    sys.exit("the worker program wordml_roundtrip was not found: build it (target wordml_roundtrip) or pass --helper")


def corpus_packages(corpus):
    manifest = os.path.join(corpus, "MANIFEST.tsv")
    paths = []
    with open(manifest, encoding="utf-8") as f:
        for i, line in enumerate(f):
            if i == 0:
                continue
            path = line.split("\t", 1)[0]
            if path.lower().endswith((".docx", ".docm", ".dotx", ".dotm")):
                paths.append(os.path.join(corpus, path))
    return paths


def rels_targets(z, rels_name, base_dir):
    """(kind, part name) of the judged relationships of a .rels part."""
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
    """[(kind, part name, bytes)] of a package; raises on a file that is no
    ZIP package."""
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())
        parts = []
        types = content_types(z)
        mains = [(k, n) for k, n in rels_targets(z, "_rels/.rels", "") if k == "document"]
        for kind, main in mains:
            # The office document of a package may be no WordprocessingML
            # (a theme package); only word documents are judged.
            if main not in names or not is_wordml(types, main):
                continue
            parts.append((kind, main, z.read(main)))
            d = posixpath.dirname(main)
            rels = posixpath.join(d, "_rels", posixpath.basename(main) + ".rels")
            seen = {main}
            for k, n in rels_targets(z, rels, d):
                if k != "document" and n in names and n not in seen:
                    seen.add(n)
                    parts.append((k, n, z.read(n)))
        return parts


def run_packages(args):
    helper = find_helper(args.helper)
    packages = args.packages or corpus_packages(args.corpus)
    work = args.work or tempfile.mkdtemp(prefix="wordml-rt-")
    os.makedirs(work, exist_ok=True)
    entries = []
    skipped = []
    for pkg in packages:
        stem = os.path.splitext(os.path.basename(pkg))[0]
        try:
            parts = package_parts(pkg)
        except (zipfile.BadZipFile, OSError) as e:
            skipped.append("%s: %s" % (os.path.basename(pkg), e))
            continue
        for kind, name, data in parts:
            base = os.path.join(work, stem + "--" + name.replace("/", "_"))
            with open(base + ".in.xml", "wb") as f:
                f.write(data)
            entries.append([os.path.basename(pkg), name, kind, base + ".in.xml", base + ".out1.xml", base + ".out2.xml"])
    listfile = os.path.join(work, "list.tsv")
    with open(listfile, "w", encoding="utf-8") as f:
        for e in entries:
            f.write("\t".join([e[2], e[3], e[4], e[5]]) + "\n")
    r = subprocess.run([helper, listfile], capture_output=True, text=True, errors="replace")
    statuses = r.stdout.splitlines()
    if r.returncode != 0 or len(statuses) != len(entries):
        sys.stderr.write(r.stderr)
        # The worker died on some part: what it did not answer counts as a
        # read failure with the worker's exit status.
        why = "READ\tworker stopped (exit %d)" % r.returncode
        statuses += [why] * (len(entries) - len(statuses))
    full = [tuple(e[:6]) + (s,) for e, s in zip(entries, statuses)]
    results = judge(full)
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return results, skipped


def read_judge_list(path):
    entries = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            fields = line.split("\t")
            name, kind, src, out1, out2 = fields[:5]
            status = "\t".join(fields[5:]) or "OK"
            package, _, part = name.partition("!")
            entries.append((package, part, kind, src, out1, out2, status))
    return entries


def print_report(results, skipped, all_parts, out=sys.stdout):
    rows = [r for r in results if all_parts or r.failed()]
    if rows:
        out.write("%-44s %-22s %6s %5s %5s  %-8s %-8s %-8s %-8s  %s\n" % (
            "package", "part", "elems", "lost", "gain", "elements", "runitems", "stable", "xmllint", "details"))
        for r in rows:
            out.write("%-44s %-22s %6d %5d %5d  %-8s %-8s %-8s %-8s  %s\n" % (
                r.package[:44], r.part[:22], r.elements_in, sum(r.lost.values()), sum(r.gained.values()),
                r.checks.get("elements", "-"), r.checks.get("runitems", "-"), r.checks.get("stable", "-"),
                r.checks.get("xmllint", "-"), "; ".join(r.details)[:300]))
        out.write("\n")
    for s in skipped:
        out.write("skipped %s\n" % s)
    n = len(results)
    out.write("Totals over %d parts of %d packages:\n" % (n, len({r.package for r in results})))
    read_err = sum(1 for r in results if r.checks.get("elements") == "read")
    out.write("  read errors                 %d\n" % read_err)
    lost_parts = [r for r in results if r.lost]
    gained_parts = [r for r in results if r.gained]
    total_lost = sum((r.lost for r in results), collections.Counter())
    total_gained = sum((r.gained for r in results), collections.Counter())
    out.write("  parts losing elements       %d (%d elements)\n" % (len(lost_parts), sum(total_lost.values())))
    out.write("  parts gaining elements      %d (%d elements)\n" % (len(gained_parts), sum(total_gained.values())))
    out.write("  runs split (not counted)    %d in %d parts\n" % (
        sum(r.split_runs for r in results), sum(1 for r in results if r.split_runs)))
    for c in CHECKS:
        out.write("  %-27s %d\n" % ("failing " + c, sum(1 for r in results if r.checks.get(c) != "ok")))
    out.write("  parts passing every check   %d of %d\n" % (sum(1 for r in results if not r.failed()), n))
    if total_lost:
        out.write("  most lost:   %s\n" % local_names(total_lost, 12))
    if total_gained:
        out.write("  most gained: %s\n" % local_names(total_gained, 12))


def write_tsv(results, path):
    with open(path, "w", encoding="utf-8") as f:
        f.write("package\tpart\tkind\telements\tlost\tgained\t" + "\t".join(CHECKS) + "\tdetails\n")
        for r in results:
            f.write("\t".join([r.package, r.part, r.kind, str(r.elements_in), str(sum(r.lost.values())),
                               str(sum(r.gained.values()))] + [r.checks.get(c, "-") for c in CHECKS] +
                              ["; ".join(r.details).replace("\t", " ").replace("\n", " ")]) + "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("packages", nargs="*", help="DOCX packages (default: the corpus)")
    ap.add_argument("--helper", help="the worker program (default: build*/Tests/Tools/wordml_roundtrip)")
    ap.add_argument("--corpus", default=os.path.join(os.path.dirname(REPO), "shared", "corpus"),
                    help="corpus folder with MANIFEST.tsv")
    ap.add_argument("--judge", metavar="LIST", help="judge writings made elsewhere")
    ap.add_argument("--extract", metavar="DIR", help="only write the parts of the packages into DIR")
    ap.add_argument("--tsv", help="write one line per part to this file")
    ap.add_argument("--work", help="keep the extracted parts and writings in this folder")
    ap.add_argument("--parts", action="store_true", help="list every part, not only failing ones")
    args = ap.parse_args()
    if args.extract:
        os.makedirs(args.extract, exist_ok=True)
        for pkg in args.packages or corpus_packages(args.corpus):
            stem = os.path.splitext(os.path.basename(pkg))[0]
            try:
                parts = package_parts(pkg)
            except (zipfile.BadZipFile, OSError) as e:
                sys.stderr.write("skipped %s: %s\n" % (pkg, e))
                continue
            for kind, name, data in parts:
                path = os.path.join(args.extract, stem + "--" + name.replace("/", "_"))
                with open(path, "wb") as f:
                    f.write(data)
                print("%s!%s\t%s\t%s" % (os.path.basename(pkg), name, kind, path))
        return 0
    if args.judge:
        results, skipped = judge(read_judge_list(args.judge)), []
    else:
        results, skipped = run_packages(args)
    print_report(results, skipped, args.parts)
    if args.tsv:
        write_tsv(results, args.tsv)
    return 0


if __name__ == "__main__":
    sys.exit(main())
