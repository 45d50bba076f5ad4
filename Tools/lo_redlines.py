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

When LibreOffice ends or drops its connection during a file (it now and then
does on a loaded machine), it is started afresh and that file is judged once
more; only what the second start reports counts.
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


class Office:
    """One LibreOffice process of this script's and the connection to it."""

    def __init__(self, work):
        self.work = work
        self.starts = 0
        self.process = None
        self.ctx = None

    def start(self):
        self.starts += 1
        pipe = "qel_redlines_%d_%d" % (os.getpid(), self.starts)
        # A start after a lost one takes a profile of its own: the lost one
        # may have left its profile half written.
        name = "lo-profile" if self.starts == 1 else "lo-profile-%d" % self.starts
        profile = uno.systemPathToFileUrl(os.path.join(self.work, name))
        env = dict(os.environ)
        env["SAL_USE_VCLPLUGIN"] = "svp"
        self.process = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore", "--nologo",
                                         "--nodefault", "--nolockcheck", "-env:UserInstallation=" + profile,
                                         "--accept=pipe,name=%s;urp;" % pipe],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        self.ctx = connect(self.process, pipe)

    def alive(self):
        if self.process is None or self.process.poll() is not None:
            return False
        try:
            self.ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx)
            return True
        except Exception:
            return False

    def stop(self, ask=True):
        """Asks LibreOffice to end (ask) and kills what is left of it after a
        minute, or kills it at once."""
        if self.process is None:
            return
        if ask:
            try:
                self.ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx).terminate()
            except Exception:
                pass
            try:
                self.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                pass
        if self.process.poll() is None:
            kill_tree(self.process.pid)
            self.process.wait()
        self.process = None
        self.ctx = None


def remove_lock_of(path):
    """Removes the lock file a lost LibreOffice left beside PATH: with it
    there, the next load of PATH would fail."""
    folder, name = os.path.split(os.path.abspath(path))
    try:
        os.remove(os.path.join(folder, ".~lock.%s#" % name))
    except OSError:
        pass


def kill_tree(pid):
    """Kills PID and every process under it (soffice starts soffice.bin as a
    child of its own)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        # The field after the parenthesised name: state, then the parent.
        fields = stat[stat.rfind(")") + 2:].split()
        if len(fields) > 1:
            children.setdefault(int(fields[1]), []).append(int(entry))
    todo, tree = [pid], []
    while todo:
        p = todo.pop()
        tree.append(p)
        todo.extend(children.get(p, []))
    for p in tree:
        try:
            os.kill(p, signal.SIGKILL)
        except OSError:
            pass


def main():
    work = os.path.abspath(sys.argv[1])
    files = sys.argv[2:]
    os.makedirs(work, exist_ok=True)
    office = Office(work)
    status = 0
    try:
        office.start()
        for f in files:
            for attempt in (1, 2):
                try:
                    judge(office.ctx, f, work)
                    line = "ok\t%s" % f
                    break
                except Exception as e:
                    line = "error\t%s\t%s: %s" % (f, type(e).__name__, str(e).replace("\n", " "))
                    if attempt == 2 or office.alive():
                        break
                    # LibreOffice went away during this file: a fresh one
                    # judges it again.
                    sys.stderr.write("LibreOffice was lost during %s (%s); started afresh\n" % (f, line))
                    office.stop(ask=False)
                    remove_lock_of(f)
                    office.start()
            if line.startswith("error"):
                status = 1
            sys.stdout.write(line + "\n")
            sys.stdout.flush()
        office.stop()
    except BaseException:
        traceback.print_exc()
        status = 2
    if office.process is not None and office.process.poll() is None:
        sys.stdout.flush()
        sys.stderr.flush()
        os.killpg(os.getpgrp(), signal.SIGKILL)
    sys.exit(status)


if __name__ == "__main__":
    main()
