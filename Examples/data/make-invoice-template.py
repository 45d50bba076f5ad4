#!/usr/bin/env python3
"""Makes invoice-template.docx, the template of Examples/using/report_forms.cpp,
and two more the program runs on: invoice-groups-template.docx (group bands
and a grand total) and invoice-mistake-template.docx (a band mistake).

Three bands, each a comment over the paragraph it repeats:
  Customers  (dataset: Customers)               "Invoice for <name>"
  Orders     (parentband: Customers, dataset: Orders)
                                                 "<item>: <amount \\* mask:0.00>"
  Total      (parentband: Customers)             "Total <=Orders.amount|sum \\* mask:#,##0.00 \\* bold:TRUE>
                                                  for <=Orders.amount|count \\* mask:0> items"
The child bands follow their parent's paragraph (a child inside its
parent's range would be printed with the parent's record too). A formula
field prints numbers with two decimals unless it has a mask.

invoice-groups-template.docx prints the same invoices with group bands:
  Invoice    (type: groupheader, condition: =name) "Invoice for <name>"
  Customers  (dataset: Customers)                   "Customer number <id \\* mask:0>"
  Orders     (parentband: Customers, dataset: Orders) as above
  Total      (type: groupfooter)                    the total line as above
  AllInvoices (type: reportfooter)                  "All invoices <sum> for <count> items"
A group footer totals its group; the report footer totals every record.

invoice-mistake-template.docx is the first template with the Orders
band's comment covering the Total paragraph too: the report refuses to
run and says why.
Run: python3 make-invoice-template.py (writes beside this script).
"""
import os
import zipfile
from xml.sax.saxutils import escape, quoteattr

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'


def field(instr, shown):
    return '<w:fldSimple w:instr=%s><w:r><w:t>%s</w:t></w:r></w:fldSimple>' % (quoteattr(instr), escape(shown))


def text(t):
    return '<w:r><w:t xml:space="preserve">%s</w:t></w:r>' % escape(t)


ORDER_LINE = [field(' MERGEFIELD item ', '<<item>>'), text(': '),
              field(' MERGEFIELD amount \\* mask:0.00 ', '<<amount>>')]
TOTAL_LINE = [field(' MERGEFIELD "=Orders.amount|sum" \\* mask:#,##0.00 \\* bold:TRUE ', '<<sum>>'),
              text(' for '), field(' MERGEFIELD "=Orders.amount|count" \\* mask:0 ', '<<count>>'), text(' items')]

GROUP_PARAS = [
    ([], [text('Invoices (outside every band: not printed)')]),
    (['-band', 'name: Invoice', 'type: groupheader', 'condition: =name'],
     [text('Invoice for '), field(' MERGEFIELD name ', '<<name>>')]),
    (['-band', 'name: Customers', 'dataset: Customers'],
     [text('Customer number '), field(' MERGEFIELD id \\* mask:0 ', '<<id>>')]),
    (['-band', 'name: Orders', 'parentband: Customers', 'dataset: Orders'], ORDER_LINE),
    (['-band', 'name: Total', 'type: groupfooter'], [text('Total ')] + TOTAL_LINE),
    (['-band', 'name: AllInvoices', 'type: reportfooter'], [text('All invoices ')] + TOTAL_LINE),
]

PARAS = [
    ([], [text('Invoices (outside every band: not printed)')]),
    (['-band', 'name: Customers', 'dataset: Customers'],
     [text('Invoice for '), field(' MERGEFIELD name ', '<<name>>')]),
    (['-band', 'name: Orders', 'parentband: Customers', 'dataset: Orders'],
     [field(' MERGEFIELD item ', '<<item>>'), text(': '),
      field(' MERGEFIELD amount \\* mask:0.00 ', '<<amount>>')]),
    (['-band', 'name: Total', 'parentband: Customers'],
     [text('Total '), field(' MERGEFIELD "=Orders.amount|sum" \\* mask:#,##0.00 \\* bold:TRUE ', '<<sum>>'),
      text(' for '), field(' MERGEFIELD "=Orders.amount|count" \\* mask:0 ', '<<count>>'), text(' items')]),
]


def write(name, paras, reach=None):
    """Writes the template NAME; REACH maps a comment's paragraph to the
    paragraph its range ends in (each ends in its own otherwise)."""
    reach = reach or {}
    body, comments = '', ''
    ends = {}
    for cid, (lines, runs) in enumerate(paras):
        if lines:
            ends.setdefault(reach.get(cid, cid), []).append(cid)
    for cid, (lines, runs) in enumerate(paras):
        inner = ''.join(runs)
        if lines:
            comments += ('<w:comment w:id="%d" w:author="QEL" w:initials="Q">' % cid +
                         ''.join('<w:p>%s</w:p>' % text(l) for l in lines) + '</w:comment>')
            inner = '<w:commentRangeStart w:id="%d"/>' % cid + inner
        for end in ends.get(cid, []):
            inner += ('<w:commentRangeEnd w:id="%d"/>' % end + '<w:r><w:commentReference w:id="%d"/></w:r>' % end)
        body += '<w:p>' + inner + '</w:p>'
    parts = {
        '[Content_Types].xml':
            '<?xml version="1.0" encoding="UTF-8"?>'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
            'wordprocessingml.document.main+xml"/>'
            '<Override PartName="/word/comments.xml" ContentType="application/vnd.openxmlformats-officedocument.'
            'wordprocessingml.comments+xml"/></Types>',
        '_rels/.rels':
            '<?xml version="1.0" encoding="UTF-8"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'officeDocument" Target="word/document.xml"/></Relationships>',
        'word/_rels/document.xml.rels':
            '<?xml version="1.0" encoding="UTF-8"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'comments" Target="comments.xml"/></Relationships>',
        'word/document.xml':
            '<?xml version="1.0" encoding="UTF-8"?><w:document %s><w:body>%s<w:sectPr/></w:body></w:document>'
            % (W, body),
        'word/comments.xml': '<?xml version="1.0" encoding="UTF-8"?><w:comments %s>%s</w:comments>' % (W, comments),
    }
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            info = zipfile.ZipInfo(name, (2026, 1, 1, 0, 0, 0))  # the same bytes at every run
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)



def main():
    write('invoice-template.docx', PARAS)
    write('invoice-groups-template.docx', GROUP_PARAS)
    write('invoice-mistake-template.docx', PARAS, {2: 3})


if __name__ == '__main__':
    main()
