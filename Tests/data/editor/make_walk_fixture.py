#!/usr/bin/python3
"""Makes walk.docx with python-docx (Debian's python3-docx): the document
the editor's random walk edits.

  walk.docx  two paragraphs (one long enough to wrap), a bordered 4 x 4
             table with a cell merged across two columns, one merged down
             over two rows and a block merged 2 x 2, a paragraph that
             ends with a page break, and paragraphs on the second page of
             plain, centred and right-aligned text.
  walk-rows.docx  a bordered 3 x 4 table whose second row holds a cell of
             forty lines, so that the row runs across a page break, with
             a cell merged down over that row and the next and one merged
             across, between paragraphs.

Run it from any folder: the file is written beside this script.
"""
import os
import sys

from docx.enum.text import WD_ALIGN_PARAGRAPH, WD_BREAK
from docx.shared import Pt

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tables'))
from make_fixtures import borders, new_doc  # noqa: E402


def main():
    d = new_doc()
    d.styles['Normal'].font.name = 'Liberation Sans'
    d.styles['Normal'].font.size = Pt(11)
    d.add_paragraph('Walk opens here with a short line.')
    d.add_paragraph('The second paragraph runs on long enough to wrap onto a '
                    'further line of the page, so that moving up and down '
                    'crosses rows inside one paragraph as well as between '
                    'paragraphs of the body.')
    t = d.add_table(rows=4, cols=4)
    borders(t)
    for r in range(4):
        for c in range(4):
            t.cell(r, c).text = 'r%dc%d' % (r, c)
    t.cell(0, 0).merge(t.cell(0, 1)).text = 'across'
    t.cell(1, 0).merge(t.cell(2, 0)).text = 'down'
    t.cell(1, 2).merge(t.cell(2, 3)).text = 'block of four'
    t.cell(3, 1).add_paragraph('second line of a cell')
    p = d.add_paragraph('Before the break.')
    p.add_run().add_break(WD_BREAK.PAGE)
    d.add_paragraph('After the break on page two.')
    c = d.add_paragraph('A centred line.')
    c.alignment = WD_ALIGN_PARAGRAPH.CENTER
    r = d.add_paragraph('A right line.')
    r.alignment = WD_ALIGN_PARAGRAPH.RIGHT
    d.add_paragraph('Last words.')
    d.save(os.path.join(HERE, 'walk.docx'))

    d = new_doc()
    d.styles['Normal'].font.name = 'Liberation Sans'
    d.styles['Normal'].font.size = Pt(11)
    d.add_paragraph('Rows open the document here.')
    t = d.add_table(rows=4, cols=3)
    borders(t)
    for r in range(4):
        for c in range(3):
            t.cell(r, c).text = 'r%dc%d' % (r, c)
    tall = t.cell(1, 1)
    for i in range(40):
        tall.add_paragraph('line %d of the tall cell' % (i + 1))
    t.cell(1, 0).merge(t.cell(2, 0)).text = 'merged down'
    t.cell(3, 1).merge(t.cell(3, 2)).text = 'merged across'
    d.add_paragraph('After the table that runs across the page.')
    d.add_paragraph('The last paragraph of the rows.')
    d.save(os.path.join(HERE, 'walk-rows.docx'))


if __name__ == '__main__':
    main()
