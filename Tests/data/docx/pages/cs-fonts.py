# Makes three documents whose first paragraph is a run that names a
# complex script font (w:cs) in its w:rFonts, and whose second is plain
# text in the document's default font, over python-docx's template, whose
# defaults take the theme fonts (Latin body font Cambria):
#   cs-only.docx    Latin text, w:cs alone
#   cs-theme.docx   Latin text, w:cs with the theme font attributes (as Word
#                   writes them for many documents)
#   cs-arabic.docx  Arabic text, w:cs
import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn


def make(name, text, **attrs):
    d = docx.Document()
    run = d.add_paragraph().add_run(text)
    rpr = run._r.get_or_add_rPr()
    f = OxmlElement("w:rFonts")
    for k, v in attrs.items():
        f.set(qn("w:" + k), v)
    rpr.insert(0, f)
    d.add_paragraph("Plain text in the default font.")
    d.save(name)


make("cs-only.docx", "Latin text whose run names only a complex script font.", cs="Arial")
make("cs-theme.docx", "Latin text with a complex script font and the theme fonts.",
     cs="Arial", asciiTheme="minorHAnsi", hAnsiTheme="minorHAnsi", eastAsiaTheme="minorHAnsi")
make("cs-arabic.docx", "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645", cs="DejaVu Sans")
