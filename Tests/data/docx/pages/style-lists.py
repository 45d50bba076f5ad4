# Makes style-lists.docx: list paragraphs numbered only through their
# paragraph styles ("List Number", "List Bullet"), with plain paragraphs
# between the items.
import docx
d = docx.Document()
d.add_paragraph("Numbered through the style:")
for t in ("Style item alpha", "Style item beta"):
    d.add_paragraph(t, style="List Number")
d.add_paragraph("A plain paragraph between the items.")
d.add_paragraph("Style item gamma", style="List Number")
d.add_paragraph("Bulleted through the style:")
for t in ("Bullet item one", "Bullet item two"):
    d.add_paragraph(t, style="List Bullet")
d.save("style-lists.docx")
