#!/usr/bin/env python3
"""LibreOffice's reading of documents with tracked changes, one start for many files.

    lo_redlines.py WORKDIR FILE...

For each FILE LibreOffice (through UNO, headless, with a private profile in
WORKDIR) loads the document three times: as it is, after accepting every
tracked change and after rejecting every one (its own Accept All and Reject
All commands, .uno:AcceptAllTrackedChanges and .uno:RejectAllTrackedChanges).
Beside FILE it writes
    FILE.shown.txt     the text as loaded (deleted text included)
    FILE.accepted.txt  the text after Accept All
    FILE.rejected.txt  the text after Reject All
    FILE.redlines.tsv  one line per tracked change: type TAB author
as LibreOffice's plain-text export writes them (UTF-8 without a byte order
mark, one line per paragraph and per table cell). One line per input on
standard output, in input order: "ok TAB FILE" or "error TAB FILE TAB MESSAGE"
(a document that still has tracked changes after Accept All or Reject All
is an error). The exit status is 0 when every line is "ok". Every process
LibreOffice starts stays in this script's process group, so a stuck run dies
with the group.
"""
import os
import signal
import subprocess
import sys
import time
import traceback

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def connect(office, pipe):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(1200):
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:
            if office.poll() is not None:
                raise RuntimeError("LibreOffice ended before it accepted a connection")
            time.sleep(0.1)
    raise RuntimeError("LibreOffice did not accept a connection")


def text_of(doc, work):
    out = os.path.join(work, "redline-text.txt")
    if os.path.exists(out):
        os.remove(out)
    doc.storeToURL(uno.systemPathToFileUrl(out),
                   (prop("FilterName", "Text (encoded)"), prop("FilterOptions", "UTF8")))
    with open(out, "rb") as f:
        data = f.read().decode("utf-8")
    return data[1:] if data.startswith("\ufeff") else data


def redlines_of(doc):
    res = []
    enum = doc.getRedlines().createEnumeration()
    while enum.hasMoreElements():
        r = enum.nextElement()
        res.append((r.getPropertyValue("RedlineType"), r.getPropertyValue("RedlineAuthor")))
    return res


def write(path, text):
    with open(path, "wb") as f:
        f.write(text.encode("utf-8"))


def judge(ctx, path, work):
    smgr = ctx.ServiceManager
    desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    dispatcher = smgr.createInstanceWithContext("com.sun.star.frame.DispatchHelper", ctx)
    url = uno.systemPathToFileUrl(os.path.abspath(path))
    for key, command in (("shown", None), ("accepted", ".uno:AcceptAllTrackedChanges"),
                         ("rejected", ".uno:RejectAllTrackedChanges")):
        doc = desktop.loadComponentFromURL(url, "_blank", 0, (prop("Hidden", True),))
        if doc is None:
            raise RuntimeError("LibreOffice could not load the document")
        try:
            if command is None:
                write(path + ".redlines.tsv", "".join("%s\t%s\n" % r for r in redlines_of(doc)))
            else:
                frame = doc.getCurrentController().getFrame()
                dispatcher.executeDispatch(frame, command, "", 0, ())
                left = len(redlines_of(doc))
                if left:
                    raise RuntimeError("%d tracked changes left after %s" % (left, command))
            write(path + "." + key + ".txt", text_of(doc, work))
        finally:
            doc.close(True)


def main():
    work = os.path.abspath(sys.argv[1])
    files = sys.argv[2:]
    os.makedirs(work, exist_ok=True)
    pipe = "qel_redlines_%d" % os.getpid()
    profile = uno.systemPathToFileUrl(os.path.join(work, "lo-profile"))
    env = dict(os.environ)
    env["SAL_USE_VCLPLUGIN"] = "svp"
    office = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
                               "--nolockcheck", "-env:UserInstallation=" + profile,
                               "--accept=pipe,name=%s;urp;" % pipe],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    status = 0
    try:
        ctx = connect(office, pipe)
        for f in files:
            try:
                judge(ctx, f, work)
                line = "ok\t%s" % f
            except Exception as e:
                line = "error\t%s\t%s: %s" % (f, type(e).__name__, str(e).replace("\n", " "))
                status = 1
            sys.stdout.write(line + "\n")
            sys.stdout.flush()
        try:
            ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx).terminate()
        except Exception:
            pass
        office.wait(timeout=60)
    except BaseException:
        traceback.print_exc()
        status = 2
    if office.poll() is None:
        sys.stdout.flush()
        sys.stderr.flush()
        os.killpg(os.getpgrp(), signal.SIGKILL)
    sys.exit(status)


if __name__ == "__main__":
    main()
