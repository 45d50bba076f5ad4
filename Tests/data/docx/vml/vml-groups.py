# Makes footer-group.docx and margin-areas.docx (python-docx, the VML
# written as raw XML into the header, footer and body paragraphs).
#
# footer-group.docx: three pages whose footer is one VML group (coordorigin,
# coordsize), as Word's page-number galleries write it: a straight
# connector across the page and three ovals, the last holding the page
# number (a complex PAGE field storing "1") in its text box; the group is
# placed against the page horizontally and centred in the bottom margin
# area. Nothing else is in the footer.
#
# margin-areas.docx: two pages with different margins on each side. Text
# boxes (v:rect with v:textbox) and a group holding two of them, each
# labelled with a word of its own, placed against each margin area: in the
# body of page 1 (top, left, right, inner, outer and bottom margin areas, by
# offset and by alignment; the inner and outer ones also up and down) and
# in the header and the footer (on both pages).
import docx
from docx.enum.text import WD_BREAK
from docx.oxml import parse_xml
from docx.shared import Inches

NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:v="urn:schemas-microsoft-com:vml" '
      'xmlns:o="urn:schemas-microsoft-com:office:office" '
      'xmlns:w10="urn:schemas-microsoft-com:office:word"')


def field(instr, shown):
    return ('<w:r><w:fldChar w:fldCharType="begin"/></w:r>'
            '<w:r><w:instrText xml:space="preserve"> %s </w:instrText></w:r>'
            '<w:r><w:fldChar w:fldCharType="separate"/></w:r>'
            '<w:r><w:t>%s</w:t></w:r>'
            '<w:r><w:fldChar w:fldCharType="end"/></w:r>' % (instr, shown))


def box(content):
    return ('<v:textbox inset="0,0,0,0"><w:txbxContent><w:p><w:pPr><w:jc w:val="center"/>'
            '<w:spacing w:before="0" w:after="0"/></w:pPr>%s</w:p></w:txbxContent></v:textbox>'
            % content)


def label(word):
    return '<w:r><w:rPr><w:sz w:val="16"/></w:rPr><w:t>%s</w:t></w:r>' % word


CONNECTOR_TYPE = ('<v:shapetype id="_x0000_t32" coordsize="21600,21600" o:spt="32" o:oned="t" '
                  'path="m,l21600,21600e" filled="f"><v:path arrowok="t" fillok="f" o:connecttype="none"/>'
                  '<o:lock v:ext="edit" shapetype="t"/></v:shapetype>')

# The group's coordinates are twentieths of a point: 12240 x 480 is the
# page's width (612pt) by 24pt.
FOOTER_GROUP = (
    '<w:pict>'
    '<v:group id="PageNumberGroup" o:spid="_x0000_s2049" '
    'style="position:absolute;margin-left:0;margin-top:0;width:612pt;height:24pt;z-index:251660288;'
    'mso-position-horizontal-relative:page;mso-position-vertical:center;'
    'mso-position-vertical-relative:bottom-margin-area" coordorigin="0,14400" coordsize="12240,480">'
    + CONNECTOR_TYPE +
    '<v:shape id="PageNumberLine" o:spid="_x0000_s2050" type="#_x0000_t32" '
    'style="position:absolute;left:0;top:14640;width:12240;height:0" o:connectortype="straight" '
    'strokecolor="#7f7f7f" strokeweight="1pt"/>'
    '<v:oval id="PageNumberDot1" o:spid="_x0000_s2051" style="position:absolute;left:5160;top:14520;width:240;height:240" '
    'fillcolor="#7f7f7f" stroked="f"/>'
    '<v:oval id="PageNumberDot2" o:spid="_x0000_s2052" style="position:absolute;left:5520;top:14520;width:240;height:240" '
    'fillcolor="#7f7f7f" stroked="f"/>'
    '<v:oval id="PageNumberBall" o:spid="_x0000_s2053" style="position:absolute;left:5880;top:14400;width:480;height:480" '
    'fillcolor="white" strokecolor="#7f7f7f" strokeweight="1pt">'
    + box(field('PAGE', '1').replace('<w:r>', '<w:r><w:rPr><w:sz w:val="18"/></w:rPr>')) +
    '</v:oval>'
    '</v:group></w:pict>')


def rect(word, style):
    return ('<v:rect style="position:absolute;%s" filled="f" strokecolor="black" strokeweight=".5pt">%s'
            '</v:rect>' % (style, box(label(word))))


def pict(inner):
    return '<w:pict>%s</w:pict>' % inner


def group(style, children):
    return ('<v:group style="position:absolute;%s" coordorigin="0,0" coordsize="1000,1000">%s</v:group>'
            % (style, children))


SIZE = 'width:60pt;height:14pt;z-index:251660288;'

BODY_SHAPES = [
    # By offset from each area's start.
    rect('TopByOffset', 'margin-left:200pt;margin-top:20pt;' + SIZE +
         'mso-position-horizontal-relative:page;mso-position-vertical-relative:top-margin-area'),
    rect('BottomByOffset', 'margin-left:200pt;margin-top:20pt;' + SIZE +
         'mso-position-horizontal-relative:page;mso-position-vertical-relative:bottom-margin-area'),
    rect('LeftByOffset', 'margin-left:10pt;margin-top:200pt;' + SIZE +
         'mso-position-horizontal-relative:left-margin-area;mso-position-vertical-relative:page'),
    rect('RightByOffset', 'margin-left:6pt;margin-top:240pt;' + SIZE +
         'mso-position-horizontal-relative:right-margin-area;mso-position-vertical-relative:page'),
    rect('InnerByOffset', 'margin-left:6pt;margin-top:280pt;' + SIZE +
         'mso-position-horizontal-relative:inner-margin-area;mso-position-vertical-relative:page'),
    rect('OuterByOffset', 'margin-left:10pt;margin-top:320pt;' + SIZE +
         'mso-position-horizontal-relative:outer-margin-area;mso-position-vertical-relative:page'),
    rect('VInnerByOffset', 'margin-left:400pt;margin-top:10pt;' + SIZE +
         'mso-position-horizontal-relative:page;mso-position-vertical-relative:inner-margin-area'),
    rect('VOuterByOffset', 'margin-left:470pt;margin-top:10pt;' + SIZE +
         'mso-position-horizontal-relative:page;mso-position-vertical-relative:outer-margin-area'),
    # By alignment inside each area.
    rect('TopCentred', 'margin-left:320pt;margin-top:0;' + SIZE +
         'mso-position-horizontal-relative:page;mso-position-vertical:center;'
         'mso-position-vertical-relative:top-margin-area'),
    rect('BottomCentred', 'margin-left:320pt;margin-top:0;' + SIZE +
         'mso-position-horizontal-relative:page;mso-position-vertical:center;'
         'mso-position-vertical-relative:bottom-margin-area'),
    rect('LeftCentred', 'margin-left:0;margin-top:400pt;' + SIZE +
         'mso-position-horizontal:center;mso-position-horizontal-relative:left-margin-area;'
         'mso-position-vertical-relative:page'),
    rect('RightCentred', 'margin-left:0;margin-top:440pt;' + SIZE +
         'mso-position-horizontal:center;mso-position-horizontal-relative:right-margin-area;'
         'mso-position-vertical-relative:page'),
    # A group of two boxes in the right margin area, 500pt down the page.
    group('margin-left:4pt;margin-top:500pt;width:64pt;height:40pt;z-index:251660288;'
          'mso-position-horizontal-relative:right-margin-area;mso-position-vertical-relative:page',
          '<v:rect style="position:absolute;left:0;top:0;width:1000;height:400" filled="f" strokeweight=".5pt">'
          + box(label('GroupUpper')) + '</v:rect>'
          '<v:oval style="position:absolute;left:0;top:600;width:1000;height:400" filled="f" strokeweight=".5pt">'
          + box(label('GroupLower')) + '</v:oval>'),
]

HEADER_SHAPES = [
    rect('HeadTop', 'margin-left:0;margin-top:30pt;' + SIZE +
         'mso-position-horizontal:right;mso-position-horizontal-relative:page;'
         'mso-position-vertical-relative:top-margin-area'),
    rect('HeadLeft', 'margin-left:20pt;margin-top:150pt;' + SIZE +
         'mso-position-horizontal-relative:left-margin-area;mso-position-vertical-relative:page'),
    group('margin-left:0;margin-top:0;width:60pt;height:30pt;z-index:251660288;'
          'mso-position-horizontal:center;mso-position-horizontal-relative:outer-margin-area;'
          'mso-position-vertical:center;mso-position-vertical-relative:page',
          '<v:rect style="position:absolute;left:0;top:0;width:1000;height:460" filled="f" strokeweight=".5pt">'
          + box(label('HeadOuterA')) + '</v:rect>'
          '<v:rect style="position:absolute;left:0;top:540;width:1000;height:460" filled="f" strokeweight=".5pt">'
          + box(label('HeadOuterB')) + '</v:rect>'),
]

FOOTER_SHAPES = [
    rect('FootBottom', 'margin-left:100pt;margin-top:40pt;' + SIZE +
         'mso-position-horizontal-relative:page;mso-position-vertical-relative:bottom-margin-area'),
    rect('FootRight', 'margin-left:0;margin-top:650pt;' + SIZE +
         'mso-position-horizontal:center;mso-position-horizontal-relative:right-margin-area;'
         'mso-position-vertical-relative:page'),
    rect('FootInner', 'margin-left:0;margin-top:690pt;' + SIZE +
         'mso-position-horizontal:center;mso-position-horizontal-relative:inner-margin-area;'
         'mso-position-vertical-relative:page'),
]


def add_run(paragraph, xml):
    paragraph._p.append(parse_xml('<w:r %s>%s</w:r>' % (NS, xml)))


def page_setup(section, left, right, top, bottom):
    section.left_margin, section.right_margin = Inches(left), Inches(right)
    section.top_margin, section.bottom_margin = Inches(top), Inches(bottom)
    section.header_distance = section.footer_distance = Inches(0.4)


def footer_group():
    d = docx.Document()
    sec = d.sections[0]
    page_setup(sec, 1, 1, 1, 1)
    add_run(sec.footer.paragraphs[0], FOOTER_GROUP)
    bodies = ['Alpha body on the first sheet.', 'Beta body on the second sheet.',
              'Gamma body on the third sheet.']
    for i, t in enumerate(bodies):
        p = d.add_paragraph(t)
        if i + 1 < len(bodies):
            p.add_run().add_break(WD_BREAK.PAGE)
    d.save('footer-group.docx')


def margin_areas():
    d = docx.Document()
    sec = d.sections[0]
    page_setup(sec, 1.5, 1.0, 1.25, 1.0)
    hp = sec.header.paragraphs[0]
    hp.add_run('Header text.')
    for s in HEADER_SHAPES:
        add_run(hp, pict(s))
    fp = sec.footer.paragraphs[0]
    fp.add_run('Footer text.')
    for s in FOOTER_SHAPES:
        add_run(fp, pict(s))
    p = d.add_paragraph('Anchor paragraph on the first sheet.')
    for s in BODY_SHAPES:
        add_run(p, pict(s))
    p.add_run().add_break(WD_BREAK.PAGE)
    d.add_paragraph('Second sheet.')
    d.save('margin-areas.docx')


footer_group()
margin_areas()
