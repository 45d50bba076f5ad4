#!/usr/bin/python3
"""Regenerates the fixtures of the editor's click tests with python-docx
(Debian's python3-docx) and LibreOffice (soffice, for the ODT file).

  schedule.docx  a weekly schedule over more than one page: a bordered
                 table whose first column holds each week merged down over
                 its four rows (vMerge), a day column and a topic column;
                 some topics hold two paragraphs, some a line long enough
                 to wrap. Every text is unique, so a test can tell where a
                 typed character went.
  spans.odt      a table with a cell spanning two rows and two columns that
                 holds three paragraphs, beside and below plain cells; made
                 from spans.docx (written here too) by LibreOffice.
  cyrillic.docx  Russian text in the cells of a table below enough
                 paragraphs that the table is reached by scrolling; one
                 cell holds a Latin word that OCR finds on the screen.

Run it from any folder: the files are written beside this script.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from docx.shared import Inches, Pt

HERE = os.path.dirname(os.path.abspath(__file__))
# The bordered tables and the Letter page of the table fixtures.
sys.path.insert(0, os.path.join(HERE, '..', 'tables'))
from make_fixtures import borders, new_doc as table_doc  # noqa: E402


def new_doc():
    d = table_doc()
    d.styles['Normal'].font.name = 'Liberation Sans'
    d.styles['Normal'].font.size = Pt(11)
    return d


TOPICS = [
    'Functional Notation (2.1)', 'Domain and Range', 'Linear Models',
    'Slope as a Rate of Change', 'Quadratic Functions', 'Vertex Form',
    'Completing the Square', 'Polynomial Division', 'Rational Zeros',
    'Complex Numbers', 'Exponential Growth', 'Logarithm Rules',
    'Solving Exponential Equations', 'Compound Interest', 'Sequences',
    'Arithmetic Series', 'Geometric Series', 'Sigma Notation',
    'Mathematical Induction', 'Binomial Theorem', 'Counting Principles',
    'Permutations', 'Combinations', 'Probability Basics',
    'Conditional Probability', 'Normal Distribution', 'Sampling Methods',
    'Confidence Intervals', 'Unit Circle', 'Sine and Cosine Graphs',
    'Inverse Trigonometry', 'Final Review',
]
DAYS = ['Monday', 'Tuesday', 'Wednesday', 'Thursday']


def schedule():
    d = new_doc()
    d.add_paragraph('Weekly schedule of the algebra course')
    weeks = len(TOPICS) // len(DAYS)
    t = d.add_table(rows=1 + weeks * len(DAYS), cols=3)
    borders(t)
    for c, head in enumerate(('Week', 'Day', 'Topic')):
        t.cell(0, c).text = head
    for w in range(weeks):
        top = 1 + w * len(DAYS)
        merged = t.cell(top, 0).merge(t.cell(top + len(DAYS) - 1, 0))
        merged.text = 'Week %d' % (w + 1)
        merged.add_paragraph('Unit %d quiz' % (w + 1))
        for k, day in enumerate(DAYS):
            n = w * len(DAYS) + k
            t.cell(top + k, 1).text = '%s %d' % (day, w + 1)
            cell = t.cell(top + k, 2)
            cell.text = TOPICS[n]
            if n % 3 == 1:
                cell.add_paragraph('Homework set %d' % (n + 1))
            if n % 5 == 2:
                cell.paragraphs[0].add_run(
                    ' with worked examples, a short quiz and a discussion of the answers in class')
    for row in t.rows:
        row.cells[0].width = Inches(1.2)
        row.cells[1].width = Inches(1.4)
        row.cells[2].width = Inches(3.9)
    d.add_paragraph('End of the schedule')
    d.save(os.path.join(HERE, 'schedule.docx'))


def spans():
    d = new_doc()
    d.add_paragraph('A table with spans')
    t = d.add_table(rows=4, cols=3)
    borders(t)
    words = [['North', 'Nadir', 'Noble'],
             ['West', None, None],
             ['Wharf', None, None],
             ['South', 'Sable', 'Solar']]
    for r, row in enumerate(words):
        for c, w in enumerate(row):
            if w:
                t.cell(r, c).text = w
    big = t.cell(1, 1).merge(t.cell(2, 2))
    big.text = 'Span first line'
    big.add_paragraph('Span second line')
    big.add_paragraph('Span third line')
    d.add_paragraph('After the table')
    src = os.path.join(HERE, 'spans.docx')
    d.save(src)
    soffice = shutil.which('soffice') or shutil.which('libreoffice')
    if not soffice:
        raise SystemExit('LibreOffice is missing: install libreoffice-writer-nogui')
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([soffice, '-env:UserInstallation=file://%s/profile' % tmp, '--headless',
                        '--convert-to', 'odt', '--outdir', tmp, src],
                       check=True, stdout=subprocess.DEVNULL)
        shutil.copy(os.path.join(tmp, 'spans.odt'), os.path.join(HERE, 'spans.odt'))


def cyrillic():
    d = new_doc()
    for i in range(40):
        d.add_paragraph('Вводный абзац номер %d, чтобы таблица была ниже первого экрана.' % (i + 1))
    t = d.add_table(rows=3, cols=2)
    borders(t)
    cells = [('Пункт', 'Содержание'),
             ('Первый', 'Срок поставки не более десяти дней'),
             ('Второй', 'Оплата не позднее Omega пятого числа месяца')]
    for r, row in enumerate(cells):
        for c, text in enumerate(row):
            t.cell(r, c).text = text
    d.add_paragraph('Конец документа')
    d.save(os.path.join(HERE, 'cyrillic.docx'))


if __name__ == '__main__':
    schedule()
    spans()
    cyrillic()
