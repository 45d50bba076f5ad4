#!/usr/bin/python3
"""Writes ODT packages of random tables for the tests that compare our
reading of spanned cells with LibreOffice's:

    random-tables.py OUTDIR SEED...

Each package (OUTDIR/tables-SEED.odt) holds three tables of 2 to 6 rows
and columns, columns of random widths, cells spanning random rectangles of
columns and rows (with the covered cells ODF puts where they reach) and
bordered cells; the text of a cell names its table, row and column
("w1c3": table 1, row c, column 3)."""
import os
import random
import sys
import zipfile

NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
      'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
      'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
      'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
      'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2"')
MANIFEST = ('<?xml version="1.0" encoding="UTF-8"?><manifest:manifest '
            'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">'
            '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>'
            '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
            '</manifest:manifest>')


def table(rnd, n):
    rows, cols = rnd.randint(2, 6), rnd.randint(2, 6)
    owner = [[None] * cols for _ in range(rows)]
    size = {}
    for r in range(rows):
        for c in range(cols):
            if owner[r][c] is not None:
                continue
            h = w = 1
            if rnd.random() < 0.35:
                h, w = rnd.randint(1, rows - r), rnd.randint(1, cols - c)
                while any(owner[rr][cc] is not None for rr in range(r, r + h) for cc in range(c, c + w)):
                    if w > 1:
                        w -= 1
                    else:
                        h -= 1
            for rr in range(r, r + h):
                for cc in range(c, c + w):
                    owner[rr][cc] = (r, c)
            size[(r, c)] = (h, w)
    styles = "".join('<style:style style:name="T%dc%d" style:family="table-column"><style:table-column-properties '
                     'style:column-width="%.2fin"/></style:style>' % (n, c, rnd.choice([0.6, 0.8, 1.0, 1.3, 1.7]))
                     for c in range(cols))
    styles += ('<style:style style:name="B%d" style:family="table-cell"><style:table-cell-properties '
               'fo:border="0.5pt solid #000000" fo:padding="0.04in"/></style:style>' % n)
    body = "".join('<table:table-column table:style-name="T%dc%d"/>' % (n, c) for c in range(cols))
    for r in range(rows):
        body += "<table:table-row>"
        for c in range(cols):
            if owner[r][c] != (r, c):
                body += "<table:covered-table-cell/>"
                continue
            h, w = size[(r, c)]
            span = (' table:number-columns-spanned="%d"' % w if w > 1 else "") + \
                   (' table:number-rows-spanned="%d"' % h if h > 1 else "")
            body += '<table:table-cell table:style-name="B%d"%s><text:p>w%d%s%d</text:p></table:table-cell>' % (
                n, span, n, "abcdef"[r], c)
        body += "</table:table-row>"
    return styles, '<table:table table:name="T%d">%s</table:table><text:p>gap</text:p>' % (n, body)


def main():
    out = sys.argv[1]
    for seed in sys.argv[2:]:
        rnd = random.Random(int(seed))
        styles = body = ""
        for n in range(3):
            s, b = table(rnd, n)
            styles += s
            body += b
        content = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content %s><office:automatic-styles>%s'
                   '</office:automatic-styles><office:body><office:text>%s</office:text></office:body>'
                   '</office:document-content>' % (NS, styles, body))
        with zipfile.ZipFile(os.path.join(out, "tables-%s.odt" % seed), "w") as z:
            z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text")
            z.writestr("content.xml", content)
            z.writestr("META-INF/manifest.xml", MANIFEST)
    return 0


if __name__ == "__main__":
    sys.exit(main())
