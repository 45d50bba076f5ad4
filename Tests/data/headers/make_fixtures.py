#!/usr/bin/python3
"""Regenerates the header fixture with python-docx (Debian's
python3-docx).

Lines are set with exact line spacing wherever the test measures them, so
that font metrics do not decide where a word lands; a distinct word marks
every place the tests look for in the PDF text (pdftotext -bbox):

  nested-header.docx  a header that is only a table: its first cell holds
                      a nested table followed by the empty paragraph that
                      closes the cell, its second cell a paragraph of a
                      style without w:styleId (named by its w:name, 1 pt
                      text). The body repeats each case below BODYTOP: a
                      nested table closed by an empty paragraph (INNER,
                      AFTERTABLE), ten paragraphs of the style without an
                      id (AFTERSPACERS) and a row of a stated height that
                      holds its cell margins (ROWTEXT, AFTERROW).

Run it from any folder: the files are written beside this script.
"""
import os

import docx
from docx.enum.table import WD_ROW_HEIGHT_RULE
from docx.enum.text import WD_LINE_SPACING
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls, qn
from docx.shared import Pt

HERE = os.path.dirname(os.path.abspath(__file__))
WNS = nsdecls('w')


def new_document():
    d = docx.Document()
    d.element.body.clear_content()  # the template's empty paragraph
    normal = d.styles['Normal']
    normal.font.name = 'Liberation Serif'
    normal.font.size = Pt(12)
    fmt = normal.paragraph_format
    fmt.space_before = Pt(0)
    fmt.space_after = Pt(0)
    fmt.line_spacing_rule = WD_LINE_SPACING.EXACTLY
    fmt.line_spacing = Pt(14)
    return d


def add_style_without_id(d, name):
    """A paragraph style known only by its name: 1 pt text, single lines."""
    d.styles.element.append(parse_xml(
        '<w:style %s><w:name w:val="%s"/><w:basedOn w:val="Normal"/>'
        '<w:pPr><w:spacing w:line="240" w:lineRule="auto"/></w:pPr>'
        '<w:rPr><w:sz w:val="2"/></w:rPr></w:style>' % (WNS, name)))


def use_style(paragraph, name):
    paragraph._p.get_or_add_pPr().insert(0, parse_xml('<w:pStyle %s w:val="%s"/>' % (WNS, name)))


def no_cell_margins(table):
    table._tbl.tblPr.append(parse_xml(
        '<w:tblCellMar %s><w:top w:w="0" w:type="dxa"/><w:left w:w="0" w:type="dxa"/>'
        '<w:bottom w:w="0" w:type="dxa"/><w:right w:w="0" w:type="dxa"/></w:tblCellMar>' % WNS))


def nested_in_first_cell(cell, word, size=None):
    """A nested table opening the cell, closed by the cell's empty paragraph."""
    inner = cell.add_table(rows=1, cols=1)  # python-docx adds the closing paragraph
    first = cell.paragraphs[0]._p
    first.getparent().remove(first)
    no_cell_margins(inner)
    run = inner.rows[0].cells[0].paragraphs[0].add_run(word)
    if size:
        run.font.size = Pt(size)
        run.bold = True
        fmt = inner.rows[0].cells[0].paragraphs[0].paragraph_format
        fmt.line_spacing = Pt(size + 6)
    return inner


def nested_header(path):
    d = new_document()
    add_style_without_id(d, 'TinyNoId')
    s = d.sections[0]
    s.top_margin = Pt(10)
    s.header_distance = Pt(0)
    s.bottom_margin = Pt(36)
    s.footer_distance = Pt(18)

    header = s.header
    header.is_linked_to_previous = False
    for p in list(header._element):
        if p.tag == qn('w:p'):
            header._element.remove(p)
    t = header.add_table(rows=1, cols=2, width=s.page_width - s.left_margin - s.right_margin)
    no_cell_margins(t)
    nested_in_first_cell(t.rows[0].cells[0], 'HEADLINE', size=18)
    use_style(t.rows[0].cells[1].paragraphs[0], 'TinyNoId')

    d.add_paragraph('BODYTOP')
    outer = d.add_table(rows=1, cols=1)
    no_cell_margins(outer)
    nested_in_first_cell(outer.rows[0].cells[0], 'INNER')
    d.add_paragraph('AFTERTABLE')
    for _ in range(10):
        use_style(d.add_paragraph(), 'TinyNoId')
    d.add_paragraph('AFTERSPACERS')
    tall = d.add_table(rows=1, cols=1)
    row = tall.rows[0]
    row.height = Pt(30)
    row.height_rule = WD_ROW_HEIGHT_RULE.AT_LEAST
    row.cells[0]._tc.get_or_add_tcPr().append(parse_xml(
        '<w:tcMar %s><w:top w:w="100" w:type="dxa"/><w:bottom w:w="100" w:type="dxa"/></w:tcMar>' % WNS))
    row.cells[0].paragraphs[0].add_run('ROWTEXT')
    d.add_paragraph('AFTERROW')
    d.save(path)


def main():
    nested_header(os.path.join(HERE, 'nested-header.docx'))


if __name__ == '__main__':
    main()
