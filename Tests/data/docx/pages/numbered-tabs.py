# Makes numbered-tabs.docx: the exhibit list of a budget document's
# contents page. Numbered paragraphs (w:numPr on a list whose level has
# its own tab and indent) carry the tab set "clear 720, num 900, left with
# dot leader 8820, right 9720" (twips) on a 9,360-twip text width and hold
# "<entry><tab>N/A". Beside them: a right stop beyond the right margin
# alone, and a paragraph whose clear stop removes its style's stop.
import copy
import docx
from docx.oxml import parse_xml
from docx.shared import Twips

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'

d = docx.Document()
sec = d.sections[0]
sec.page_width = Twips(12240)
sec.left_margin = Twips(1440)
sec.right_margin = Twips(1440)

numbering = d.part.numbering_part.element
numbering.insert(0, parse_xml(
    '<w:abstractNum %s w:abstractNumId="90"><w:multiLevelType w:val="hybridMultilevel"/>'
    '<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%%1."/>'
    '<w:lvlJc w:val="left"/><w:pPr><w:tabs><w:tab w:val="num" w:pos="720"/></w:tabs>'
    '<w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum>' % W))
numbering.append(parse_xml('<w:num %s w:numId="90"><w:abstractNumId w:val="90"/></w:num>' % W))

style = parse_xml(
    '<w:style %s w:type="paragraph" w:customStyle="1" w:styleId="ExhibitEntry">'
    '<w:name w:val="Exhibit Entry"/><w:basedOn w:val="Normal"/>'
    '<w:pPr><w:tabs><w:tab w:val="left" w:pos="3600"/></w:tabs></w:pPr></w:style>' % W)
d.styles.element.append(style)

TABSET = ('<w:tabs><w:tab w:val="clear" w:pos="720"/><w:tab w:val="num" w:pos="900"/>'
          '<w:tab w:val="left" w:leader="dot" w:pos="8820"/><w:tab w:val="right" w:pos="9720"/></w:tabs>')


def para(ppr, text):
    p = d.add_paragraph()
    p._p.insert(0, parse_xml('<w:pPr %s>%s</w:pPr>' % (W, ppr)))
    parts = text.split('\t')
    r = p.add_run(parts[0])
    for value in parts[1:]:
        r.add_tab()
        r = p.add_run(value)
    return p


d.add_paragraph('Exhibits')
for entry in ('Organizational Chart\tN/A', 'Staffing Plan\t12'):
    para('<w:numPr><w:ilvl w:val="0"/><w:numId w:val="90"/></w:numPr>' + TABSET +
         '<w:ind w:left="900" w:hanging="540"/>', entry)
para('<w:numPr><w:ilvl w:val="0"/><w:numId w:val="90"/></w:numPr>' + TABSET, 'Budget Narrative\tN/A')
para('<w:tabs><w:tab w:val="right" w:pos="9720"/></w:tabs>', 'Beyond the margin\tRight 9720')
para('<w:pStyle w:val="ExhibitEntry"/>', 'Style stop\tat 3600')
para('<w:pStyle w:val="ExhibitEntry"/><w:tabs><w:tab w:val="clear" w:pos="3600"/>'
     '<w:tab w:val="left" w:pos="6480"/></w:tabs>', 'Cleared style stop\tat 6480')
para('<w:pStyle w:val="ExhibitEntry"/><w:tabs><w:tab w:val="clear" w:pos="3600"/></w:tabs>',
     'Only cleared\tdefault stop')
para('<w:pStyle w:val="ExhibitEntry"/><w:tabs><w:tab w:val="left" w:pos="6480"/></w:tabs>',
     'Style and own\tat 3600\tat 6480')
d.save('numbered-tabs.docx')
