#!/usr/bin/python3
"""Makes walk-parts.docx, the document of the editor's random walk that
holds what sits on the text, written as Word writes it (plain zipfile, no
outside module):

  a bordered 2 x 2 table that opens the document, its cells shaded and
  centred; a field (IF 1 = 1 "yes" "no") that begins in one paragraph and
  whose separator stands two paragraphs down; a bookmark running from one
  paragraph into the next; a comment over a few words with its reference;
  a footnote and an endnote; an inline picture; a heading followed by a
  paragraph without properties; a section break (next page) in a
  paragraph; paragraphs in the second section.

Run it from any folder: the file is written beside this script.
"""
import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))

W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
REL = R
PKG = 'http://schemas.openxmlformats.org/package/2006/relationships'
NS = ('xmlns:w="%s" xmlns:r="%s" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"' % (W, R))
HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def run(text, props=''):
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (
        '<w:rPr>%s</w:rPr>' % props if props else '', text)


def para(body, props=''):
    return '<w:p>%s%s</w:p>' % ('<w:pPr>%s</w:pPr>' % props if props else '', body)


def cell(text, shade):
    return ('<w:tc><w:tcPr><w:tcW w:w="4500" w:type="dxa"/>'
            '<w:shd w:val="clear" w:color="auto" w:fill="%s"/><w:vAlign w:val="center"/>'
            '</w:tcPr>%s</w:tc>' % (shade, para(run(text), '<w:jc w:val="center"/>')))


def table():
    border = ''.join('<w:%s w:val="single" w:sz="4" w:space="0" w:color="000000"/>' % s
                     for s in ('top', 'left', 'bottom', 'right', 'insideH', 'insideV'))
    rows = ''.join('<w:tr>%s%s</w:tr>' % (cell('cell %d a' % r, 'DDEEFF'), cell('cell %d b' % r, 'FFEEDD'))
                   for r in (1, 2))
    return ('<w:tbl><w:tblPr><w:tblW w:w="9000" w:type="dxa"/><w:tblBorders>%s</w:tblBorders></w:tblPr>'
            '<w:tblGrid><w:gridCol w:w="4500"/><w:gridCol w:w="4500"/></w:tblGrid>%s</w:tbl>' % (border, rows))


def picture():
    emu = 9525 * 24
    return ('<w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0">'
            '<wp:extent cx="%d" cy="%d"/><wp:docPr id="1" name="Picture 1"/>'
            '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">'
            '<pic:pic><pic:nvPicPr><pic:cNvPr id="0" name="sample.png"/><pic:cNvPicPr/></pic:nvPicPr>'
            '<pic:blipFill><a:blip r:embed="rIdImg1"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
            '<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="%d" cy="%d"/></a:xfrm>'
            '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>'
            '</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>' % (emu, emu, emu, emu))


def fld(kind):
    return '<w:r><w:fldChar w:fldCharType="%s"/></w:r>' % kind


def instr(text):
    return '<w:r><w:instrText xml:space="preserve">%s</w:instrText></w:r>' % text


def document():
    section = ('<w:pgSz w:w="11906" w:h="16838"/>'
               '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" '
               'w:footer="708" w:gutter="0"/>')
    body = table()
    body += para(run('Start text before the field. ') + fld('begin') + instr(' IF 1 = 1 '))
    body += para(instr('"yes" '))
    body += para(instr('"no" ') + fld('separate') + run('yes') + fld('end') + run(' and text after it.'))
    body += para(run('A mark begins ') + '<w:bookmarkStart w:id="0" w:name="walkmark"/>' +
                 run('inside this line'))
    body += para(run('and ends here') + '<w:bookmarkEnd w:id="0"/>' + run(' in the next one.'))
    body += para(run('Some ') + '<w:commentRangeStart w:id="0"/>' + run('commented words') +
                 '<w:commentRangeEnd w:id="0"/>' +
                 '<w:r><w:rPr><w:rStyle w:val="CommentReference"/></w:rPr><w:commentReference w:id="0"/></w:r>' +
                 run(' stand here.'))
    body += para(run('A footnote') +
                 '<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteReference w:id="1"/></w:r>' +
                 run(' and an endnote') +
                 '<w:r><w:rPr><w:rStyle w:val="EndnoteReference"/></w:rPr><w:endnoteReference w:id="1"/></w:r>' +
                 run(' sit on this line.'))
    body += para(run('A picture ') + picture() + run(' stands in this line.'))
    body += para(run('A heading'), '<w:pStyle w:val="Heading1"/>')
    body += para(run('A paragraph without properties after the heading.'))
    body += para(run('The first section ends here.'),
                 '<w:sectPr>%s<w:type w:val="nextPage"/></w:sectPr>' % section)
    body += para(run('The second section begins on a page of its own.'))
    body += para(run('Last words of the walk.'))
    return (HEAD + '<w:document %s><w:body>%s<w:sectPr>%s</w:sectPr></w:body></w:document>'
            % (NS, body, section))


def styles():
    def style(kind, sid, name, extra=''):
        return ('<w:style w:type="%s" w:styleId="%s"><w:name w:val="%s"/>%s</w:style>'
                % (kind, sid, name, extra))
    out = style('paragraph', 'Normal', 'Normal',
                '<w:qFormat/><w:rPr><w:rFonts w:ascii="Liberation Sans" w:hAnsi="Liberation Sans"/>'
                '<w:sz w:val="22"/></w:rPr>').replace('<w:style ', '<w:style w:default="1" ', 1)
    out += style('character', 'DefaultParagraphFont', 'Default Paragraph Font').replace(
        '<w:style ', '<w:style w:default="1" ', 1)
    out += style('paragraph', 'Heading1', 'heading 1',
                 '<w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:qFormat/>'
                 '<w:pPr><w:keepNext/><w:spacing w:before="240"/><w:outlineLvl w:val="0"/></w:pPr>'
                 '<w:rPr><w:b/><w:sz w:val="32"/></w:rPr>')
    out += style('paragraph', 'FootnoteText', 'footnote text', '<w:basedOn w:val="Normal"/><w:rPr><w:sz w:val="20"/></w:rPr>')
    out += style('character', 'FootnoteReference', 'footnote reference', '<w:rPr><w:vertAlign w:val="superscript"/></w:rPr>')
    out += style('paragraph', 'EndnoteText', 'endnote text', '<w:basedOn w:val="Normal"/><w:rPr><w:sz w:val="20"/></w:rPr>')
    out += style('character', 'EndnoteReference', 'endnote reference', '<w:rPr><w:vertAlign w:val="superscript"/></w:rPr>')
    out += style('paragraph', 'CommentText', 'annotation text', '<w:basedOn w:val="Normal"/><w:rPr><w:sz w:val="20"/></w:rPr>')
    out += style('character', 'CommentReference', 'annotation reference', '<w:rPr><w:sz w:val="16"/></w:rPr>')
    return HEAD + '<w:styles xmlns:w="%s">%s</w:styles>' % (W, out)


def notes(kind, style, ref, text):
    sep = ('<w:%s w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:%s>'
           '<w:%s w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:%s>'
           % (kind, kind, kind, kind))
    note = ('<w:%s w:id="1"><w:p><w:pPr><w:pStyle w:val="%s"/></w:pPr>'
            '<w:r><w:rPr><w:rStyle w:val="%s"/></w:rPr><w:%sRef/></w:r>%s</w:p></w:%s>'
            % (kind, style, ref, kind, run(' ' + text), kind))
    return HEAD + '<w:%ss xmlns:w="%s">%s%s</w:%ss>' % (kind, W, sep, note, kind)


def comments():
    return (HEAD + '<w:comments xmlns:w="%s"><w:comment w:id="0" w:author="Walker" w:initials="W" '
            'w:date="2026-01-01T00:00:00Z"><w:p><w:pPr><w:pStyle w:val="CommentText"/></w:pPr>'
            '<w:r><w:annotationRef/></w:r>%s</w:p></w:comment></w:comments>' % (W, run('A note on these words.')))


def main():
    ct = 'application/vnd.openxmlformats-officedocument.wordprocessingml.'
    content_types = (
        HEAD + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Default Extension="png" ContentType="image/png"/>'
        '<Override PartName="/word/document.xml" ContentType="%sdocument.main+xml"/>'
        '<Override PartName="/word/styles.xml" ContentType="%sstyles+xml"/>'
        '<Override PartName="/word/comments.xml" ContentType="%scomments+xml"/>'
        '<Override PartName="/word/footnotes.xml" ContentType="%sfootnotes+xml"/>'
        '<Override PartName="/word/endnotes.xml" ContentType="%sendnotes+xml"/>'
        '</Types>' % (ct, ct, ct, ct, ct))
    rels = (HEAD + '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%s/officeDocument" '
            'Target="word/document.xml"/></Relationships>' % (PKG, REL))
    doc_rels = (HEAD + '<Relationships xmlns="%s">'
                '<Relationship Id="rIdStyles" Type="%s/styles" Target="styles.xml"/>'
                '<Relationship Id="rIdComments" Type="%s/comments" Target="comments.xml"/>'
                '<Relationship Id="rIdFoot" Type="%s/footnotes" Target="footnotes.xml"/>'
                '<Relationship Id="rIdEnd" Type="%s/endnotes" Target="endnotes.xml"/>'
                '<Relationship Id="rIdImg1" Type="%s/image" Target="media/image1.png"/>'
                '</Relationships>' % (PKG, REL, REL, REL, REL, REL))
    with open(os.path.join(HERE, '..', 'images', 'sample.png'), 'rb') as f:
        png = f.read()
    with zipfile.ZipFile(os.path.join(HERE, 'walk-parts.docx'), 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in (('[Content_Types].xml', content_types), ('_rels/.rels', rels),
                           ('word/document.xml', document()), ('word/_rels/document.xml.rels', doc_rels),
                           ('word/styles.xml', styles()), ('word/comments.xml', comments()),
                           ('word/footnotes.xml', notes('footnote', 'FootnoteText', 'FootnoteReference',
                                                        'The footnote of the walk.')),
                           ('word/endnotes.xml', notes('endnote', 'EndnoteText', 'EndnoteReference',
                                                       'The endnote of the walk.')),
                           ('word/media/image1.png', png)):
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


if __name__ == '__main__':
    main()
