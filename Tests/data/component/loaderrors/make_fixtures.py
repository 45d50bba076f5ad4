#!/usr/bin/python3
"""Regenerates the fixtures of the load-error tests (TestVersoLoadErrors.cpp).

A sound letter made by python-docx (Debian's python3-docx), the same letter
converted by LibreOffice headless, and damaged copies of them:

  letter.docx      python-docx: "Hello world" in the body, "Head text" in
                   the header (word/header1.xml)
  letter.odt       LibreOffice's ODT of letter.docx
  letter.rtf       LibreOffice's RTF of letter.docx
  letter.pdf       LibreOffice's PDF of letter.docx
  nodoc.docx       letter.docx without word/document.xml
  cutdoc.docx      letter.docx with word/document.xml cut in half
  mismatch.docx    letter.docx whose word/document.xml closes w:body with
                   </w:bod>
  badstyles.docx   letter.docx whose word/styles.xml closes a w:style with
                   </w:styl>
  badheader.docx   letter.docx with word/header1.xml cut in half
  nocontent.odt    letter.odt without content.xml

The Word 95 file (word95.doc, Word 6.0/95 format, FIB version 101) is
apache/poi test-data/document/Word95.doc (Apache-2.0), copied unchanged
from the development corpus: LibreOffice 7.4 no longer writes that
format. The Word 2.0 file the tests use is Tests/data/doc/poi-word2.doc.

Run from this folder: ./make_fixtures.py
"""
import os
import shutil
import subprocess
import tempfile
import zipfile

import docx

HERE = os.path.dirname(os.path.abspath(__file__))


def make_letter(path):
    d = docx.Document()
    d.add_paragraph("Hello world")
    d.sections[0].header.paragraphs[0].text = "Head text"
    d.save(path)


def convert(src, target, outdir):
    with tempfile.TemporaryDirectory() as profile:
        subprocess.run(
            ["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
             "--convert-to", target, "--outdir", outdir, src],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)


def rewrite(src, out, change):
    """Copies the ZIP package src to out, each entry through change(name,
    data): None leaves the entry out."""
    with zipfile.ZipFile(src) as zin, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as zout:
        for info in zin.infolist():
            data = change(info.filename, zin.read(info.filename))
            if data is not None:
                zout.writestr(info, data)


def only(part, fn):
    return lambda name, data: fn(data) if name == part else data


def main():
    letter = os.path.join(HERE, "letter.docx")
    make_letter(letter)
    convert(letter, "odt", HERE)
    convert(letter, "rtf", HERE)
    convert(letter, "pdf", HERE)
    out = lambda name: os.path.join(HERE, name)
    rewrite(letter, out("nodoc.docx"), lambda name, data: None if name == "word/document.xml" else data)
    rewrite(letter, out("cutdoc.docx"), only("word/document.xml", lambda d: d[: len(d) // 2]))
    rewrite(letter, out("mismatch.docx"),
            only("word/document.xml", lambda d: d.replace(b"</w:body>", b"</w:bod>", 1)))
    rewrite(letter, out("badstyles.docx"),
            only("word/styles.xml", lambda d: d.replace(b"</w:style>", b"</w:styl>", 1)))
    rewrite(letter, out("badheader.docx"), only("word/header1.xml", lambda d: d[: len(d) // 2]))
    rewrite(out("letter.odt"), out("nocontent.odt"), lambda name, data: None if name == "content.xml" else data)
    corpus = os.path.join(HERE, "..", "..", "..", "..", "..", "shared", "corpus", "doc", "poi-Word95.doc")
    if os.path.exists(corpus):
        shutil.copyfile(corpus, out("word95.doc"))


if __name__ == "__main__":
    main()
