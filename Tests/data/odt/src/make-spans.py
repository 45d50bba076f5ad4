#!/usr/bin/python3
"""Makes ../spans.odt: a DOCX written with python-docx (Debian's
python3-docx) converted to ODT by LibreOffice. Its tables have a cell
spanning three columns, a cell spanning two rows, one spanning two rows and
two columns, one spanning two columns before the covered cell of a cell
spanning rows, and cells with borders of their own (every side, single sides,
colours and widths), which LibreOffice writes as automatic cell styles
(fo:border, fo:border-left ...). Run from anywhere; needs soffice."""
import os
import subprocess
import sys
import tempfile

from docx import Document
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Cm

HERE = os.path.dirname(os.path.abspath(__file__))


def border(cell, **sides):
    """Sides given as side=(size in eighths of a point, colour)."""
    tc_pr = cell._tc.get_or_add_tcPr()
    borders = OxmlElement("w:tcBorders")
    for side in ("top", "left", "bottom", "right"):
        if side not in sides:
            continue
        size, color = sides[side]
        e = OxmlElement("w:" + side)
        e.set(qn("w:val"), "single")
        e.set(qn("w:sz"), str(size))
        e.set(qn("w:space"), "0")
        e.set(qn("w:color"), color)
        borders.append(e)
    tc_pr.append(borders)


def main():
    doc = Document()
    doc.add_paragraph("Garden plan")
    t = doc.add_table(rows=5, cols=4)
    for col, w in zip(t.columns, (Cm(3.5), Cm(4), Cm(3), Cm(4.5))):
        col.width = w
        for c in col.cells:
            c.width = w
    rows = [
        ["Week plan", "", "", "Notes"],
        ["Crop", "Water day", "Amount", "Remarks"],
        ["Tomato", "Tuesday", "2 litres", "sunny"],
        ["", "Friday", "1 litre", "shade"],
        ["Basil", "Monday", "", "indoors"],
    ]
    for r, values in enumerate(rows):
        for c, v in enumerate(values):
            if v:
                t.cell(r, c).text = v
    # "Week plan" spans three columns; "Tomato" two rows.
    t.cell(0, 0).merge(t.cell(0, 2))
    t.cell(2, 0).merge(t.cell(3, 0))
    # "Monday" spans two columns of its row.
    t.cell(4, 1).merge(t.cell(4, 2))
    black = "000000"
    for r in range(5):
        for c in range(4):
            border(t.cell(r, c), top=(8, black), left=(8, black), bottom=(8, black), right=(8, black))
    border(t.cell(1, 3), left=(24, "FF0000"), bottom=(24, "0000FF"))

    doc.add_paragraph("Second table")
    u = doc.add_table(rows=3, cols=3)
    for r, values in enumerate([["Alpha", "Beta", "Gamma"], ["Delta", "", "Zeta"], ["", "", "Theta"]]):
        for c, v in enumerate(values):
            if v:
                u.cell(r, c).text = v
    # "Delta" spans two rows and two columns.
    u.cell(1, 0).merge(u.cell(2, 1))
    border(u.cell(0, 0), bottom=(16, "00A000"))
    border(u.cell(1, 0), top=(8, black), left=(8, black), bottom=(8, black), right=(8, black))

    doc.add_paragraph("Third table")
    v = doc.add_table(rows=3, cols=3)
    for r, values in enumerate([["One", "Two", "Tall"], ["Wide", "", ""], ["Three", "Four", ""]]):
        for c, val in enumerate(values):
            if val:
                v.cell(r, c).text = val
    # "Tall" spans three rows; "Wide", spanning two columns, stands before
    # its middle row's covered cell.
    v.cell(0, 2).merge(v.cell(2, 2))
    v.cell(1, 0).merge(v.cell(1, 1))
    for r in range(3):
        for c in range(3):
            border(v.cell(r, c), top=(4, black), left=(4, black), bottom=(4, black), right=(4, black))

    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "spans.docx")
        doc.save(src)
        profile = "file://" + os.path.join(tmp, "profile")
        subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "odt",
                        "--outdir", os.path.join(HERE, ".."), src], check=True, stdout=subprocess.DEVNULL)
    return 0


if __name__ == "__main__":
    sys.exit(main())
