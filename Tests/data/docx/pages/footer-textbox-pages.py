# Makes footer-textbox-vml.docx, footer-textbox-alternate.docx and
# footer-textbox-drawingml.docx: three pages whose footer holds the
# page number and count ("Sheet N of M", complex PAGE and NUMPAGES fields
# with the stored results of one page) inside a text box, as report and
# journal templates have it: a VML text box (w:pict, v:textbox), a
# DrawingML text box with its VML fallback (mc:AlternateContent,
# wps:txbx) and a DrawingML text box alone. The header holds a plain PAGE
# field beside them for comparison.
import docx
from docx.enum.text import WD_BREAK
from docx.oxml import parse_xml

NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:v="urn:schemas-microsoft-com:vml" '
      'xmlns:o="urn:schemas-microsoft-com:office:office" '
      'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '
      'xmlns:wp14="http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing"')


def field(instr, shown):
    return ('<w:r><w:fldChar w:fldCharType="begin"/></w:r>'
            '<w:r><w:instrText xml:space="preserve"> %s </w:instrText></w:r>'
            '<w:r><w:fldChar w:fldCharType="separate"/></w:r>'
            '<w:r><w:t>%s</w:t></w:r>'
            '<w:r><w:fldChar w:fldCharType="end"/></w:r>' % (instr, shown))


BOX_TEXT = ('<w:txbxContent><w:p><w:pPr><w:jc w:val="center"/></w:pPr>'
            '<w:r><w:t xml:space="preserve">Sheet </w:t></w:r>' + field('PAGE', '1') +
            '<w:r><w:t xml:space="preserve"> of </w:t></w:r>' + field('NUMPAGES', '1') +
            '</w:p></w:txbxContent>')

VML = ('<w:pict><v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" '
       'path="m,l,21600r21600,l21600,xe"><v:stroke joinstyle="miter"/>'
       '<v:path gradientshapeok="t" o:connecttype="rect"/></v:shapetype>'
       '<v:shape id="PageBox" o:spid="_x0000_s1025" type="#_x0000_t202" '
       'style="position:absolute;margin-left:180pt;margin-top:4pt;width:126pt;height:24pt;'
       'z-index:251659264;mso-position-horizontal-relative:margin;mso-position-vertical-relative:text" '
       'strokeweight=".5pt"><v:textbox inset="4pt,2pt,4pt,2pt">' + BOX_TEXT +
       '</v:textbox></v:shape></w:pict>')

DML = ('<w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" '
       'relativeHeight="251659264" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">'
       '<wp:simplePos x="0" y="0"/>'
       '<wp:positionH relativeFrom="margin"><wp:posOffset>2286000</wp:posOffset></wp:positionH>'
       '<wp:positionV relativeFrom="paragraph"><wp:posOffset>50800</wp:posOffset></wp:positionV>'
       '<wp:extent cx="1600200" cy="304800"/><wp:effectExtent l="0" t="0" r="0" b="0"/>'
       '<wp:wrapNone/><wp:docPr id="1" name="Page Box"/><wp:cNvGraphicFramePr/>'
       '<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
       '<wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/>'
       '<a:ext cx="1600200" cy="304800"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>'
       '<a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill>'
       '<a:ln w="6350"><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:ln></wps:spPr>'
       '<wps:txbx>' + BOX_TEXT + '</wps:txbx>'
       '<wps:bodyPr rot="0" vert="horz" wrap="square" lIns="50800" tIns="25400" rIns="50800" bIns="25400" '
       'anchor="t" anchorCtr="0"><a:noAutofit/></wps:bodyPr></wps:wsp></a:graphicData></a:graphic>'
       '</wp:anchor></w:drawing>')

ALT = ('<mc:AlternateContent><mc:Choice Requires="wps">' + DML + '</mc:Choice>'
       '<mc:Fallback>' + VML + '</mc:Fallback></mc:AlternateContent>')


def make(name, box):
    d = docx.Document()
    sec = d.sections[0]
    hp = sec.header.paragraphs[0]
    hp._p.append(parse_xml('<w:r %s><w:t xml:space="preserve">Header page </w:t></w:r>' % NS))
    for el in parse_xml('<w:p %s>%s</w:p>' % (NS, field('PAGE', '1'))):
        hp._p.append(el)
    fp = sec.footer.paragraphs[0]
    fp._p.append(parse_xml('<w:r %s><w:t xml:space="preserve">Footer line </w:t></w:r>' % NS))
    fp._p.append(parse_xml('<w:r %s>%s</w:r>' % (NS, box)))
    bodies = ['Alpha body on the first sheet.', 'Beta body on the second sheet.',
              'Gamma body on the third sheet.']
    for i, t in enumerate(bodies):
        p = d.add_paragraph(t)
        if i + 1 < len(bodies):
            p.add_run().add_break(WD_BREAK.PAGE)
    d.save(name)


make('footer-textbox-vml.docx', VML)
make('footer-textbox-alternate.docx', ALT)
make('footer-textbox-drawingml.docx', DML)
