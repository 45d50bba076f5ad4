"""Report templates made with python-docx, and report output read back.

  report_docx.py make TEMPLATE.json OUT.docx   writes a template
  report_docx.py text IN.docx                  prints the body's paragraphs,
                                               table cells included, one a line

TEMPLATE: {"paras": [PARA, ...], "bands": [BAND, ...]}
  PARA: a list of pieces; a string is plain text, {"field": NAME} a merge
        field (with "switches": " \\* mask:0.00" appended to its code), or
        {"code": TEXT} a merge field whose whole code is TEXT.
  BAND: {"lines": [...], "start": i, "end": j} a comment holding the lines,
        anchored from the start of paragraph i to the end of paragraph j;
        without "end" the comment's range is never closed, without "start"
        it ends at the end of paragraph j but never starts; {"lines": [...],
        "point": i} a comment whose start and end stand together at the end
        of paragraph i.
Several templates at once: "make-many LIST.json" with [[TEMPLATE, OUT], ...].
"""
import copy
import json
import sys

import docx
from docx.opc.constants import RELATIONSHIP_TYPE as RT
from docx.opc.packuri import PackURI
from docx.opc.part import Part
from docx.oxml import parse_xml
from docx.oxml.ns import qn

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
COMMENTS_CT = "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def run_xml(inner):
    return '<w:r xmlns:w="%s">%s</w:r>' % (W, inner)


def add_field(paragraph, code, shown):
    p = paragraph._p
    p.append(parse_xml(run_xml('<w:fldChar w:fldCharType="begin"/>')))
    p.append(parse_xml(run_xml('<w:instrText xml:space="preserve">%s</w:instrText>' % esc(code))))
    p.append(parse_xml(run_xml('<w:fldChar w:fldCharType="separate"/>')))
    p.append(parse_xml(run_xml('<w:t xml:space="preserve">%s</w:t>' % esc(shown))))
    p.append(parse_xml(run_xml('<w:fldChar w:fldCharType="end"/>')))


def field_code(piece):
    if "code" in piece:
        return piece["code"]
    name = piece["field"]
    quoted = '"%s"' % name if (" " in name or "=" in name) else name
    return " MERGEFIELD %s%s " % (quoted, piece.get("switches", ""))


def make(template, out):
    document = docx.Document()
    paragraphs = []
    for para in template["paras"]:
        paragraph = document.add_paragraph()
        for piece in para:
            if isinstance(piece, str):
                paragraph.add_run(piece)
            else:
                add_field(paragraph, field_code(piece), "\u00ab%s\u00bb" % piece.get("field", "x"))
        paragraphs.append(paragraph)
    bands = template.get("bands", [])
    if bands:
        comments = ['<w:comments xmlns:w="%s">' % W]
        for cid, band in enumerate(bands):
            comments.append('<w:comment w:id="%d" w:author="test" w:initials="t">' % cid)
            for line in band["lines"]:
                comments.append('<w:p><w:r><w:t xml:space="preserve">%s</w:t></w:r></w:p>' % esc(line))
            comments.append("</w:comment>")
            if "point" in band:
                at = paragraphs[band["point"]]._p
                at.append(parse_xml('<w:commentRangeStart xmlns:w="%s" w:id="%d"/>' % (W, cid)))
                at.append(parse_xml('<w:commentRangeEnd xmlns:w="%s" w:id="%d"/>' % (W, cid)))
                at.append(parse_xml(run_xml('<w:commentReference w:id="%d"/>' % cid)))
                continue
            if "start" in band:
                start = paragraphs[band["start"]]._p
                mark = parse_xml('<w:commentRangeStart xmlns:w="%s" w:id="%d"/>' % (W, cid))
                ppr = start.find(qn("w:pPr"))
                if ppr is not None:
                    ppr.addnext(mark)
                else:
                    start.insert(0, mark)
            last = paragraphs[band["end"] if "end" in band else band["start"]]._p
            if "end" in band:
                last.append(parse_xml('<w:commentRangeEnd xmlns:w="%s" w:id="%d"/>' % (W, cid)))
            last.append(parse_xml(run_xml('<w:commentReference w:id="%d"/>' % cid)))
        comments.append("</w:comments>")
        part = Part(PackURI("/word/comments.xml"), COMMENTS_CT, "".join(comments).encode("utf-8"),
                    document.part.package)
        document.part.relate_to(part, RT.COMMENTS)
    document.save(out)


def cell_texts(cell, lines):
    for block in cell._tc.iterchildren():
        walk(block, cell, lines)


def walk(element, parent, lines):
    if element.tag == qn("w:p"):
        lines.append(docx.text.paragraph.Paragraph(element, parent).text)
    elif element.tag == qn("w:tbl"):
        table = docx.table.Table(element, parent)
        for row in table.rows:
            for cell in row.cells:
                cell_texts(cell, lines)


def text(path):
    document = docx.Document(path)
    lines = []
    for block in document.element.body.iterchildren():
        walk(block, document, lines)
    return "\n".join(lines) + "\n"


def main():
    if sys.argv[1] == "make":
        with open(sys.argv[2], encoding="utf-8") as f:
            make(json.load(f), sys.argv[3])
    elif sys.argv[1] == "make-many":
        with open(sys.argv[2], encoding="utf-8") as f:
            for template, out in json.load(f):
                make(copy.deepcopy(template), out)
    elif sys.argv[1] == "text":
        sys.stdout.write(text(sys.argv[2]))
    elif sys.argv[1] == "text-many":
        # One file's text after another, each ended by a line "\f".
        for path in sys.argv[2:]:
            sys.stdout.write(text(path) + "\f\n")


if __name__ == "__main__":
    main()
