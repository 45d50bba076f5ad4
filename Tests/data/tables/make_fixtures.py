#!/usr/bin/python3
"""Regenerates the table fixtures with python-docx (Debian's python3-docx).

Each file shows one way tables give their widths, merges and shading, with
a distinct word in every cell so that the tests find each cell's place in
the PDF text (pdftotext -bbox) or sample its colour in the PNG page:

  pct-columns.docx    percent widths: a six-column table and two
                      two-column ones (with and without a grid)
  auto-columns.docx   automatic widths: a grid of tiny columns, and a
                      table without grid whose long word must stay whole
  nested-merged.docx  a nested table with merged cells in an automatic cell
  grid-before.docx    rows leaving grid columns empty before and after
                      their cells, and a centred table
  cell-shading.docx   a vertical merge shaded in its first cell only,
                      pattern shadings (25 percent, stripes) and a plain fill
  cell-borders.docx   cells bordered with double and with dotted lines
  style-parts.docx    a table style that centres its cells (across and up
                      and down), fills its first row and bands its rows;
                      the header's first cell is merged down over the
                      second row; one cell keeps its own left alignment,
                      one its own top alignment
  nested-end.docx     a nested table followed by the empty paragraph a
                      cell must end with, and a row below it
  stated-props.docx   paragraphs stating the document's default line
                      spacing and indent against styles that say otherwise
  split-row.docx      a bordered row whose first cell holds more lines
                      than a page, so that the page edge cuts the row
  split-nested.docx   the same cut through a nested table's row, inside
                      an outer row that runs over the page edge too
  top-row.docx        a spacer paragraph of exact height leaves no room
                      for the first line of the table's row below it
  top-nested.docx     a spacer leaves room for an outer row's first lines
                      and a nested table's first row, not for its second
  stated-split.docx   a spacer leaves room for some of the lines of a row
                      with a stated (at least) height below the text it
                      holds; the rest go on at the next page's top, then
                      a paragraph 'After'
  stated-left.docx    the same with a stated height the first page's room
                      leaves much of for the next page
  stated-nested.docx  the row of stated-split.docx as a nested table's
                      row inside an outer row
  margin-split.docx   the same nested cut with cell margins above and
                      below the text: 20 points in the outer table, 10 in
                      the nested one

Run it from any folder: the files are written beside this script.
"""
import os

import docx
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls, qn
from docx.enum.table import WD_ROW_HEIGHT_RULE
from docx.enum.text import WD_LINE_SPACING
from docx.shared import Inches, Pt

HERE = os.path.dirname(os.path.abspath(__file__))


def W(tag, **attrs):
    a = ' '.join('w:%s="%s"' % (k, v) for k, v in attrs.items())
    return parse_xml('<w:%s %s %s/>' % (tag, nsdecls('w'), a))


def set_tbl_width(table, w, kind):
    pr = table._tbl.tblPr
    for old in pr.findall(qn('w:tblW')):
        pr.remove(old)
    pr.append(W('tblW', w=w, type=kind))


def set_cell_width(cell, w, kind):
    pr = cell._tc.get_or_add_tcPr()
    for old in pr.findall(qn('w:tcW')):
        pr.remove(old)
    pr.insert(0, W('tcW', w=w, type=kind))


def set_grid(table, widths):
    grid = table._tbl.tblGrid
    for col in list(grid):
        grid.remove(col)
    for w in widths:
        grid.append(W('gridCol', w=w))


def drop_grid(table):
    table._tbl.remove(table._tbl.tblGrid)


def borders(table):
    b = parse_xml('<w:tblBorders %s>%s</w:tblBorders>' % (nsdecls('w'), ''.join(
        '<w:%s w:val="single" w:sz="4" w:space="0" w:color="000000"/>' % s
        for s in ('top', 'left', 'bottom', 'right', 'insideH', 'insideV'))))
    table._tbl.tblPr.append(b)


def new_doc():
    d = docx.Document()
    s = d.sections[0]
    s.page_width, s.page_height = Inches(8.5), Inches(11)
    s.left_margin = s.right_margin = s.top_margin = s.bottom_margin = Inches(1)
    d.styles['Normal'].paragraph_format.space_after = 0
    return d


def pct_columns():
    d = new_doc()
    d.add_paragraph('Six columns')
    words = ['Amber', 'Birch', 'Cedar', 'Daisy', 'Elder', 'Fern']
    t = d.add_table(rows=2, cols=6)
    borders(t)
    set_tbl_width(t, 5000, 'pct')
    for r in range(2):
        for c in range(6):
            set_cell_width(t.cell(r, c), 833, 'pct')
            t.cell(r, c).text = words[c] + ('' if r == 0 else 'x')
    for name, grid in (('Two columns', True), ('No grid', False)):
        d.add_paragraph(name)
        t = d.add_table(rows=1, cols=2)
        borders(t)
        set_tbl_width(t, 5000, 'pct')
        for c, word in enumerate(['Left' if grid else 'West', 'Right' if grid else 'East']):
            set_cell_width(t.cell(0, c), 2500, 'pct')
            t.cell(0, c).text = word
        if not grid:
            drop_grid(t)
    d.save(os.path.join(HERE, 'pct-columns.docx'))


def auto_columns():
    d = new_doc()
    d.add_paragraph('Tiny grid')
    t = d.add_table(rows=2, cols=2)
    borders(t)
    set_tbl_width(t, 0, 'auto')
    set_grid(t, [375, 375])
    for r, row in enumerate((('A', 'B'), ('C', 'D'))):
        for c, word in enumerate(row):
            set_cell_width(t.cell(r, c), 0, 'auto')
            t.cell(r, c).text = word
    d.add_paragraph('No grid')
    t = d.add_table(rows=1, cols=2)
    borders(t)
    set_tbl_width(t, 0, 'auto')
    for c, word in enumerate(('Extraordinarily', 'short')):
        set_cell_width(t.cell(0, c), 0, 'auto')
        t.cell(0, c).text = word
    drop_grid(t)
    d.save(os.path.join(HERE, 'auto-columns.docx'))


def nested_merged():
    d = new_doc()
    d.add_paragraph('Nested')
    outer = d.add_table(rows=1, cols=2)
    borders(outer)
    set_tbl_width(outer, 5000, 'pct')
    set_cell_width(outer.cell(0, 0), 1000, 'pct')
    set_cell_width(outer.cell(0, 1), 0, 'auto')
    outer.cell(0, 0).text = 'Outer'
    host = outer.cell(0, 1)
    inner = host.add_table(rows=3, cols=3)
    borders(inner)
    set_tbl_width(inner, 5000, 'pct')
    words = (('Week', 'Monday', 'Lecture'), (None, 'Tuesday', 'Seminar'), (None, 'Closing', None))
    for r, row in enumerate(words):
        for c, word in enumerate(row):
            set_cell_width(inner.cell(r, c), 0, 'auto')
            if word:
                inner.cell(r, c).text = word
    inner.cell(0, 0).merge(inner.cell(2, 0))   # vertical merge of the first column
    inner.cell(2, 1).merge(inner.cell(2, 2))   # the last row's two cells spanned
    host.add_paragraph('')
    d.save(os.path.join(HERE, 'nested-merged.docx'))


def grid_before():
    d = new_doc()
    d.add_paragraph('Grid before')
    t = d.add_table(rows=3, cols=3)
    borders(t)
    set_tbl_width(t, 0, 'auto')
    set_grid(t, [1440, 1440, 1440])
    for c, word in enumerate(('One', 'Two', 'Three')):
        set_cell_width(t.cell(0, c), 1440, 'dxa')
        t.cell(0, c).text = word
    # Row 2: one empty grid column before two cells; row 3: two cells and
    # one empty column after them.
    for r, before, after, cells in ((1, 1, 0, ('Later', 'Last')), (2, 0, 1, ('Start', 'Mid'))):
        tr = t.rows[r]._tr
        for tc in tr.findall(qn('w:tc'))[2:]:
            tr.remove(tc)
        trPr = tr.get_or_add_trPr()
        if before:
            trPr.append(W('gridBefore', val=before))
            trPr.append(W('wBefore', w=1440 * before, type='dxa'))
        if after:
            trPr.append(W('gridAfter', val=after))
            trPr.append(W('wAfter', w=1440 * after, type='dxa'))
        for c, word in enumerate(cells):
            cell = docx.table._Cell(tr.findall(qn('w:tc'))[c], t)
            set_cell_width(cell, 1440, 'dxa')
            cell.text = word
    d.add_paragraph('Centred')
    t = d.add_table(rows=1, cols=1)
    borders(t)
    set_tbl_width(t, 2880, 'dxa')
    set_grid(t, [2880])
    t._tbl.tblPr.append(W('jc', val='center'))
    set_cell_width(t.cell(0, 0), 2880, 'dxa')
    t.cell(0, 0).text = 'Middle'
    d.save(os.path.join(HERE, 'grid-before.docx'))


def cell_shading():
    d = new_doc()
    d.add_paragraph('Shading')
    t = d.add_table(rows=3, cols=2)
    borders(t)
    set_grid(t, [2880, 2880])
    for r in range(3):
        tr = t.rows[r]._tr
        tr.get_or_add_trPr().append(W('trHeight', val=720, hRule='exact'))
        for c in range(2):
            set_cell_width(t.cell(r, c), 2880, 'dxa')
    shades = (('Grey', 'pct25', '000000', 'FFFFFF'), ('Blue', 'horzStripe', '0000FF', 'auto'),
              ('Green', 'clear', 'auto', '00FF00'))
    for r, (word, val, color, fill) in enumerate(shades):
        cell = t.cell(r, 1)
        cell.text = word
        cell._tc.get_or_add_tcPr().append(W('shd', val=val, color=color, fill=fill))
    first = t.cell(0, 0)
    first.text = 'Merged'
    first._tc.get_or_add_tcPr().append(W('shd', val='clear', color='auto', fill='FF0000'))
    # The merge by hand, so that only its first cell carries the fill.
    for r in range(3):
        pr = t.cell(r, 0)._tc.get_or_add_tcPr()
        pr.find(qn('w:tcW')).addnext(W('vMerge', val='restart') if r == 0 else W('vMerge'))
    d.save(os.path.join(HERE, 'cell-shading.docx'))


def cell_borders():
    d = new_doc()
    d.add_paragraph('Borders')
    t = d.add_table(rows=1, cols=3)
    set_grid(t, [2160, 2160, 2160])
    t.rows[0]._tr.get_or_add_trPr().append(W('trHeight', val=1440, hRule='exact'))
    for c, (word, style) in enumerate((('Double', 'double'), ('Plain', None), ('Dotted', 'dotted'))):
        cell = t.cell(0, c)
        set_cell_width(cell, 2160, 'dxa')
        cell.text = word
        if style:
            cell._tc.get_or_add_tcPr().append(parse_xml('<w:tcBorders %s>%s</w:tcBorders>' % (nsdecls('w'), ''.join(
                '<w:%s w:val="%s" w:sz="24" w:space="0" w:color="000000"/>' % (side, style)
                for side in ('top', 'left', 'bottom', 'right')))))
    d.save(os.path.join(HERE, 'cell-borders.docx'))


def style_parts():
    d = new_doc()
    d.add_paragraph('Styled')
    styles = d.styles.element
    styles.append(parse_xml(
        '<w:style %s w:type="table" w:customStyle="1" w:styleId="PartsGrid">'
        '<w:name w:val="Parts Grid"/><w:basedOn w:val="TableNormal"/>'
        '<w:pPr><w:jc w:val="center"/></w:pPr>'
        '<w:tblPr><w:tblBorders>%s</w:tblBorders></w:tblPr>'
        '<w:tcPr><w:vAlign w:val="center"/></w:tcPr>'
        '<w:tblStylePr w:type="firstRow"><w:tcPr><w:shd w:val="clear" w:color="auto" w:fill="808080"/></w:tcPr>'
        '</w:tblStylePr>'
        '<w:tblStylePr w:type="band1Horz"><w:tcPr><w:shd w:val="clear" w:color="auto" w:fill="FFFF00"/></w:tcPr>'
        '</w:tblStylePr>'
        '<w:tblStylePr w:type="band2Horz"><w:tcPr><w:shd w:val="clear" w:color="auto" w:fill="00FFFF"/></w:tcPr>'
        '</w:tblStylePr>'
        '</w:style>' % (nsdecls('w'), ''.join(
            '<w:%s w:val="single" w:sz="4" w:space="0" w:color="000000"/>' % s
            for s in ('top', 'left', 'bottom', 'right', 'insideH', 'insideV')))))
    t = d.add_table(rows=4, cols=2)
    pr = t._tbl.tblPr
    for old in pr.findall(qn('w:tblStyle')):
        pr.remove(old)
    pr.insert(0, W('tblStyle', val='PartsGrid'))
    pr.append(W('tblLook', val='04A0', firstRow='1', lastRow='0', firstColumn='0', lastColumn='0',
                noHBand='0', noVBand='1'))
    set_grid(t, [4320, 4320])
    t.rows[0]._tr.get_or_add_trPr().append(W('trHeight', val=1440, hRule='atLeast'))
    for r in range(4):
        for c in range(2):
            set_cell_width(t.cell(r, c), 4320, 'dxa')
    # The header's first cell merged down over the second row, by hand.
    t.cell(0, 0).text = 'Head'
    t.cell(0, 0)._tc.tcPr.append(W('vMerge', val='restart'))
    t.cell(1, 0)._tc.tcPr.append(W('vMerge'))
    t.cell(0, 1).text = 'Top'
    t.cell(0, 1)._tc.tcPr.append(W('vAlign', val='top'))
    t.cell(1, 1).text = 'Sub'
    t.cell(2, 0).text = 'Odd'
    t.cell(2, 1).text = 'Left'
    t.cell(2, 1).paragraphs[0].alignment = 0
    t.cell(3, 0).text = 'Even'
    d.save(os.path.join(HERE, 'style-parts.docx'))


def nested_end():
    d = new_doc()
    d.add_paragraph('Nesting')
    t = d.add_table(rows=2, cols=1)
    borders(t)
    set_grid(t, [8640])
    set_cell_width(t.cell(0, 0), 8640, 'dxa')
    set_cell_width(t.cell(1, 0), 8640, 'dxa')
    cell = t.cell(0, 0)
    cell.text = 'Outer'
    inner = cell.add_table(rows=2, cols=1)
    borders(inner)
    set_grid(inner, [4320])
    inner.cell(0, 0).text = 'Inner'
    inner.cell(1, 0).text = 'Deepest'
    # python-docx ends the cell with the empty paragraph Word puts after a
    # nested table.
    assert cell._tc[-1].tag == qn('w:p') and not cell.paragraphs[-1].text
    t.cell(1, 0).text = 'Below'
    d.save(os.path.join(HERE, 'nested-end.docx'))


def stated_props():
    d = new_doc()
    normal = d.styles['Normal']
    normal.paragraph_format.line_spacing = 2.0
    indented = d.styles.add_style('Indented', 1)
    indented.base_style = normal
    indented.paragraph_format.left_indent = Inches(1)
    for word in ('Double', 'Spaced'):
        d.add_paragraph(word)
    # The document's default spacing (1.15, python-docx's template) stated
    # against the Normal style's double spacing.
    for word in ('Stated', 'Default'):
        d.add_paragraph(word).paragraph_format.line_spacing = 1.15
    d.add_paragraph('Styled', style='Indented')
    flush = d.add_paragraph('Flush', style='Indented')
    flush.paragraph_format.left_indent = 0
    d.save(os.path.join(HERE, 'stated-props.docx'))
def numbered_lines(cell, prefix, count):
    """Fills a cell with COUNT one-line paragraphs PREFIX1, PREFIX2 ..."""
    cell.text = '%s1 of the cell' % prefix
    for i in range(2, count + 1):
        cell.add_paragraph('%s%d of the cell' % (prefix, i))


def fixed_table(container, rows, widths):
    """A bordered table of ROWS rows in CONTAINER (document or cell) whose
    columns and cells have the fixed WIDTHS (twips)."""
    t = container.add_table(rows=rows, cols=len(widths))
    borders(t)
    set_grid(t, widths)
    for r in range(rows):
        for c, w in enumerate(widths):
            set_cell_width(t.cell(r, c), w, 'dxa')
    return t


def outer_and_nested(d, deep, last_row):
    """An outer row: 'Outer', and a host cell holding 'Host', a nested table
    (First/Second; DEEP numbered lines beside 'Aside'; Third/Fourth when
    LAST_ROW) and 'Closing'."""
    outer = fixed_table(d, 1, [2160, 7200])
    outer.cell(0, 0).text = 'Outer'
    host = outer.cell(0, 1)
    host.text = 'Host'
    inner = fixed_table(host, 3 if last_row else 2, [2880, 3960])
    inner.cell(0, 0).text, inner.cell(0, 1).text = 'First', 'Second'
    numbered_lines(inner.cell(1, 0), 'Deep', deep)
    inner.cell(1, 1).text = 'Aside'
    if last_row:
        inner.cell(2, 0).text, inner.cell(2, 1).text = 'Third', 'Fourth'
    host.add_paragraph('Closing')


def split_row():
    d = new_doc()
    d.add_paragraph('Split row')
    t = fixed_table(d, 3, [4320, 5040])
    t.cell(0, 0).text, t.cell(0, 1).text = 'Above', 'Ahead'
    numbered_lines(t.cell(1, 0), 'Long', 70)
    t.cell(1, 1).text = 'Beside'
    t.cell(2, 0).text, t.cell(2, 1).text = 'Below', 'Behind'
    d.save(os.path.join(HERE, 'split-row.docx'))


def split_nested():
    d = new_doc()
    d.add_paragraph('Split nested')
    outer_and_nested(d, 70, True)
    d.save(os.path.join(HERE, 'split-nested.docx'))


def spacer(d, points):
    """A paragraph of one line exactly POINTS high."""
    p = d.add_paragraph('Spacer')
    p.paragraph_format.line_spacing = Pt(points)
    p.paragraph_format.line_spacing_rule = WD_LINE_SPACING.EXACTLY


def top_row():
    d = new_doc()
    # The PDF's text area is 684 points high (half the bottom margin).
    spacer(d, 676)
    t = fixed_table(d, 1, [4320, 5040])
    t.cell(0, 0).text, t.cell(0, 1).text = 'Moved', 'Along'
    d.save(os.path.join(HERE, 'top-row.docx'))


def top_nested():
    d = new_doc()
    # Room for the outer row's first line and the nested first row, about
    # half a line short of the nested second row's first.
    spacer(d, 624)
    outer_and_nested(d, 3, False)
    d.save(os.path.join(HERE, 'top-nested.docx'))


# The spacer above the stated-height rows: its 600 points leave 84 of the
# PDF's text area for the row's first lines.
STATED_SPACER = 600


def stated_row(container, points):
    """A bordered one-row table in CONTAINER whose row is at least POINTS
    high: ten lines Tall1 ... Tall10 beside 'Aside'."""
    t = fixed_table(container, 1, [2880, 3960])
    t.rows[0].height = Pt(points)
    t.rows[0].height_rule = WD_ROW_HEIGHT_RULE.AT_LEAST
    numbered_lines(t.cell(0, 0), 'Tall', 10)
    t.cell(0, 1).text = 'Aside'
    return t


def cell_margins(table, points):
    """Top and bottom cell margins of POINTS for the whole TABLE."""
    table._tbl.tblPr.append(parse_xml(
        '<w:tblCellMar %s><w:top w:w="%d" w:type="dxa"/><w:bottom w:w="%d" w:type="dxa"/></w:tblCellMar>'
        % (nsdecls('w'), points * 20, points * 20)))


def stated_fixture(name, points, nested=False, margins=0):
    """NAME.docx: the spacer, the row of stated_row (at least POINTS high)
    in the body or, when NESTED, in a table nested in an outer row's host
    cell, then 'After'. MARGINS points above and below the text of the
    outer table's cells, half as much in the nested ones."""
    d = new_doc()
    spacer(d, STATED_SPACER)
    container = d
    if nested:
        outer = fixed_table(d, 1, [2160, 7200])
        if margins:
            cell_margins(outer, margins)
        outer.cell(0, 0).text = 'Outer'
        container = outer.cell(0, 1)
        container.text = 'Host'
    t = stated_row(container, points)
    if margins:
        cell_margins(t, margins // 2)
    d.add_paragraph('After')
    d.save(os.path.join(HERE, name + '.docx'))


def stated_split():
    stated_fixture('stated-split', 100)


def stated_left():
    stated_fixture('stated-left', 300)


def stated_nested():
    stated_fixture('stated-nested', 100, nested=True)


def margin_split():
    stated_fixture('margin-split', 20, nested=True, margins=20)


if __name__ == '__main__':
    pct_columns()
    auto_columns()
    nested_merged()
    grid_before()
    cell_shading()
    cell_borders()
    style_parts()
    nested_end()
    stated_props()
    split_row()
    split_nested()
    top_row()
    top_nested()
    stated_split()
    stated_left()
    stated_nested()
    margin_split()
