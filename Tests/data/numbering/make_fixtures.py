#!/usr/bin/python3
"""Writes the DOCX fixtures of the list-number format tests with
python-docx (Debian's python3-docx).

  chinese-counting.docx  lists numbered in East Asian formats, every item
                         text a distinct ASCII word:
                         - chineseCounting "%1、" (Alpha Beta Gamma Delta),
                           its second level decimal "%1.%2" under Gamma
                           (Gammasubone Gammasubtwo);
                         - chineseCounting "第%1章" from 19 (Chapnineteen
                           Chaptwenty Chaptwentyone);
                         - ideographTraditional "%1)" (Stemone Stemtwo), its
                           second level chineseLegalSimplified "%1(%2)"
                           (Legalone Legaltwo).

python-docx has no call for list definitions: they are written as
WordprocessingML elements into the numbering part of the document python-docx
builds. Run it from any folder: the files are written beside this script.
"""
import os

import docx
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls
from docx.shared import Pt

HERE = os.path.dirname(os.path.abspath(__file__))
W = nsdecls("w")


def level(ilvl, fmt, text, start=1):
    indent = 720 * (ilvl + 1)
    return ('<w:lvl w:ilvl="%d"><w:start w:val="%d"/><w:numFmt w:val="%s"/><w:lvlText w:val="%s"/>'
            '<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="%d" w:hanging="720"/></w:pPr></w:lvl>'
            % (ilvl, start, fmt, text, indent))


def add_list(numbering, num_id, levels):
    numbering.append(parse_xml('<w:abstractNum %s w:abstractNumId="%d"><w:multiLevelType w:val="multilevel"/>%s'
                               '</w:abstractNum>' % (W, num_id, "".join(levels))))


def item(d, text, num_id, ilvl=0):
    p = d.add_paragraph(text)
    p._p.get_or_add_pPr().append(parse_xml(
        '<w:numPr %s><w:ilvl w:val="%d"/><w:numId w:val="%d"/></w:numPr>' % (W, ilvl, num_id)))


def chinese_counting():
    d = docx.Document()
    d.element.body.clear_content()
    normal = d.styles["Normal"]
    normal.font.name = "Liberation Serif"
    normal.font.size = Pt(12)
    # Ideographs from a font that has them, in LibreOffice and here alike.
    normal.element.get_or_add_rPr().get_or_add_rFonts().set(
        "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}eastAsia", "WenQuanYi Zen Hei")
    numbering = d.part.numbering_part.element
    for child in list(numbering):
        numbering.remove(child)
    add_list(numbering, 1, [level(0, "chineseCounting", "%1、"), level(1, "decimal", "%1.%2")])
    add_list(numbering, 2, [level(0, "chineseCounting", "第%1章", start=19)])
    add_list(numbering, 3, [level(0, "ideographTraditional", "%1)"), level(1, "chineseLegalSimplified", "%1(%2)")])
    for n in (1, 2, 3):
        numbering.append(parse_xml('<w:num %s w:numId="%d"><w:abstractNumId w:val="%d"/></w:num>' % (W, n, n)))
    for text in ("Alpha", "Beta", "Gamma"):
        item(d, text, 1)
    for text in ("Gammasubone", "Gammasubtwo"):
        item(d, text, 1, 1)
    item(d, "Delta", 1)
    for text in ("Chapnineteen", "Chaptwenty", "Chaptwentyone"):
        item(d, text, 2)
    item(d, "Stemone", 3)
    for text in ("Legalone", "Legaltwo"):
        item(d, text, 3, 1)
    item(d, "Stemtwo", 3)
    d.save(os.path.join(HERE, "chinese-counting.docx"))


if __name__ == "__main__":
    chinese_counting()
