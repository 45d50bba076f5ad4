#!/usr/bin/env python3
"""Canonical form of a WordprocessingML part for comparing a written part with
the one it was read from: only what the schema classes are documented not to
keep is dropped or put in order. Reads argv[1], writes the result to stdout
(compare after xmllint --c14n).

- rsid attributes and attributes of other namespaces than w, r (w14:paraId ...)
  on paragraphs, runs, rows and sections are dropped;
- xml:space is dropped where the text neither starts nor ends with a blank;
- the children of rPr and pPr are put in name order (they are written in the
  schema's order whatever order they were read in);
- white space between elements is dropped.
"""
import sys
import xml.etree.ElementTree as ET

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
XML = "{http://www.w3.org/XML/1998/namespace}"


def visit(e):
    for name in list(e.attrib):
        local = name.split("}")[-1]
        if local.startswith("rsid") or not (name.startswith(W) or name.startswith(R) or name.startswith(XML)) and "}" in name:
            del e.attrib[name]
    space = XML + "space"
    if space in e.attrib:
        text = e.text or ""
        if not (text.startswith(" ") or text.endswith(" ")):
            del e.attrib[space]
    if len(e):
        if e.text is not None and not e.text.strip():
            e.text = None
        for c in e:
            if c.tail is not None and not c.tail.strip():
                c.tail = None
            visit(c)
        if e.tag in (W + "rPr", W + "pPr"):
            e[:] = sorted(e, key=lambda c: c.tag)


tree = ET.parse(sys.argv[1])
visit(tree.getroot())
sys.stdout.write(ET.tostring(tree.getroot(), encoding="unicode"))
