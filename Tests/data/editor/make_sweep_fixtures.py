#!/usr/bin/python3
"""Regenerates the fixtures of the editor's click sweeps with python-docx
(Debian's python3-docx).

  timetable.docx  a week's timetable (a time column and five day columns)
                  below enough paragraphs that its rows run over the page
                  edge; Thursday's "Field trip" cell is merged down over
                  eight rows across that edge and holds a paragraph per
                  stop, so that its lines stand on both pages; Monday
                  holds a block merged three across and two down (the
                  "Exam week" block) with three paragraphs. Every word is
                  unique, so a test tells where a typed character went.
  centred.docx    a table whose middle cell is centred vertically
                  (w:vAlign center) in a row made high by its neighbour's
                  lines; a paragraph after the table.

Run it from any folder: the files are written beside this script.
"""
import os
import sys

from docx.enum.table import WD_ALIGN_VERTICAL
from docx.shared import Inches, Pt

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tables'))
from make_fixtures import borders, new_doc as table_doc  # noqa: E402


def new_doc():
    d = table_doc()
    d.styles['Normal'].font.name = 'Liberation Sans'
    d.styles['Normal'].font.size = Pt(11)
    return d


DAYS = ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday']
SUBJECTS = ['Algebra', 'Biology', 'Chemistry', 'Drawing', 'English', 'French',
            'Geography', 'History', 'Italian', 'Judo', 'Kayaking', 'Latin',
            'Music', 'Netball', 'Optics', 'Physics', 'Quilting', 'Rowing',
            'Spanish', 'Tennis', 'Ukulele', 'Violin', 'Weaving', 'Xylophone',
            'Yoga', 'Zoology']
STOPS = ['Harbour', 'Lighthouse', 'Dunes', 'Saltmarsh', 'Estuary', 'Quarry',
         'Windmill', 'Orchard', 'Viaduct', 'Abbey', 'Meadow', 'Causeway']


def timetable():
    d = new_doc()
    d.add_paragraph('Timetable of the autumn term')
    for i in range(28):
        d.add_paragraph('Introductory note %d on rooms, times and the rules of the term.' % (i + 1))
    rows = 18
    t = d.add_table(rows=1 + rows, cols=6)
    borders(t)
    t.cell(0, 0).text = 'Time'
    for c, day in enumerate(DAYS):
        t.cell(0, c + 1).text = day
    n = 0
    for r in range(rows):
        t.cell(r + 1, 0).text = '%02d:%02d' % (8 + r // 2, 30 * (r % 2))
        for c in range(len(DAYS)):
            t.cell(r + 1, c + 1).text = '%s %d' % (SUBJECTS[n % len(SUBJECTS)], n // len(SUBJECTS) + 1)
            n += 1
    # Thursday's field trip: eight rows from the sixth on, a paragraph per stop.
    trip = t.cell(6, 4).merge(t.cell(13, 4))
    trip.text = 'Field trip'
    for s in STOPS:
        trip.add_paragraph('Stop %s' % s)
    # The exam block: Monday to Wednesday of the second and third rows.
    exam = t.cell(2, 1).merge(t.cell(3, 3))
    exam.text = 'Exam week'
    exam.add_paragraph('Written papers in the hall')
    exam.add_paragraph('Bring pencils')
    for row in t.rows:
        for c, cell in enumerate(row.cells):
            cell.width = Inches(0.9 if c == 0 else 1.1)
    d.add_paragraph('End of the timetable')
    d.save(os.path.join(HERE, 'timetable.docx'))


def centred():
    d = new_doc()
    d.add_paragraph('A table with a centred cell')
    t = d.add_table(rows=2, cols=3)
    borders(t)
    t.cell(0, 0).text = 'Left top'
    tall = t.cell(0, 1)
    tall.text = 'Tall first'
    for w in ('second', 'third', 'fourth', 'fifth', 'sixth', 'seventh', 'eighth'):
        tall.add_paragraph('Tall %s' % w)
    mid = t.cell(0, 2)
    mid.text = 'Centred words'
    mid.vertical_alignment = WD_ALIGN_VERTICAL.CENTER
    for c, w in enumerate(('Below left', 'Below middle', 'Below right')):
        t.cell(1, c).text = w
    d.add_paragraph('After the centred table')
    d.save(os.path.join(HERE, 'centred.docx'))


if __name__ == '__main__':
    timetable()
    centred()
