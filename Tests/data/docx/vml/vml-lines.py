# Makes vml-lines.docx (python-docx, the VML written as raw XML into the
# body's paragraphs).
#
# One page of diagonal VML lines, each in a square of its own placed
# against the page, so that where the ink is tells which way a line runs:
# v:line with "from" and "to" in all four directions (x and y increasing
# and decreasing); lines inside a v:group whose coordorigin is 0,0 and one
# whose coordorigin is not; a straight connector (v:shape of the connector
# type) inside a group, plain and with flip:x, flip:y and both in its style;
# and v:line with flip:x and flip:y in its style, which mirror it in its box
# (LibreOffice draws them so).
import docx
from docx.oxml import parse_xml

NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:v="urn:schemas-microsoft-com:vml" '
      'xmlns:o="urn:schemas-microsoft-com:office:office" '
      'xmlns:w10="urn:schemas-microsoft-com:office:word"')

PAGE = 'mso-position-horizontal-relative:page;mso-position-vertical-relative:page;'
STROKE = 'strokecolor="black" strokeweight="2pt"'

CONNECTOR_TYPE = ('<v:shapetype id="_x0000_t32" coordsize="21600,21600" o:spt="32" o:oned="t" '
                  'path="m,l21600,21600e" filled="f"><v:path arrowok="t" fillok="f" o:connecttype="none"/>'
                  '<o:lock v:ext="edit" shapetype="t"/></v:shapetype>')


def line(x1, y1, x2, y2, extra=''):
    """A line between two points of the page, in points."""
    return ('<v:line style="position:absolute;z-index:251660288;%s%s" from="%spt,%spt" to="%spt,%spt" %s/>'
            % (PAGE, extra, x1, y1, x2, y2, STROKE))


def group(left, top, size, origin, children):
    """A group of size x size points whose coordinates run 0..1000 from ORIGIN."""
    return ('<v:group style="position:absolute;margin-left:%spt;margin-top:%spt;width:%spt;height:%spt;'
            'z-index:251660288;%s" coordorigin="%s,%s" coordsize="1000,1000">%s</v:group>'
            % (left, top, size, size, PAGE, origin[0], origin[1], children))


def gline(x1, y1, x2, y2):
    return '<v:line style="position:absolute" from="%s,%s" to="%s,%s" %s/>' % (x1, y1, x2, y2, STROKE)


def connector(left, top, w, h, flip=''):
    return ('<v:shape type="#_x0000_t32" style="position:absolute;left:%s;top:%s;width:%s;height:%s%s" '
            'o:connectortype="straight" %s/>'
            % (left, top, w, h, (';flip:' + flip) if flip else '', STROKE))


# Squares of 80pt: three columns (90, 250, 410pt across) and four rows
# (100, 230, 360, 490pt down). The comment names how each line runs.
SHAPES = [
    line(90, 100, 170, 180),                      # down-right: top left to bottom right
    line(250, 180, 330, 100),                     # up-right: bottom left to top right
    line(490, 100, 410, 180),                     # down-left: top right to bottom left
    line(170, 310, 90, 230),                      # up-left: bottom right to top left
    line(250, 230, 330, 310, 'flip:x;'),          # down-right, flip:x in the style
    line(410, 310, 490, 230, 'flip:y;'),          # up-right, flip:y in the style
    # Groups: the left half of each runs down-right, the right half up-right.
    group(90, 360, 80, (0, 0), gline(0, 0, 500, 1000) + gline(500, 1000, 1000, 0)),
    group(250, 360, 80, (2000, 3000), gline(2000, 3000, 2500, 4000) + gline(2500, 4000, 3000, 3000)),
    # Straight connectors in a group, each in a quarter of the square.
    group(410, 360, 80, (0, 0),
          CONNECTOR_TYPE + connector(0, 0, 500, 500) + connector(500, 0, 500, 500, 'x')
          + connector(0, 500, 500, 500, 'y') + connector(500, 500, 500, 500, 'x y')),
    line(90, 490, 170, 570),                      # down-right again, lower on the page
]


def main():
    d = docx.Document()
    p = d.add_paragraph('Diagonal VML lines.')
    for s in SHAPES:
        p._p.append(parse_xml('<w:r %s><w:pict>%s</w:pict></w:r>' % (NS, s)))
    d.save('vml-lines.docx')


main()
