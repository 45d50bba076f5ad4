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
from docx.enum.style import WD_STYLE_TYPE
from docx.enum.text import WD_BREAK
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls, qn
from docx.shared import Inches, Pt, RGBColor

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


def shade(element_pr, fill):
    element_pr.append(parse_xml('<w:shd %s w:val="clear" w:color="auto" w:fill="%s"/>' % (W, fill)))


def auto_colour(path):
    """Automatic text on dark and light fills: table cells (black, dark
    blue with an explicit automatic colour, light grey) and a shaded
    paragraph."""
    d = new_document()
    t = d.add_table(rows=3, cols=1)
    for row, (fill, text, explicit) in enumerate(
            [("000000", "HEADER ON BLACK", False), ("1F3864", "HEADER ON NAVY", True),
             ("D9D9D9", "BODY ON GREY", False)]):
        cell = t.rows[row].cells[0]
        shade(cell._tc.get_or_add_tcPr(), fill)
        run = cell.paragraphs[0].add_run(text)
        run.font.size = Pt(20)
        run.bold = True
        if explicit:
            run._r.get_or_add_rPr().append(parse_xml('<w:color %s w:val="auto"/>' % W))
    d.add_paragraph()
    p = d.add_paragraph()
    shade(p._p.get_or_add_pPr(), "000000")
    run = p.add_run("SHADED PARAGRAPH")
    run.font.size = Pt(20)
    run.bold = True
    d.save(path)


def fields(path):
    """Page fields in the body, as simple fields."""
    d = new_document()
    p = d.add_paragraph()
    p.add_run("Page ").font.size = Pt(24)
    for instr, result, tail in ((" PAGE ", "1", " of "), (" NUMPAGES ", "1", " pages")):
        p._p.append(parse_xml('<w:fldSimple %s w:instr="%s"><w:r><w:rPr><w:sz w:val="48"/></w:rPr>'
                              '<w:t>%s</w:t></w:r></w:fldSimple>' % (W, instr, result)))
        p.add_run(tail).font.size = Pt(24)
    d.save(path)


def strike_caps(path):
    """Strike-through and capitals, set on runs and through styles, and a
    tracked deletion beside a tracked insertion."""
    d = new_document()
    strike_style = d.styles.add_style("Struck", WD_STYLE_TYPE.CHARACTER)
    strike_style.font.strike = True
    caps_style = d.styles.add_style("Capitals", WD_STYLE_TYPE.CHARACTER)
    caps_style.font.all_caps = True
    para_style = d.styles.add_style("Small Capitals", WD_STYLE_TYPE.PARAGRAPH)
    para_style.font.small_caps = True
    p = d.add_paragraph()
    p.add_run("Before ")
    p.add_run("struckword").font.strike = True
    p.add_run(" between ")
    p.add_run("stylestruck", style="Struck")
    p.add_run(" after")
    p = d.add_paragraph()
    p.add_run("Small Caps Words").font.small_caps = True
    p.add_run(" and ")
    p.add_run("all caps words").font.all_caps = True
    p.add_run(" and ")
    p.add_run("styled caps words", style="Capitals")
    d.add_paragraph("Paragraph Style Small Caps", style="Small Capitals")
    p = d.add_paragraph()
    p.add_run("Kept ")
    p._p.append(parse_xml('<w:del %s w:id="1" w:author="Tester" w:date="2024-01-01T00:00:00Z">'
                          '<w:r><w:delText>deletedword</w:delText></w:r></w:del>' % W))
    p._p.append(parse_xml('<w:ins %s w:id="2" w:author="Tester" w:date="2024-01-01T00:00:00Z">'
                          '<w:r><w:t xml:space="preserve"> insertedword</w:t></w:r></w:ins>' % W))
    p.add_run(" kept")
    d.save(path)


def symbol_bullets(path):
    """List bullets in symbol fonts as Word writes them (a private-use code
    point in Symbol, a Latin-1 one in Wingdings), and text in the Symbol
    font."""
    d = new_document()
    numbering = d.part.numbering_part.element
    levels = [("\uF0B7", "Symbol"), ("\u00A7", "Wingdings"), ("\uF0D8", "Wingdings")]
    lvls = "".join(
        '<w:lvl w:ilvl="%d"><w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="%s"/>'
        '<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="%d" w:hanging="360"/></w:pPr>'
        '<w:rPr><w:rFonts w:ascii="%s" w:hAnsi="%s" w:hint="default"/></w:rPr></w:lvl>'
        % (i, text, 720 * (i + 1), font, font) for i, (text, font) in enumerate(levels))
    abstract = parse_xml('<w:abstractNum %s w:abstractNumId="90"><w:multiLevelType w:val="hybridMultilevel"/>%s'
                         '</w:abstractNum>' % (W, lvls))
    first_num = numbering.find(qn("w:num"))
    if first_num is not None:
        first_num.addprevious(abstract)
    else:
        numbering.append(abstract)
    numbering.append(parse_xml('<w:num %s w:numId="90"><w:abstractNumId w:val="90"/></w:num>' % W))
    for level, text in enumerate(["Symbol bullet item", "Wingdings square item", "Wingdings arrow item"]):
        p = d.add_paragraph()
        p._p.get_or_add_pPr().append(parse_xml('<w:numPr %s><w:ilvl w:val="%d"/><w:numId w:val="90"/></w:numPr>'
                                               % (W, level)))
        run = p.add_run(text)
        run.font.size = Pt(16)
    p = d.add_paragraph()
    p.add_run("Greek ")
    greek = p.add_run("abg")
    greek._r.get_or_add_rPr().append(parse_xml('<w:rFonts %s w:ascii="Symbol" w:hAnsi="Symbol"/>' % W))
    p.add_run(" letters")
    d.save(path)


def notes_part(document, kind, *texts):
    """A footnotes or endnotes part (kind "footnote" or "endnote") with the
    two separator notes Word writes and notes 1, 2 ... holding the texts."""
    from docx.opc.constants import CONTENT_TYPE as CT, RELATIONSHIP_TYPE as RT
    from docx.opc.packuri import PackURI
    from docx.opc.part import Part
    separators = "".join(
        '<w:%s w:type="%s" w:id="%d"><w:p><w:r><w:%s/></w:r></w:p></w:%s>' % (kind, t, i, t, kind)
        for i, t in ((-1, "separator"), (0, "continuationSeparator")))
    notes = "".join(
        '<w:%s w:id="%d"><w:p><w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:%sRef/>'
        '</w:r><w:r><w:t xml:space="preserve"> %s</w:t></w:r></w:p></w:%s>' % (kind, i, kind, text, kind)
        for i, text in enumerate(texts, 1))
    xml = '<w:%ss %s>%s%s</w:%ss>' % (kind, W, separators, notes, kind)
    content_type = CT.WML_FOOTNOTES if kind == "footnote" else CT.WML_ENDNOTES
    rel = RT.FOOTNOTES if kind == "footnote" else RT.ENDNOTES
    part = Part(PackURI("/word/%ss.xml" % kind), content_type, xml.encode("utf-8"), document.part.package)
    document.part.relate_to(part, rel)


def notes(path):
    """A footnote and an endnote, each referred to from the body."""
    d = new_document()
    notes_part(d, "footnote", "Footnote text at the foot of the page.")
    notes_part(d, "endnote", "Endnote text after the last paragraph.")
    p = d.add_paragraph("Body text with a footnote")
    p._p.append(parse_xml('<w:r %s><w:rPr><w:vertAlign w:val="superscript"/></w:rPr>'
                          '<w:footnoteReference w:id="1"/></w:r>' % W))
    p.add_run(" and an endnote")
    p._p.append(parse_xml('<w:r %s><w:rPr><w:vertAlign w:val="superscript"/></w:rPr>'
                          '<w:endnoteReference w:id="1"/></w:r>' % W))
    d.add_paragraph("The last paragraph of the body.")
    d.save(path)


def note_reference(paragraph, kind, note_id):
    paragraph._p.append(parse_xml('<w:r %s><w:rPr><w:vertAlign w:val="superscript"/></w:rPr>'
                                  '<w:%sReference w:id="%d"/></w:r>' % (W, kind, note_id)))


def note_numbers(path):
    """Two footnotes and two endnotes numbered as the document says: the
    settings number footnotes in upper-case Roman numerals from 4 and
    endnotes in decimals; the document's own section says lower-case
    letters from 3 for the endnotes, which wins."""
    d = new_document()
    notes_part(d, "footnote", "First footnote text.", "Second footnote text.")
    notes_part(d, "endnote", "First endnote text.", "Second endnote text.")
    settings = d.settings.element
    numbering = [parse_xml('<w:footnotePr %s><w:numFmt w:val="upperRoman"/><w:numStart w:val="4"/></w:footnotePr>' % W),
                 parse_xml('<w:endnotePr %s><w:numFmt w:val="decimal"/></w:endnotePr>' % W)]
    compat = settings.find(qn("w:compat"))
    for element in numbering:
        if compat is not None:
            compat.addprevious(element)
        else:
            settings.append(element)
    for n in (1, 2):
        p = d.add_paragraph("Sentence %d with a footnote" % n)
        note_reference(p, "footnote", n)
        p.add_run(" and an endnote")
        note_reference(p, "endnote", n)
    sect = d.sections[0]._sectPr
    sect.insert(0, parse_xml('<w:endnotePr %s><w:numFmt w:val="lowerLetter"/><w:numStart w:val="3"/></w:endnotePr>' % W))
    d.save(path)


VML = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
       'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
       'xmlns:w10="urn:schemas-microsoft-com:office:word"')


def vml_run(shape):
    return parse_xml('<w:r %s><w:pict>%s</w:pict></w:r>' % (VML, shape))


def text_box(text, colour, font=None):
    fonts = '<w:rFonts w:ascii="%s" w:hAnsi="%s"/>' % (font, font) if font else ""
    return ('<v:textbox><w:txbxContent><w:p><w:r><w:rPr>%s<w:color w:val="%s"/><w:sz w:val="28"/></w:rPr>'
            '<w:t>%s</w:t></w:r></w:p></w:txbxContent></v:textbox>' % (fonts, colour, text))


def cover(path):
    """A cover page as Word's gallery builds one: floating shapes placed on
    the page, stacked by their z-index (a white panel lowest, a navy box
    with text over it) and a square-wrapped text box without line or fill
    placed at a percentage of the page, its title in the headings font of
    Word's themes (Calibri Light)."""
    d = new_document()
    p = d.add_paragraph()
    place = "position:absolute;mso-position-horizontal-relative:page;mso-position-vertical-relative:page;"
    # The navy box comes first in the file but lies above the panel.
    p._p.append(vml_run(
        '<v:rect id="navy" style="%smargin-left:220pt;margin-top:60pt;width:160pt;height:100pt;z-index:3" '
        'fillcolor="#1F3864" stroked="f">%s<w10:wrap anchorx="page" anchory="page"/></v:rect>'
        % (place, text_box("ABSTRACT", "FFFFFF"))))
    p._p.append(vml_run(
        '<v:rect id="panel" style="%smargin-left:200pt;margin-top:40pt;width:200pt;height:400pt;z-index:1" '
        'fillcolor="white" strokecolor="#747070" strokeweight="1.25pt">'
        '<w10:wrap anchorx="page" anchory="page"/></v:rect>' % place))
    p._p.append(vml_run(
        '<v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" path="m,l,21600r21600,l21600,xe">'
        '<v:stroke joinstyle="miter"/><v:path gradientshapeok="t" o:connecttype="rect"/></v:shapetype>'
        '<v:shape id="title" type="#_x0000_t202" style="%smargin-left:0;margin-top:0;width:150pt;height:40pt;'
        'z-index:4;mso-left-percent:400;mso-top-percent:300;mso-wrap-style:square" filled="f" stroked="f">'
        '%s<w10:wrap type="square" anchorx="page" anchory="page"/></v:shape>'
        % (place, text_box("TITLE", "000000", "Calibri Light"))))
    d.save(path)


# List labels. list-labels.docx: each paragraph's text is the label Word
# shows for it, so a reader of the page sees every label twice
# ("1.b.III 1.b.III"): a level text naming bullet levels between numbered
# ones (the bullets give nothing); a level restarting only after items of
# the top level (w:lvlRestart 1), not after those of the level above it;
# legal numbering (w:isLgl: every level's number in decimals); levels
# without w:start in decimalZero and in ordinal (counting from 0).
# list-placement.docx: labels of a level with a positive first-line indent
# and no hanging one (the label at the first line's start, the text at the
# next tab stop after it, a stop of the level's before the default one),
# a label wider than its hanging indent, right-aligned labels.


def level(ilvl, fmt, text, start=1, left=0, hanging=None, first_line=None, tab=None, extra="", jc="left"):
    """One w:lvl; start None leaves w:start out, tab puts a left tab stop at
    that position (twips) into the level's paragraph properties."""
    tabs = '<w:tabs><w:tab w:val="left" w:pos="%d"/></w:tabs>' % tab if tab is not None else ""
    ind = '<w:pPr>%s<w:ind w:left="%d"%s%s/></w:pPr>' % (
        tabs, left, ' w:hanging="%d"' % hanging if hanging is not None else "",
        ' w:firstLine="%d"' % first_line if first_line is not None else "")
    start_el = '<w:start w:val="%d"/>' % start if start is not None else ""
    return ('<w:lvl w:ilvl="%d">%s<w:numFmt w:val="%s"/>%s<w:lvlText w:val="%s"/><w:lvlJc w:val="%s"/>%s</w:lvl>'
            % (ilvl, start_el, fmt, extra, text, jc, ind))


def add_lists(d, lists):
    """lists: {numId: [level xml, ...]}; each list its own abstract list of
    the same id, placed before the part's w:num elements."""
    numbering = d.part.numbering_part.element
    first_num = numbering.find(qn("w:num"))
    for num_id, levels in lists.items():
        abstract = parse_xml('<w:abstractNum %s w:abstractNumId="%d"><w:multiLevelType w:val="multilevel"/>%s'
                             '</w:abstractNum>' % (W, num_id, "".join(levels)))
        if first_num is not None:
            first_num.addprevious(abstract)
        else:
            numbering.append(abstract)
    for num_id in lists:
        numbering.append(parse_xml('<w:num %s w:numId="%d"><w:abstractNumId w:val="%d"/></w:num>'
                                   % (W, num_id, num_id)))


def item(d, num_id, ilvl, text):
    p = d.add_paragraph(text)
    p._p.get_or_add_pPr().append(parse_xml('<w:numPr %s><w:ilvl w:val="%d"/><w:numId w:val="%d"/></w:numPr>'
                                           % (W, ilvl, num_id)))


def list_labels(path):
    d = new_document()
    add_lists(d, {
        # A bullet level between numbered ones.
        81: [level(0, "decimal", "%1", left=720, hanging=720),
             level(1, "bullet", "o", left=1440, hanging=360),
             level(2, "decimal", "%1.%2.%3", left=2160, hanging=1440)],
        # Level 2 restarts after level 0 only.
        82: [level(0, "decimal", "%1", left=720, hanging=720),
             level(1, "lowerLetter", "%1.%2", left=1440, hanging=1440),
             level(2, "upperRoman", "%1.%2.%3", left=2160, hanging=2160, extra='<w:lvlRestart w:val="1"/>')],
        # Legal numbering on level 2.
        83: [level(0, "upperRoman", "%1", left=720, hanging=720),
             level(1, "lowerLetter", "%1.%2", left=1440, hanging=1440),
             level(2, "lowerRoman", "%1.%2.%3", left=2160, hanging=2160, extra="<w:isLgl/>")],
        # No start given: Word counts from 0.
        84: [level(0, "decimalZero", "%1", start=None, left=720, hanging=720)],
        85: [level(0, "ordinal", "%1", start=None, left=720, hanging=720)],
    })
    d.add_paragraph("Bullets between:")
    for ilvl, text in ((0, "1"), (1, "o bullet"), (2, "1..1"), (2, "1..2")):
        item(d, 81, ilvl, text)
    d.add_paragraph("Restart after the top level:")
    for ilvl, text in ((0, "1"), (1, "1.a"), (2, "1.a.I"), (2, "1.a.II"), (1, "1.b"), (2, "1.b.III"), (0, "2"),
                       (2, "2.a.I")):
        item(d, 82, ilvl, text)
    d.add_paragraph("Legal numbering:")
    for ilvl, text in ((0, "I"), (1, "I.a"), (1, "I.b"), (2, "1.2.1"), (2, "1.2.2")):
        item(d, 83, ilvl, text)
    d.add_paragraph("Counting from zero:")
    for text in ("00", "01"):
        item(d, 84, 0, text)
    for text in ("0th", "1st"):
        item(d, 85, 0, text)
    d.save(path)


def list_placement(path):
    d = new_document()
    add_lists(d, {
        # A positive first-line indent, no hanging one: the label at 74.7
        # points, the text at the default stop after it (108).
        91: [level(0, "upperLetter", "(%1)", left=360, first_line=1134)],
        # The same with a tab stop of the level's before that default stop.
        92: [level(0, "upperLetter", "(%1)", left=360, first_line=1134, tab=1900)],
        # A hanging indent narrower than the label: the text at the default
        # stop after the label (72).
        93: [level(0, "decimal", "Article %1:", left=720, hanging=360)],
        # Right-aligned labels ending at the first line's start (63), wider
        # than the hanging indent: the text at the left indent (72).
        94: [level(0, "lowerRoman", "%1.", start=7, left=1440, hanging=180, jc="right")],
    })
    for num_id, word in ((91, "Firstline"), (92, "Tabbed"), (93, "Narrow"), (94, "Rightlabel")):
        for text in ("alpha", "beta"):
            item(d, num_id, 0, "%s %s" % (word, text))
    d.save(path)


def arial_run(paragraph, text, bold=False):
    """A run in Arial for every kind of script (ascii, hAnsi, complex
    script, East Asian)."""
    run = paragraph.add_run(text)
    if bold:
        run.bold = True
    run.font.size = Pt(18)
    run._r.get_or_add_rPr().insert(0, parse_xml(
        '<w:rFonts %s w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial" w:eastAsia="Arial"/>' % W))
    return run


# Words of scripts that show glyphs by number (outside code page 1252).
# Each stands alone on its line, so the line's ink is the glyphs' alone.
SCRIPT_WORDS = [
    "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1",   # Greek
    "\u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439",  # Cyrillic
    "\u4e2d\u6587\u5b57\u4f53",                             # Chinese
]

# Scripts that Arial (Liberation Sans) and DejaVu Sans lack: a Latin tag
# and a word, one script a line.
MISSING_SCRIPT_WORDS = [
    ("Devanagari", "\u092d\u093e\u0930\u0924"),
    ("Bengali", "\u09ac\u09be\u0982\u09b2\u09be"),
    ("Tamil", "\u0ba4\u0bae\u0bbf\u0bb4\u0bcd"),
    ("Thai", "\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22"),
    ("Telugu", "\u0c24\u0c46\u0c32\u0c41\u0c17\u0c41"),
    ("Kannada", "\u0c95\u0ca8\u0ccd\u0ca8\u0ca1"),
]
# Code points no font maps (unassigned in the Greek block).
UNMAPPED = "\u0378\u0379"


def scripts(path):
    """Greek, Cyrillic and Chinese words in Arial, each a paragraph."""
    d = new_document()
    for word in SCRIPT_WORDS:
        arial_run(d.add_paragraph(), word)
    d.save(path)


def missing_scripts(path):
    """Scripts Arial lacks, each a paragraph in Arial: the tag, then the
    word; a bold Tamil line (only the regular face of the fallback family
    has Tamil); a line with code points no font maps."""
    d = new_document()
    for tag, word in MISSING_SCRIPT_WORDS:
        p = d.add_paragraph()
        arial_run(p, tag + " ")
        arial_run(p, word)
    p = d.add_paragraph()
    arial_run(p, "Boldtamil ", bold=True)
    arial_run(p, MISSING_SCRIPT_WORDS[2][1], bold=True)
    p = d.add_paragraph()
    arial_run(p, "Unmapped " + UNMAPPED + " end")
    d.save(path)


def bookmark_run(paragraph, bookmark_id, name, text):
    paragraph._p.append(parse_xml('<w:bookmarkStart %s w:id="%d" w:name="%s"/>' % (W, bookmark_id, name)))
    paragraph.add_run(text)
    paragraph._p.append(parse_xml('<w:bookmarkEnd %s w:id="%d"/>' % (W, bookmark_id)))


def anchor_link(paragraph, anchor, text):
    paragraph._p.append(parse_xml('<w:hyperlink %s w:anchor="%s"><w:r><w:t>%s</w:t></w:r></w:hyperlink>'
                                  % (W, anchor, text)))


def bookmark_links(path):
    """Contents entries on page 1 linking to headings on pages 2 and 3 (one
    spelt in another case, as Word finds bookmarks), a link to a bookmark
    the document lacks, a link from page 3 back to page 1, and a hidden run
    and an optional hyphen beside them."""
    d = new_document()
    p = d.add_paragraph()
    bookmark_run(p, 1, "Contents", "Contents")
    anchor_link(d.add_paragraph(), "Alpha", "Goes to alpha")
    anchor_link(d.add_paragraph(), "bravo", "Goes to bravo")
    anchor_link(d.add_paragraph(), "Missing", "Goes nowhere")
    p = d.add_paragraph("Shown ")
    p.add_run("SECRETWORD ").font.hidden = True
    p.add_run("text with an opt\u00adional hyphen")
    d.add_paragraph().add_run().add_break(WD_BREAK.PAGE)
    bookmark_run(d.add_paragraph(), 2, "Alpha", "Alphaheading")
    d.add_paragraph().add_run().add_break(WD_BREAK.PAGE)
    bookmark_run(d.add_paragraph(), 3, "Bravo", "Bravoheading")
    anchor_link(d.add_paragraph(), "Contents", "Back to contents")
    d.save(path)


def gif_picture(path):
    """A GIF picture, as python-docx writes one (an inline picture whose
    part is image/gif), two inches wide between two lines of text."""
    d = new_document()
    d.add_paragraph("Above the picture")
    images = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "images")
    d.add_picture(os.path.join(images, "sample.gif"), width=Inches(2))
    d.add_paragraph("Below the picture")
    d.save(path)


FIXTURES = {
    "gif-picture.docx": gif_picture,
    "bookmark-links.docx": bookmark_links,
    "scripts.docx": scripts,
    "missing-scripts.docx": missing_scripts,
    "list-labels.docx": list_labels,
    "list-placement.docx": list_placement,
    "cover.docx": cover,
    "notes.docx": notes,
    "note-numbers.docx": note_numbers,
    "symbol-bullets.docx": symbol_bullets,
    "strike-caps.docx": strike_caps,
    "fields.docx": fields,
    "auto-colour.docx": auto_colour,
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
