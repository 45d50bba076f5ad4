#!/usr/bin/python3
"""Makes narrow-cells.docx with python-docx (Debian's python3-docx): a
table of three narrow columns whose cells hold Russian sentences that wrap
over several lines below thirty short paragraphs (the wheel brings it into
view), so that words begin lines ("не" ending one line and
"более" beginning the next among them), in two fonts and sizes.

  /usr/bin/python3 make_narrow_cells.py
"""
import os

import docx
from docx.shared import Cm, Pt

HERE = os.path.dirname(os.path.abspath(__file__))

doc = docx.Document()
for i in range(30):
    doc.add_paragraph("Пункт %d: условия договора описаны ниже." % (i + 1))
doc.add_paragraph("Таблица условий")
sentences = [
    "Срок поставки не более десяти рабочих дней с даты оплаты",
    "Оплата не позднее пятого числа месяца не более двух раз",
    "Гарантия не менее двенадцати месяцев со дня подписания акта",
    "Доставка до склада покупателя не более трёх дней",
    "Скидка не более пяти процентов при заказе от ста штук",
    "Возврат товара не позднее четырнадцати дней после получения",
]
table = doc.add_table(rows=2, cols=3)
table.style = "Table Grid"
table.autofit = False
widths = [Cm(3.2), Cm(2.6), Cm(4.1)]
for r, row in enumerate(table.rows):
    for c, cell in enumerate(row.cells):
        cell.width = widths[c]
        run = cell.paragraphs[0].add_run(sentences[r * 3 + c])
        run.font.name = "Liberation Serif" if c != 1 else "DejaVu Sans"
        run.font.size = Pt(12 if c != 1 else 10)
doc.add_paragraph("Конец")
doc.save(os.path.join(HERE, "narrow-cells.docx"))
