#!/usr/bin/python3
"""Regenerates report.docx, the editor's fixture of merged cells and rows
across pages, with python-docx (Debian's python3-docx):

  report.docx  a three-page site report: below an introduction long enough
               to push it to the first page's foot, a bordered table whose
               first column ("Harbour") is merged down over all its rows,
               so that the merged cell goes on at the second page with no
               text of its own there; then a table whose second row holds a
               cell of many paragraphs, so that the row runs from the
               second page over the third, beside short cells. Every text
               is unique, so a test can tell where a typed character went.

Run it from any folder: the file is written beside this script.
"""
import os
import sys

from docx.shared import Inches, Pt

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tables'))
from make_fixtures import borders, new_doc as table_doc  # noqa: E402


def report():
    d = table_doc()
    d.styles['Normal'].font.name = 'Liberation Sans'
    d.styles['Normal'].font.size = Pt(11)
    d.add_paragraph('Quarterly site report')
    for i in range(36):
        d.add_paragraph('Introduction line %d of the quarterly report on the harbour works.' % (i + 1))
    rows = 14
    t = d.add_table(rows=1 + rows, cols=4)
    borders(t)
    for c, head in enumerate(('Area', 'Item', 'Value', 'Note')):
        t.cell(0, c).text = head
    merged = t.cell(1, 0).merge(t.cell(rows, 0))
    merged.text = 'Harbour'
    for r in range(rows):
        t.cell(1 + r, 1).text = 'Depth %d' % (r + 1)
        t.cell(1 + r, 2).text = 'Max %d.22 m' % (r + 1)
        t.cell(1 + r, 3).text = 'Checked %c' % chr(ord('A') + r)
    for row in t.rows:
        for c, w in enumerate((1.3, 1.5, 1.5, 2.2)):
            row.cells[c].width = Inches(w)
    d.add_paragraph('Between the tables')
    t2 = d.add_table(rows=3, cols=3)
    borders(t2)
    for c, head in enumerate(('Log', 'Entries', 'Remark')):
        t2.cell(0, c).text = head
    t2.cell(1, 0).text = 'Tidal'
    cell = t2.cell(1, 1)
    cell.text = 'Entry 1: tide reading at the north quay'
    for i in range(1, 60):
        cell.add_paragraph('Entry %d: tide reading at the north quay' % (i + 1))
    t2.cell(1, 2).text = 'Calm'
    t2.cell(2, 0).text = 'Wind'
    t2.cell(2, 1).text = 'Gusts in the afternoon'
    t2.cell(2, 2).text = 'Fresh'
    for row in t2.rows:
        for c, w in enumerate((1.3, 3.6, 1.6)):
            row.cells[c].width = Inches(w)
    d.add_paragraph('End of the report')
    d.save(os.path.join(HERE, 'report.docx'))


if __name__ == '__main__':
    report()
