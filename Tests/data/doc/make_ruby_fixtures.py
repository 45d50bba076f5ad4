#!/usr/bin/python3
"""Regenerates the phonetic-guide and combined-character .doc fixtures.

  ruby.doc      python-docx (Debian's python3-docx) writes ruby.docx, whose
                runs carry w:ruby phonetic guides: Japanese words, one guide
                per character, a Latin word and a bold base text;
                LibreOffice converts it to "MS Word 97". Word 97-2003 keeps
                a phonetic guide as an EQ field without a result:
                EQ \\* jc2 \\* "Font:..." \\* hps10 \\o\\ad(\\s\\up 10(guide),base).
  combined.doc  LibreOffice converts combined.fodt (characters combined in
                one place, text-combine="letters") to "MS Word 97": an EQ
                \\o(\\s\\up ..(..),\\s\\do ..(..)) field with its result.

Run it from any folder: the files are written beside this script (ruby.docx
is made in a temporary folder and not kept).
"""
import os
import shutil
import subprocess
import tempfile

import docx
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls

HERE = os.path.dirname(os.path.abspath(__file__))
W = nsdecls('w')


def ruby(paragraph, base, guide, bold=False):
    rpr = '<w:rPr><w:b/></w:rPr>' if bold else ''
    paragraph._p.append(parse_xml(
        '<w:r %s><w:ruby><w:rubyPr><w:rubyAlign w:val="distributeSpace"/><w:hps w:val="10"/>'
        '<w:hpsRaise w:val="18"/><w:hpsBaseText w:val="21"/><w:lid w:val="ja-JP"/></w:rubyPr>'
        '<w:rt><w:r><w:rPr><w:sz w:val="10"/></w:rPr><w:t>%s</w:t></w:r></w:rt>'
        '<w:rubyBase><w:r>%s<w:t>%s</w:t></w:r></w:rubyBase></w:ruby></w:r>' % (W, guide, rpr, base)))


def make_ruby_docx(path):
    d = docx.Document()
    d.element.body.clear_content()
    p = d.add_paragraph('日本語の')
    ruby(p, '漢字', 'かんじ')
    p.add_run('を読む。')
    p = d.add_paragraph()
    ruby(p, '東', 'とう')
    ruby(p, '京', 'きょう')
    p.add_run('へ行く')
    p = d.add_paragraph('Word ')
    ruby(p, 'base', 'guide')
    p.add_run(' end')
    p = d.add_paragraph('太字は')
    ruby(p, '太字', 'ふとじ', bold=True)
    p.add_run('です')
    d.save(path)


def to_doc(source, work):
    subprocess.run(['soffice', '--headless', '--norestore', '-env:UserInstallation=file://' + work + '/profile',
                    '--convert-to', 'doc:MS Word 97', '--outdir', work, source], check=True)
    name = os.path.splitext(os.path.basename(source))[0] + '.doc'
    shutil.copy(os.path.join(work, name), os.path.join(HERE, name))


with tempfile.TemporaryDirectory() as work:
    make_ruby_docx(os.path.join(work, 'ruby.docx'))
    to_doc(os.path.join(work, 'ruby.docx'), work)
    to_doc(os.path.join(HERE, 'combined.fodt'), work)
