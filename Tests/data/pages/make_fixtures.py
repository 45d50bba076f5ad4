#!/usr/bin/python3
"""Writes the DOCX fixtures of the page-painting tests with python-docx.

    make_fixtures.py OUTDIR

Each fixture is a small document that shows one painting fault: the tests
convert it with the library and judge the PDF (pdftotext) or the PNG pages
(pixel colours). What python-docx has no call for (shading, tracked
changes, notes, fields) is written as WordprocessingML elements into the
document python-docx builds, so every package is python-docx's own.
"""
import copy
import os
import sys

import docx
from docx.enum.text import WD_BREAK
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls, qn
from docx.shared import Pt, RGBColor

W = nsdecls("w")


def new_document():
    d = docx.Document()
    body = d.element.body
    for p in list(body):
        if p.tag == qn("w:p"):
            body.remove(p)
    return d


def long_text(path):
    """Numbered lines enough for several pages."""
    d = new_document()
    for i in range(1, 181):
        d.add_paragraph("Line %d of a long document that fills several pages" % i)
    d.save(path)


def empty(path):
    d = new_document()
    d.save(path)


FIXTURES = {
    "long-text.docx": long_text,
    "empty.docx": empty,
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in FIXTURES.items():
        make(os.path.join(out, name))


if __name__ == "__main__":
    main()
