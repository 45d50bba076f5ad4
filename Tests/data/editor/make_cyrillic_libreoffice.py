#!/usr/bin/env python3
"""Makes cyrillic-lo.docm: a Russian document as LibreOffice writes it.

Pages of Russian paragraphs in four fonts and sizes, then a bordered table
whose cells hold several lines of Russian words in those fonts; every
content cell of row N holds "Оплата не MARKER более пятого числа месяца"
with a Latin marker word (Omega, Sigma, Delta, Kappa). The document is
written as HTML, read by LibreOffice into an ODT and saved by it as a
macro-enabled Word document ("MS Word 2007 XML VBA": the DOCM content type).

    python3 make_cyrillic_libreoffice.py     (needs soffice)
"""
import os
import random
import shutil
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
WORDS = ('срок поставки не более десяти дней оплата позднее пятого числа месяца договор '
         'сторона обязуется предоставить услуги качество объём работ исполнитель заказчик').split()
FONTS = [('Liberation Serif', '12pt'), ('DejaVu Sans', '10pt'), ('Liberation Sans', '14pt'),
         ('DejaVu Serif', '11pt')]
MARKERS = ['Omega', 'Sigma', 'Delta', 'Kappa']


def main():
    rnd = random.Random(7)

    def sentence(n):
        return ' '.join(rnd.choice(WORDS) for _ in range(n)).capitalize() + '.'

    html = ['<html><head><meta charset="utf-8"></head><body>']
    for i in range(36):
        font, size = FONTS[i % 4]
        html.append('<p style="font-family:\'%s\'; font-size:%s">%s %s</p>'
                    % (font, size, sentence(12), sentence(9)))
    html.append('<table border="1" cellpadding="4" style="border-collapse:collapse">')
    html.append('<tr><td>Пункт</td><td>Содержание</td></tr>')
    for r, marker in enumerate(MARKERS):
        font, size = FONTS[r % 4]
        text = '%s Оплата не %s более пятого числа месяца %s' % (sentence(14), marker, sentence(10))
        html.append('<tr><td>Пункт %d</td><td style="font-family:\'%s\'; font-size:%s">%s</td></tr>'
                    % (r + 1, font, size, text))
    html.append('</table><p>Конец документа</p></body></html>')

    tmp = tempfile.mkdtemp()
    try:
        src = os.path.join(tmp, 'cyrillic-lo.html')
        with open(src, 'w', encoding='utf-8') as f:
            f.write('\n'.join(html))
        profile = '-env:UserInstallation=file://' + os.path.join(tmp, 'profile')
        subprocess.run(['soffice', profile, '--headless', '--convert-to', 'odt', '--outdir', tmp, src],
                       check=True, capture_output=True)
        subprocess.run(['soffice', profile, '--headless', '--convert-to', 'docm:MS Word 2007 XML VBA',
                        '--outdir', tmp, os.path.join(tmp, 'cyrillic-lo.odt')], check=True, capture_output=True)
        shutil.copy(os.path.join(tmp, 'cyrillic-lo.docm'), os.path.join(HERE, 'cyrillic-lo.docm'))
    finally:
        shutil.rmtree(tmp)


if __name__ == '__main__':
    main()
