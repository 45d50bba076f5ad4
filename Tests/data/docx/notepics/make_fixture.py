#!/usr/bin/python3
"""Writes note-pictures.docx beside this script: python-docx (Debian's
python3-docx) makes the body, a header and a footer, then the package is
edited to add a footnotes and an endnotes part, each with relationships of
its own. Every picture is a flat PNG of its own size and colour, so a PDF's
image list (pdfimages -list) tells them apart:

  footnote 1   VML inline (w:pict > v:shape > v:imagedata)   red     40 x 20
  footnote 2   DrawingML anchored (wp:anchor, no wrapping)    green   42 x 22
  endnote 1    DrawingML inline                               blue    44 x 24
  endnote 2    VML inline                                     yellow  46 x 26
  header       DrawingML inline (python-docx)                 magenta 48 x 28
  header       VML anchored (position:absolute)               cyan    50 x 30
  footer       DrawingML anchored                             orange  52 x 32
  footer       VML inline                                     grey    54 x 34

The notes' pictures are related from the notes parts only (rId numbers that
the main document uses for other targets), so a picture resolved through
the wrong part's relationships shows the wrong image or none."""
import io
import os
import re
import struct
import sys
import tempfile
import zipfile
import zlib

from docx import Document
from docx.shared import Pt

HERE = os.path.dirname(os.path.abspath(__file__))
W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
NS = ('xmlns:w="%s" xmlns:r="%s" xmlns:v="urn:schemas-microsoft-com:vml" '
      'xmlns:o="urn:schemas-microsoft-com:office:office" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"' % (W, R))
IMAGE_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"


def png(width, height, rgb):
    raw = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


PICTURES = {
    "red": (40, 20, (255, 0, 0)), "green": (42, 22, (0, 160, 0)), "blue": (44, 24, (0, 0, 255)),
    "yellow": (46, 26, (255, 255, 0)), "magenta": (48, 28, (255, 0, 255)), "cyan": (50, 30, (0, 255, 255)),
    "orange": (52, 32, (255, 128, 0)), "grey": (54, 34, (128, 128, 128)),
}
EMU = 12700  # per point


# Word's picture frame, declared in every part that uses it.
SHAPETYPE = ('<v:shapetype id="_x0000_t75" coordsize="21600,21600" o:spt="75" o:preferrelative="t" '
             'path="m@4@5l@4@11@9@11@9@5xe" filled="f" stroked="f"><v:stroke joinstyle="miter"/><v:formulas>'
             '<v:f eqn="if lineDrawn pixelLineWidth 0"/><v:f eqn="sum @0 1 0"/><v:f eqn="sum 0 0 @1"/>'
             '<v:f eqn="prod @2 1 2"/><v:f eqn="prod @3 21600 pixelWidth"/><v:f eqn="prod @3 21600 pixelHeight"/>'
             '<v:f eqn="sum @0 0 1"/><v:f eqn="prod @6 1 2"/><v:f eqn="prod @7 21600 pixelWidth"/>'
             '<v:f eqn="sum @8 21600 0"/><v:f eqn="prod @7 21600 pixelHeight"/><v:f eqn="sum @10 21600 0"/>'
             '</v:formulas><v:path o:extrusionok="f" gradientshapeok="t" o:connecttype="rect"/>'
             '<o:lock v:ext="edit" aspectratio="t"/></v:shapetype>')


def vml(rid, w, h, absolute=False):
    style = "width:%dpt;height:%dpt" % (w, h)
    if absolute:
        style = "position:absolute;margin-left:300pt;margin-top:10pt;z-index:1;" + style
    return ('<w:r><w:pict>%s<v:shape id="p%s" type="#_x0000_t75" style="%s">'
            '<v:imagedata r:id="%s" o:title=""/></v:shape></w:pict></w:r>' % (SHAPETYPE, rid, style, rid))


def graphic(rid, w, h, pid):
    return ('<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">'
            '<pic:pic><pic:nvPicPr><pic:cNvPr id="%d" name="pic%d"/><pic:cNvPicPr/></pic:nvPicPr>'
            '<pic:blipFill><a:blip r:embed="%s"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
            '<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>'
            % (pid, pid, rid, w * EMU, h * EMU))


def inline(rid, w, h, pid):
    return ('<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0">'
            '<wp:extent cx="%d" cy="%d"/><wp:docPr id="%d" name="pic%d"/>%s</wp:inline></w:drawing></w:r>'
            % (w * EMU, h * EMU, pid, pid, graphic(rid, w, h, pid)))


def anchor(rid, w, h, pid, x, y):
    return ('<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="%d" '
            'behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>'
            '<wp:positionH relativeFrom="column"><wp:posOffset>%d</wp:posOffset></wp:positionH>'
            '<wp:positionV relativeFrom="paragraph"><wp:posOffset>%d</wp:posOffset></wp:positionV>'
            '<wp:extent cx="%d" cy="%d"/><wp:wrapNone/><wp:docPr id="%d" name="pic%d"/>'
            '<wp:cNvGraphicFramePr/>%s</wp:anchor></w:drawing></w:r>'
            % (pid, x * EMU, y * EMU, w * EMU, h * EMU, pid, pid, graphic(rid, w, h, pid)))


def note(kind, nid, body):
    return ('<w:%s w:id="%d"><w:p><w:pPr><w:pStyle w:val="%sText"/></w:pPr><w:r><w:rPr>'
            '<w:vertAlign w:val="superscript"/></w:rPr><w:%sRef/></w:r><w:r><w:t xml:space="preserve"> Note %d </w:t>'
            '</w:r>%s</w:p></w:%s>' % (kind, nid, kind.capitalize(), kind, nid, body, kind))


def notes_part(kind, items):
    sep = ('<w:%s w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:%s>'
           '<w:%s w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:%s>'
           % ((kind,) * 4))
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:%ss %s>%s%s</w:%ss>'
            % (kind, NS, sep, "".join(note(kind, i + 1, b) for i, b in enumerate(items)), kind))


def rels(entries):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
            "".join('<Relationship Id="%s" Type="%s" Target="%s"/>' % e for e in entries) + "</Relationships>")


def main():
    out = os.path.join(HERE, "note-pictures.docx")
    with tempfile.TemporaryDirectory() as tmp:
        files = {}
        for name, (w, h, rgb) in PICTURES.items():
            files[name] = os.path.join(tmp, name + ".png")
            with open(files[name], "wb") as f:
                f.write(png(w, h, rgb))
        doc = Document()
        body = doc.add_paragraph("Body text with a footnote here")
        doc.add_paragraph("A second paragraph with another footnote")
        doc.add_paragraph("An endnote and a second endnote follow.")
        section = doc.sections[0]
        hp = section.header.paragraphs[0]
        hp.add_run("Header ")
        hp.add_run().add_picture(files["magenta"], width=Pt(48), height=Pt(28))
        fp = section.footer.paragraphs[0]
        fp.add_run("Footer ")
        raw = os.path.join(tmp, "raw.docx")
        doc.save(raw)

        zin = zipfile.ZipFile(raw)
        parts = {n: zin.read(n) for n in zin.namelist()}
        zin.close()
        # Media for the parts' own relationships.
        for name in ("red", "green", "blue", "yellow", "cyan", "orange", "grey"):
            parts["word/media/note-%s.png" % name] = open(files[name], "rb").read()
        # Footnotes and endnotes, their pictures under ids the main part
        # also uses.
        parts["word/footnotes.xml"] = notes_part("footnote", [
            vml("rId1", 40, 20), anchor("rId2", 42, 22, 101, 200, 0)]).encode()
        parts["word/_rels/footnotes.xml.rels"] = rels([
            ("rId1", IMAGE_REL, "media/note-red.png"), ("rId2", IMAGE_REL, "media/note-green.png")]).encode()
        parts["word/endnotes.xml"] = notes_part("endnote", [
            inline("rId1", 44, 24, 102), vml("rId2", 46, 26)]).encode()
        parts["word/_rels/endnotes.xml.rels"] = rels([
            ("rId1", IMAGE_REL, "media/note-blue.png"), ("rId2", IMAGE_REL, "media/note-yellow.png")]).encode()
        # The header gets a VML picture at an absolute place, the footer an
        # anchored DrawingML one and an inline VML one.
        hdr = next(n for n in parts if re.match(r"word/header\d*\.xml$", n))
        ftr = next(n for n in parts if re.match(r"word/footer\d*\.xml$", n))
        for part, extra, pics in ((hdr, lambda: vml("rIdHv", 50, 30, absolute=True), [("rIdHv", "cyan")]),
                                  (ftr, lambda: anchor("rIdFa", 52, 32, 103, 250, 0) + vml("rIdFv", 54, 34),
                                   [("rIdFa", "orange"), ("rIdFv", "grey")])):
            xml = parts[part].decode()
            # Declarations the added markup needs.
            root = re.search(r"<w:(hdr|ftr) [^>]*>", xml).group(0)
            missing = " ".join(d for d in re.findall(r'xmlns:\w+="[^"]*"', NS) if d.split("=")[0] + "=" not in root)
            xml = xml.replace(root, root[:-1] + " " + missing + ">", 1)
            xml = xml.replace("</w:p>", extra() + "</w:p>", 1)
            parts[part] = xml.encode()
            relname = part.replace("word/", "word/_rels/") + ".rels"
            r = parts[relname].decode() if relname in parts else rels([])
            add = "".join('<Relationship Id="%s" Type="%s" Target="media/note-%s.png"/>' % (i, IMAGE_REL, c) for i, c in pics)
            parts[relname] = r.replace("</Relationships>", add + "</Relationships>").encode()
        # The body: references to the notes; the main part's relationships.
        d = parts["word/document.xml"].decode()
        refs = ['<w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:footnoteReference w:id="1"/></w:r>',
                '<w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:footnoteReference w:id="2"/></w:r>',
                '<w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:endnoteReference w:id="1"/></w:r>'
                '<w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:endnoteReference w:id="2"/></w:r>']
        pieces = d.split("</w:p>")
        for i, ref in enumerate(refs):
            pieces[i] += ref
        parts["word/document.xml"] = "</w:p>".join(pieces).encode()
        dr = parts["word/_rels/document.xml.rels"].decode()
        dr = dr.replace("</Relationships>",
                        '<Relationship Id="rIdFn" Type="%s/footnotes" Target="footnotes.xml"/>'
                        '<Relationship Id="rIdEn" Type="%s/endnotes" Target="endnotes.xml"/></Relationships>' % (R, R))
        parts["word/_rels/document.xml.rels"] = dr.encode()
        ct = parts["[Content_Types].xml"].decode()
        if 'Extension="png"' not in ct:
            ct = ct.replace("<Default ", '<Default Extension="png" ContentType="image/png"/><Default ', 1)
        ct = ct.replace("</Types>",
                        '<Override PartName="/word/footnotes.xml" ContentType="application/vnd.openxmlformats-'
                        'officedocument.wordprocessingml.footnotes+xml"/><Override PartName="/word/endnotes.xml" '
                        'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml"/>'
                        "</Types>")
        parts["[Content_Types].xml"] = ct.encode()
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
            for n, b in parts.items():
                z.writestr(n, b)
    return 0


if __name__ == "__main__":
    sys.exit(main())
