#!/usr/bin/env python3
"""Writes a small DOCX holding COUNT large pictures, one a page.

    gen_picture_docx.py FILE COUNT WIDTH HEIGHT [--jpeg]

Each picture is an image part of its own of WIDTH x HEIGHT pixels, one flat
colour per picture, so the package stays a few kilobytes however many pixels
it asks for: the shape of a document that costs nothing to read and
everything to decode. The PNG files are written here (rows streamed through
zlib, never held whole); with --jpeg ImageMagick's `convert` writes JPEG
files instead. Each picture is shown inline at 6 x 6 inches after a line of
text.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

from gen_bench_docx import HEAD, NS, R, W


def colour(index):
    return ((37 * index + 200) % 256, (91 * index + 40) % 256, (53 * index + 120) % 256)


def png(width, height, rgb):
    """A flat truecolour PNG, its rows deflated one at a time."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    row = b'\x00' + bytes(rgb) * width
    z = zlib.compressobj(9)
    idat = [z.compress(row) for _ in range(height)]
    idat.append(z.flush())
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', b''.join(idat)) + chunk(b'IEND', b''))


def jpeg(width, height, rgb):
    """A flat JPEG written by ImageMagick."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'p.jpg')
        subprocess.run(['convert', '-size', '%dx%d' % (width, height), 'xc:rgb(%d,%d,%d)' % rgb,
                        '-quality', '90', out], check=True)
        with open(out, 'rb') as f:
            return f.read()


def picture(index, ext):
    cx = cy = 6 * 914400
    return ('<w:p><w:r><w:drawing><wp:inline%s distT="0" distB="0" distL="0" distR="0">'
            '<wp:extent cx="%d" cy="%d"/><wp:docPr id="%d" name="Picture %d"/>'
            '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">'
            '<pic:pic><pic:nvPicPr><pic:cNvPr id="%d" name="image%d.%s"/><pic:cNvPicPr/></pic:nvPicPr>'
            '<pic:blipFill><a:blip r:embed="rIdImg%d"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
            '<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>'
            '</a:graphic></wp:inline></w:drawing></w:r></w:p>'
            % (NS, cx, cy, index + 1, index + 1, index + 1, index, ext, index, cx, cy))


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    if len(args) != 4:
        sys.exit(__doc__)
    path, count, width, height = args[0], int(args[1]), int(args[2]), int(args[3])
    use_jpeg = '--jpeg' in sys.argv
    ext, mime = ('jpeg', 'image/jpeg') if use_jpeg else ('png', 'image/png')
    body = []
    for i in range(count):
        body.append('<w:p><w:r><w:t>Picture %d of %d, %d x %d pixels.</w:t></w:r></w:p>'
                    % (i + 1, count, width, height))
        body.append(picture(i, ext))
    document = (HEAD + '<w:document %s><w:body>%s<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar '
                'w:top="1134" w:right="1134" w:bottom="1134" w:left="1134" w:header="708" w:footer="708" '
                'w:gutter="0"/></w:sectPr></w:body></w:document>' % (W, ''.join(body)))
    types = (HEAD + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Default Extension="%s" ContentType="%s"/>'
             '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
             'wordprocessingml.document.main+xml"/></Types>' % (ext, mime))

    def rels(targets):
        return (HEAD + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                + ''.join('<Relationship Id="%s" Type="%s/%s" Target="%s"/>' % t for t in targets)
                + '</Relationships>')
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', types)
        z.writestr('_rels/.rels', rels([('rId1', R, 'relationships/officeDocument', 'word/document.xml')]))
        z.writestr('word/_rels/document.xml.rels', rels(
            [('rIdImg%d' % i, R, 'relationships/image', 'media/image%d.%s' % (i, ext)) for i in range(count)]))
        z.writestr('word/document.xml', document)
        for i in range(count):
            data = (jpeg if use_jpeg else png)(width, height, colour(i))
            z.writestr('word/media/image%d.%s' % (i, ext), data)


if __name__ == '__main__':
    main()
