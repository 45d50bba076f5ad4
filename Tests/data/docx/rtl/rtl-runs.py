# Makes rtl-runs.docx (python-docx, the right-to-left settings and the text
# boxes written as raw XML).
#
# One section laid out right to left (w:bidi in w:sectPr, as Arabic and
# Hebrew documents have it) holding three paragraphs marked right to left
# (w:bidi in w:pPr), each of four runs of different formatting, some of
# them right-to-left runs (w:rtl): one in the body, one in a DrawingML text
# box (wps:txbx, with its VML fallback) and one in a VML text box
# (v:textbox). A fourth paragraph, marked left to right (w:bidi w:val="0")
# inside the right-to-left section, holds three runs, as the numbered
# paragraphs of poi-stress010.docx's text boxes do.
import docx
from docx.oxml import parse_xml

NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:v="urn:schemas-microsoft-com:vml" '
      'xmlns:o="urn:schemas-microsoft-com:office:office" '
      'xmlns:w10="urn:schemas-microsoft-com:office:word" '
      'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"')


def runs(tag):
    """Four runs: bold, plain right-to-left, italic, underlined right-to-left."""
    return ('<w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">%s-one </w:t></w:r>'
            '<w:r><w:rPr><w:rtl/></w:rPr><w:t xml:space="preserve">\u05e9\u05dc\u05d5\u05dd-%s-two </w:t></w:r>'
            '<w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">%s-three </w:t></w:r>'
            '<w:r><w:rPr><w:rtl/><w:u w:val="single"/></w:rPr><w:t>\u05e2\u05d5\u05dc\u05dd-%s-four</w:t></w:r>'
            % (tag, tag, tag, tag))


def para(tag):
    return '<w:p><w:pPr><w:bidi/><w:jc w:val="left"/></w:pPr>%s</w:p>' % runs(tag)


LTR = ('<w:p><w:pPr><w:bidi w:val="0"/><w:jc w:val="left"/></w:pPr>'
       '<w:r><w:t>LtrBox WID F</w:t></w:r><w:r><w:t>o</w:t></w:r><w:r><w:t>cal Point</w:t></w:r></w:p>')

DRAWINGML_BOX = (
    '<w:r %s><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing>'
    '<wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="251659264" '
    'behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>'
    '<wp:positionH relativeFrom="column"><wp:posOffset>0</wp:posOffset></wp:positionH>'
    '<wp:positionV relativeFrom="paragraph"><wp:posOffset>228600</wp:posOffset></wp:positionV>'
    '<wp:extent cx="3657600" cy="914400"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapTopAndBottom/>'
    '<wp:docPr id="1" name="DrawingBox"/><wp:cNvGraphicFramePr/>'
    '<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
    '<wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="3657600" cy="914400"/></a:xfrm>'
    '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:noFill/><a:ln w="6350"><a:solidFill><a:srgbClr val="000000"/>'
    '</a:solidFill></a:ln></wps:spPr><wps:txbx><w:txbxContent>%s%s</w:txbxContent></wps:txbx>'
    '<wps:bodyPr rot="0" vert="horz" wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720" anchor="t"/>'
    '</wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>'
    '<mc:Fallback><w:pict><v:rect style="position:absolute;margin-left:0;margin-top:18pt;width:288pt;height:72pt;'
    'z-index:251659264" strokeweight=".5pt"><v:textbox><w:txbxContent>%s%s</w:txbxContent></v:textbox></v:rect>'
    '</w:pict></mc:Fallback></mc:AlternateContent></w:r>'
    % (NS, para('Drawing'), LTR.replace('LtrBox', 'LtrDrawing'),
       para('Drawing'), LTR.replace('LtrBox', 'LtrDrawing')))

VML_BOX = (
    '<w:r %s><w:pict><v:rect style="position:absolute;margin-left:0;margin-top:18pt;width:288pt;height:72pt;'
    'z-index:251660288" strokeweight=".5pt"><v:textbox><w:txbxContent>%s%s</w:txbxContent></v:textbox>'
    '</v:rect></w:pict></w:r>'
    % (NS, para('Vml'), LTR.replace('LtrBox', 'LtrVml')))


def main():
    d = docx.Document()
    body = d.element.body
    # w:bidi stands before w:docGrid, as the schema orders them.
    body.sectPr.find(docx.oxml.ns.qn('w:docGrid')).addprevious(parse_xml('<w:bidi %s/>' % NS))
    body.insert(0, parse_xml(para('Body').replace('<w:p>', '<w:p %s>' % NS, 1)))
    body.insert(1, parse_xml(LTR.replace('LtrBox', 'LtrBody').replace('<w:p>', '<w:p %s>' % NS, 1)))
    anchor = d.add_paragraph('Anchor of the DrawingML text box.')
    anchor._p.append(parse_xml(DRAWINGML_BOX))
    d.add_paragraph()
    d.add_paragraph()
    anchor = d.add_paragraph('Anchor of the VML text box.')
    anchor._p.append(parse_xml(VML_BOX))
    d.save('rtl-runs.docx')


main()
