#!/usr/bin/env python3
"""Writes a DOCX of about PAGES A4 pages for the benchmarks.

    gen_bench_docx.py FILE PAGES [SEED]

Per page: a heading every ten paragraphs, seven justified paragraphs of about
70 words with bold, italic and coloured runs, a bulleted and a numbered list
item, a three-by-three table with borders and an inline picture (one of
three small PNG images, drawn here so no file is needed). The same seed gives
the same bytes, so every run converts the same document.
"""
import random
import struct
import sys
import zipfile
import zlib

HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
R = 'http://schemas.openxmlformats.org/officeDocument/2006'
NS = (' xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"'
      ' xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"'
      ' xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"'
      ' xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
WORDS = ('pdf export page paragraph run table cell style list item picture the of and a in is '
         'font bold colour heading word text number level section border image').split()


def png(width, height, colour):
    """A truecolour PNG of a diagonal gradient towards COLOUR."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            t = (x + y) / float(width + height)
            rows.extend(int(255 + (c - 255) * t) for c in colour)
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + chunk(b'IEND', b''))


def main():
    path, pages = sys.argv[1], int(sys.argv[2])
    rnd = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 4711)

    def words(lo, hi):
        return ' '.join(rnd.choice(WORDS) for _ in range(rnd.randint(lo, hi)))

    def run(text, props=''):
        rpr = '<w:rPr>%s</w:rPr>' % props if props else ''
        return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (rpr, text)

    def item(num_id):
        return ('<w:p><w:pPr><w:pStyle w:val="ListParagraph"/><w:numPr><w:ilvl w:val="0"/>'
                '<w:numId w:val="%d"/></w:numPr></w:pPr>%s</w:p>' % (num_id, run(words(8, 16))))

    def picture(index):
        cx, cy = 1828800, 914400  # 2 x 1 inch
        return ('<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:drawing><wp:inline%s distT="0" distB="0" '
                'distL="0" distR="0"><wp:extent cx="%d" cy="%d"/><wp:docPr id="%d" name="Picture %d"/>'
                '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">'
                '<pic:pic><pic:nvPicPr><pic:cNvPr id="%d" name="image%d.png"/><pic:cNvPicPr/></pic:nvPicPr>'
                '<pic:blipFill><a:blip r:embed="rIdImg%d"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
                '<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/></a:xfrm>'
                '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>'
                '</a:graphic></wp:inline></w:drawing></w:r></w:p>'
                % (NS, cx, cy, index + 1, index + 1, index + 1, index % 3, index % 3, cx, cy))

    body, para = [], 0
    for page in range(pages):
        for i in range(7):
            if para % 10 == 0:
                body.append('<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr>%s</w:p>' % run(words(3, 6)))
            else:
                body.append('<w:p><w:pPr><w:jc w:val="both"/></w:pPr>' + run(words(25, 35) + ' ')
                            + run(words(2, 4), '<w:b/>') + run(' ' + words(25, 35) + ' ')
                            + run(words(2, 4), '<w:i/><w:color w:val="%06X"/>' % rnd.randrange(1 << 23))
                            + run('.') + '</w:p>')
            para += 1
        body.append(item(1))
        body.append(item(2))
        rows = ''.join('<w:tr>%s</w:tr>' % ''.join(
            '<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/></w:tcPr><w:p>%s</w:p></w:tc>' % run(words(1, 4))
            for _ in range(3)) for _ in range(3))
        borders = ''.join('<w:%s w:val="single" w:sz="4" w:space="0" w:color="000000"/>' % side
                          for side in ('top', 'left', 'bottom', 'right', 'insideH', 'insideV'))
        body.append('<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblBorders>%s</w:tblBorders></w:tblPr>'
                    '<w:tblGrid>%s</w:tblGrid>%s</w:tbl>' % (borders, '<w:gridCol w:w="3000"/>' * 3, rows))
        body.append(picture(page))
    document = (HEAD + '<w:document %s><w:body>%s<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar '
                'w:top="1417" w:right="1417" w:bottom="1134" w:left="1417" w:header="708" w:footer="708" '
                'w:gutter="0"/></w:sectPr></w:body></w:document>' % (W, ''.join(body)))

    def style(kind, sid, name, inner=''):
        return '<w:style w:type="%s" w:styleId="%s"><w:name w:val="%s"/>%s</w:style>' % (kind, sid, name, inner)
    styles = (HEAD + '<w:styles %s><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" '
              'w:hAnsi="Liberation Serif"/><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>' % W
              + style('paragraph', 'Normal', 'Normal').replace('w:styleId', 'w:default="1" w:styleId')
              + style('paragraph', 'Heading1', 'heading 1', '<w:basedOn w:val="Normal"/><w:pPr><w:keepNext/>'
                      '<w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/></w:rPr>')
              + style('paragraph', 'ListParagraph', 'List Paragraph', '<w:basedOn w:val="Normal"/>'
                      '<w:pPr><w:ind w:left="720"/></w:pPr>') + '</w:styles>')
    levels = (('bullet', '&#8226;'), ('decimal', '%1.'))
    numbering = (HEAD + '<w:numbering %s>' % W + ''.join(
        '<w:abstractNum w:abstractNumId="%d"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="%s"/>'
        '<w:lvlText w:val="%s"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum>'
        % (i, fmt, text) for i, (fmt, text) in enumerate(levels)) + ''.join(
        '<w:num w:numId="%d"><w:abstractNumId w:val="%d"/></w:num>' % (i + 1, i) for i in range(len(levels)))
        + '</w:numbering>')
    part = 'application/vnd.openxmlformats-officedocument.wordprocessingml.'
    over = ''.join('<Override PartName="/word/%s.xml" ContentType="%s%s+xml"/>' % (n, part, t) for n, t in
                   (('document', 'document.main'), ('styles', 'styles'), ('numbering', 'numbering')))
    types = (HEAD + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Default Extension="png" ContentType="image/png"/>%s</Types>' % over)

    def rels(targets):
        return (HEAD + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                + ''.join('<Relationship Id="%s" Type="%s/%s" Target="%s"/>' % t for t in targets)
                + '</Relationships>')
    colours = ((200, 40, 40), (40, 140, 60), (40, 70, 200))
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', types)
        z.writestr('_rels/.rels', rels([('rId1', R, 'relationships/officeDocument', 'word/document.xml')]))
        z.writestr('word/_rels/document.xml.rels', rels(
            [('rId1', R, 'relationships/styles', 'styles.xml'), ('rId2', R, 'relationships/numbering',
                                                                 'numbering.xml')]
            + [('rIdImg%d' % i, R, 'relationships/image', 'media/image%d.png' % i) for i in range(3)]))
        z.writestr('word/document.xml', document)
        z.writestr('word/styles.xml', styles)
        z.writestr('word/numbering.xml', numbering)
        for i, colour in enumerate(colours):
            z.writestr('word/media/image%d.png' % i, png(96, 48, colour))


if __name__ == '__main__':
    main()
