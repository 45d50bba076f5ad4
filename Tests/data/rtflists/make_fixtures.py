#!/usr/bin/python3
"""Makes the fixtures of this folder (python-docx, then LibreOffice).

    make_fixtures.py    (needs python3-docx and soffice; writes into this folder)

headings.docx / headings-libreoffice.rtf: headings of two levels (Word's
heading styles) in a list whose levels show no number (as LibreOffice's
outline list), a table of contents field with page references, a bulleted and a
numbered list, and a table with a table nested in its first cell; the RTF
is LibreOffice's `--convert-to rtf` of the DOCX.
rtl-toc.docx: a right-to-left document whose table of contents lines are
hyperlinks holding the heading, a tab and a page reference field.
super-notes.rtf / super-notes.docx: paragraphs whose superscript text stands
right before a footnote anchor, and superscript text right before fields;
written here as RTF (each superscript run in its own group, as Word writes
it) and converted to DOCX by LibreOffice.
"""
import copy
import os
import shutil
import subprocess
import tempfile

import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn

HERE = os.path.dirname(os.path.abspath(__file__))


def field_runs(paragraph, instr, result):
    def fld(kind):
        r = OxmlElement("w:r")
        c = OxmlElement("w:fldChar")
        c.set(qn("w:fldCharType"), kind)
        r.append(c)
        paragraph._p.append(r)
    fld("begin")
    r = OxmlElement("w:r")
    t = OxmlElement("w:instrText")
    t.set(qn("xml:space"), "preserve")
    t.text = " %s " % instr
    r.append(t)
    paragraph._p.append(r)
    fld("separate")
    paragraph.add_run(result)
    fld("end")


def bookmark(paragraph, name, ident):
    start = OxmlElement("w:bookmarkStart")
    start.set(qn("w:id"), str(ident))
    start.set(qn("w:name"), name)
    end = OxmlElement("w:bookmarkEnd")
    end.set(qn("w:id"), str(ident))
    paragraph._p.insert(1, start)
    paragraph._p.append(end)


def outline_list(d):
    """A list definition whose levels show no number (numFmt none), as the
    outline list of LibreOffice's headings; answers its w:numId."""
    numbering = d.part.numbering_part.element
    abstract = OxmlElement("w:abstractNum")
    abstract.set(qn("w:abstractNumId"), "90")
    for level in range(9):
        lvl = OxmlElement("w:lvl")
        lvl.set(qn("w:ilvl"), str(level))
        fmt = OxmlElement("w:numFmt")
        fmt.set(qn("w:val"), "none")
        text = OxmlElement("w:lvlText")
        text.set(qn("w:val"), "")
        lvl.append(fmt)
        lvl.append(text)
        abstract.append(lvl)
    numbering.insert(0, abstract)
    num = OxmlElement("w:num")
    num.set(qn("w:numId"), "90")
    ref = OxmlElement("w:abstractNumId")
    ref.set(qn("w:val"), "90")
    num.append(ref)
    numbering.append(num)
    return 90


def in_list(paragraph, num_id, level):
    ppr = paragraph._p.get_or_add_pPr()
    numpr = OxmlElement("w:numPr")
    ilvl = OxmlElement("w:ilvl")
    ilvl.set(qn("w:val"), str(level))
    nid = OxmlElement("w:numId")
    nid.set(qn("w:val"), str(num_id))
    numpr.append(ilvl)
    numpr.append(nid)
    ppr.append(numpr)


def make_headings(path):
    d = docx.Document()
    outline = outline_list(d)
    heads = [("Introduction", 1), ("Background", 2), ("Method", 1), ("Results", 2)]
    toc = d.add_paragraph()
    field_runs(toc, 'TOC \\o "1-3" \\h \\z \\u', "")
    for i, (text, level) in enumerate(heads):
        p = d.add_paragraph(text + "\t")
        field_runs(p, "PAGEREF _Toc%d \\h" % (i + 1), str(i + 1))
    for i, (text, level) in enumerate(heads):
        h = d.add_heading(text, level)
        in_list(h, outline, level - 1)
        bookmark(h, "_Toc%d" % (i + 1), i + 1)
        d.add_paragraph("Body text of %s." % text.lower())
    for w in ("alpha", "beta"):
        d.add_paragraph("Bullet " + w, style="List Bullet")
    for w in ("one", "two"):
        d.add_paragraph("Number " + w, style="List Number")
    t = d.add_table(rows=2, cols=3)
    t.style = "Table Grid"
    for r in range(2):
        for c in range(3):
            t.cell(r, c).text = "R%dC%d" % (r + 1, c + 1)
    inner = t.cell(0, 0).add_table(rows=2, cols=2)
    inner.style = "Table Grid"
    for r in range(2):
        for c in range(2):
            inner.cell(r, c).text = "in%d%d" % (r + 1, c + 1)
    d.add_paragraph("After the table.")
    d.save(path)


SUPER_NOTES = (r"{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\froman Times New Roman;}}"
               r"{\stylesheet{\s0 Normal;}{\*\cs15\super footnote reference;}}"
               + "".join(r"\pard\plain\f0\fs24 Report line %d says{\super (%d)}{\cs15\super\chftn{\footnote\pard\plain\f0\fs20"
                         r"{\cs15\super\chftn} Note %d text.}} and the paragraph goes on to its end %d.\par" % (n, n, n, n)
                         for n in range(1, 4))
               + r"\pard\plain\f0\fs24 Page{\super x}{\field{\*\fldinst PAGE}{\fldrslt 1}} after"
                 r"{\field{\*\fldinst NUMPAGES}{\fldrslt 1}} tail of the line.\par"
               + r"\pard\plain\f0\fs24 Last paragraph.\par}")


def soffice_convert(src, target, outdir):
    with tempfile.TemporaryDirectory() as profile:
        subprocess.run(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + profile,
                        "--convert-to", target, "--outdir", outdir, src], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_rtl_toc(path):
    """A right-to-left document (w:bidi on the section and the paragraphs)
    whose table of contents lines are hyperlinks holding the heading, a tab
    and a page reference field, as Word writes them."""
    d = docx.Document()
    heads = ["\u0645\u0642\u062f\u0645\u0647", "\u0641\u0635\u0644 \u0627\u0648\u0644",
             "\u0641\u0635\u0644 \u062f\u0648\u0645"]

    def bidi(paragraph):
        ppr = paragraph._p.get_or_add_pPr()
        ppr.append(OxmlElement("w:bidi"))

    def run(parent, text=None, fld=None, instr=None, tab=False):
        r = OxmlElement("w:r")
        if fld:
            c = OxmlElement("w:fldChar")
            c.set(qn("w:fldCharType"), fld)
            r.append(c)
        if instr:
            t = OxmlElement("w:instrText")
            t.set(qn("xml:space"), "preserve")
            t.text = instr
            r.append(t)
        if tab:
            r.append(OxmlElement("w:tab"))
        if text is not None:
            t = OxmlElement("w:t")
            t.text = text
            r.append(t)
        parent.append(r)

    for i, head in enumerate(heads):
        p = d.add_paragraph()
        bidi(p)
        if i == 0:
            run(p._p, fld="begin")
            run(p._p, instr=' TOC \\o "1-3" \\h \\z \\u ')
            run(p._p, fld="separate")
        link = OxmlElement("w:hyperlink")
        link.set(qn("w:anchor"), "_Toc%d" % (i + 1))
        run(link, text=head)
        run(link, tab=True)
        run(link, fld="begin")
        run(link, instr=" PAGEREF _Toc%d \\h " % (i + 1))
        run(link, fld="separate")
        run(link, text=str(i + 1))
        run(link, fld="end")
        p._p.append(link)
        if i == len(heads) - 1:
            run(p._p, fld="end")
    for i, head in enumerate(heads):
        h = d.add_heading(head, 1)
        bidi(h)
        bookmark(h, "_Toc%d" % (i + 1), i + 1)
        p = d.add_paragraph("\u0645\u062a\u0646 %d" % (i + 1))
        bidi(p)
    d.sections[0]._sectPr.append(OxmlElement("w:bidi"))
    d.save(path)


def main():
    with tempfile.TemporaryDirectory() as work:
        make_rtl_toc(os.path.join(HERE, "rtl-toc.docx"))
        make_headings(os.path.join(HERE, "headings.docx"))
        soffice_convert(os.path.join(HERE, "headings.docx"), "rtf", work)
        shutil.move(os.path.join(work, "headings.rtf"), os.path.join(HERE, "headings-libreoffice.rtf"))
        with open(os.path.join(HERE, "super-notes.rtf"), "w", encoding="ascii") as f:
            f.write(SUPER_NOTES)
        soffice_convert(os.path.join(HERE, "super-notes.rtf"), "docx", work)
        shutil.move(os.path.join(work, "super-notes.docx"), os.path.join(HERE, "super-notes.docx"))


if __name__ == "__main__":
    main()
