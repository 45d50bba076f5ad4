#!/usr/bin/env python3
"""Makes two-reviewers.docx: a document with tracked changes of two reviewers, as LibreOffice writes them.

LibreOffice (headless, through UNO, with a private profile) writes the
original text without tracking: three paragraphs, a 2x2 table and a closing
paragraph. Then, with changes recorded, reviewer "Alice Archer" inserts and
deletes words (one replacement inside a table cell), and reviewer "Bob
Baker" inserts and deletes other words, deletes a word inside one of
Alice's insertions and makes a word bold. The document is saved as DOCX
("MS Word 2007 XML").

    python3 make_two_reviewers.py     (needs soffice and python3-uno)
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue

HERE = os.path.dirname(os.path.abspath(__file__))
ORIGINAL = [
    "Orders are paid by bank transfer, not by post.",
    "The supplier sends the goods within ten days of the order.",
    "Complaints are answered by the customer service team.",
    None,  # the table
    "Prices include tax and delivery.",
]
TABLE = [["Item", "Price"], ["Paper", "Ten euros"]]


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def set_author(ctx, given, family):
    provider = ctx.ServiceManager.createInstanceWithContext("com.sun.star.configuration.ConfigurationProvider", ctx)
    access = provider.createInstanceWithArguments(
        "com.sun.star.configuration.ConfigurationUpdateAccess", (prop("nodepath", "/org.openoffice.UserProfile/Data"),))
    access.setPropertyValue("givenname", given)
    access.setPropertyValue("sn", family)
    access.commitChanges()


def find(doc, what, nth=0):
    desc = doc.createSearchDescriptor()
    desc.SearchString = what
    desc.SearchCaseSensitive = True
    found = doc.findAll(desc)
    if found.getCount() <= nth:
        raise RuntimeError("not found: " + what)
    return found.getByIndex(nth)


def insert_before(doc, anchor, text):
    r = find(doc, anchor)
    r.getText().insertString(r.getStart(), text, False)


def insert_after(doc, anchor, text):
    r = find(doc, anchor)
    r.getText().insertString(r.getEnd(), text, False)


def delete(doc, what, nth=0):
    find(doc, what, nth).setString("")


def build(ctx, out):
    desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    doc = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, (prop("Hidden", True),))
    text = doc.getText()
    cursor = text.createTextCursor()
    for i, para in enumerate(ORIGINAL):
        if para is None:
            table = doc.createInstance("com.sun.star.text.TextTable")
            table.initialize(2, 2)
            text.insertTextContent(cursor, table, False)
            for r, row in enumerate(TABLE):
                for c, value in enumerate(row):
                    table.getCellByName("AB"[c] + str(r + 1)).setString(value)
            continue
        text.insertString(cursor, para, False)
        if i + 1 < len(ORIGINAL) and ORIGINAL[i + 1] is not None:
            text.insertControlCharacter(cursor, 0, False)
    doc.RecordChanges = True

    set_author(ctx, "Alice", "Archer")
    insert_before(doc, "bank transfer", "invoice or cheque or ")
    insert_after(doc, "within ten", " working")
    delete(doc, "customer ")
    cell = doc.getTextTables().getByIndex(0).getCellByName("B2")
    cell_text = cell.getText()
    c = cell_text.createTextCursor()
    c.gotoStart(False)
    c.goRight(3, True)
    c.setString("")
    c.gotoStart(False)
    cell_text.insertString(c, "Twelve", False)
    insert_after(doc, "tax and delivery.", " Returns are free.")

    set_author(ctx, "Bob", "Baker")
    insert_after(doc, "are answered", " promptly")
    delete(doc, "tax and ")
    delete(doc, "cheque or ")
    find(doc, "goods").setPropertyValue("CharWeight", 150.0)
    insert_before(doc, "Paper", "White ")

    doc.storeToURL(uno.systemPathToFileUrl(os.path.abspath(out)), (prop("FilterName", "MS Word 2007 XML"),))
    doc.close(True)
    try:
        desktop.terminate()
    except Exception:
        pass


def main():
    work = tempfile.mkdtemp()
    pipe = "qel_two_reviewers_%d" % os.getpid()
    profile = uno.systemPathToFileUrl(os.path.join(work, "lo-profile"))
    office = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
                               "-env:UserInstallation=" + profile, "--accept=pipe,name=%s;urp;" % pipe],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    status = 0
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        ctx = None
        for _ in range(1200):
            try:
                ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                time.sleep(0.1)
        if ctx is None:
            raise RuntimeError("LibreOffice did not accept a connection")
        build(ctx, os.path.join(HERE, "two-reviewers.docx"))
        office.wait(timeout=60)
    except BaseException:
        import traceback
        traceback.print_exc()
        status = 1
    if office.poll() is None:
        os.kill(office.pid, signal.SIGKILL)
    shutil.rmtree(work, ignore_errors=True)
    sys.exit(status)


if __name__ == "__main__":
    main()
