#!/usr/bin/python3
"""Regenerates the fixtures of table styles that format their cells' text,
with python-docx (Debian's python3-docx).

Every cell holds a word of its own; a paragraph on the second page holds
the same words in the document's plain formatting, so that a test can tell
a word the table style makes bold (or sets in another font) by its width
against the plain one (pdftotext -bbox of each page), and its colour from
the PNG page.

  builtin-style-text.docx  three tables in built-in styles of python-docx's
                           template, each with a header row and a first
                           column turned on (w:tblLook 04A0): "Light List
                           Accent 1" (bold white header on blue, bold first
                           column), "Medium Shading 1 Accent 1" (the same,
                           banded rows) and "Light Grid Accent 1" (header
                           and first column bold in the headings' font)
  custom-style-text.docx   a table style of its own: green text for the
                           whole table, a first row that is bold, dark red
                           and centred, a last row in italics; in the
                           header, one paragraph's style sets blue and left
                           alignment, one run states bold off, one run's
                           character style sets purple

Run it from any folder: the files are written beside this script.
"""
import os
import sys

from docx.enum.style import WD_STYLE_TYPE
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls, qn
from docx.shared import RGBColor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_fixtures import W, borders, new_doc, set_cell_width, set_grid  # noqa: E402


def styled_table(d, style_id, words, width, look):
    """A table in the style of id style_id with one row per list of words."""
    rows, cols = len(words), len(words[0])
    t = d.add_table(rows=rows, cols=cols)
    pr = t._tbl.tblPr
    for old in pr.findall(qn('w:tblStyle')) + pr.findall(qn('w:tblLook')):
        pr.remove(old)
    pr.insert(0, W('tblStyle', val=style_id))
    pr.append(W('tblLook', **look))
    set_grid(t, [width] * cols)
    for r, line in enumerate(words):
        for c, word in enumerate(line):
            set_cell_width(t.cell(r, c), width, 'dxa')
            t.cell(r, c).text = word
    return t


def reference(d, tables):
    """The words of all tables in one plain paragraph on a page of its own."""
    d.add_page_break()
    d.add_paragraph(' '.join(w for t in tables for line in t for w in line))


HEADER_LOOK = dict(val='04A0', firstRow='1', lastRow='0', firstColumn='1', lastColumn='0', noHBand='0',
                   noVBand='1')


def builtin_style_text():
    d = new_doc()
    styles = {
        'LightList-Accent1': [['Listhead', 'Listtop', 'Listcap'], ['Listside', 'Listplain', 'Listbody'],
                              ['Listedge', 'Listcell', 'Listlast']],
        'MediumShading1-Accent1': [['Shadehead', 'Shadetop', 'Shadecap'], ['Shadeside', 'Shadeplain', 'Shadebody'],
                                   ['Shadeedge', 'Shadecell', 'Shadelast']],
        'LightGrid-Accent1': [['Gridhead', 'Gridtop', 'Gridcap'], ['Gridside', 'Gridplain', 'Gridbody']],
    }
    for style_id, words in styles.items():
        d.add_paragraph('')
        styled_table(d, style_id, words, 2880, HEADER_LOOK)
    reference(d, styles.values())
    d.save(os.path.join(HERE, 'builtin-style-text.docx'))


def custom_style_text():
    d = new_doc()
    d.styles.element.append(parse_xml(
        '<w:style %s w:type="table" w:customStyle="1" w:styleId="HeaderText">'
        '<w:name w:val="Header Text"/><w:basedOn w:val="TableNormal"/>'
        '<w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr>'
        '<w:rPr><w:color w:val="008000"/></w:rPr>'
        '<w:tblStylePr w:type="firstRow"><w:pPr><w:jc w:val="center"/></w:pPr>'
        '<w:rPr><w:b/><w:color w:val="C00000"/></w:rPr></w:tblStylePr>'
        '<w:tblStylePr w:type="lastRow"><w:rPr><w:i/></w:rPr></w:tblStylePr>'
        '</w:style>' % nsdecls('w')))
    left_blue = d.styles.add_style('LeftBlue', WD_STYLE_TYPE.PARAGRAPH)
    left_blue.paragraph_format.alignment = WD_ALIGN_PARAGRAPH.LEFT
    left_blue.font.color.rgb = RGBColor(0x00, 0x00, 0xFF)
    purple = d.styles.add_style('PurpleChar', WD_STYLE_TYPE.CHARACTER)
    purple.font.color.rgb = RGBColor(0x80, 0x00, 0x80)
    words = [['Centred', 'Leftward', 'Plainer', 'Violet'],
             ['Greenish', 'Middling', 'Ordinary', 'Common'],
             ['Slanted', 'Sloping', 'Leaning', 'Tilted']]
    d.add_paragraph('')
    t = styled_table(d, 'HeaderText', words, 2160,
                     dict(val='0060', firstRow='1', lastRow='1', firstColumn='0', lastColumn='0', noHBand='0',
                          noVBand='1'))
    borders(t)
    t.cell(0, 1).paragraphs[0].style = left_blue
    t.cell(0, 2).paragraphs[0].runs[0].bold = False
    t.cell(0, 3).paragraphs[0].runs[0].style = purple
    reference(d, [words])
    d.save(os.path.join(HERE, 'custom-style-text.docx'))


if __name__ == '__main__':
    builtin_style_text()
    custom_style_text()
