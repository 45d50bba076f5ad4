#!/usr/bin/env python3
"""Both converting hosts, qelconvert and fmxconvert, in the situations a
user meets: names as the system gives them, the standard input and output,
pipes, a FIFO nobody writes, outputs that cannot be made. One table of
cases runs through each tool; where both tools meet the same situation they
must say the same words (after their names).

  convert_tools_check.py --qelconvert PATH --fmxconvert PATH --sample DOCX --picture-docx DOCX

Exit status 0 when every case passed, 1 otherwise; each failure is printed.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SAMPLE_WORDS = "Pop-up lomo waistcoat"


def run(program, args, stdin=None, cwd=None):
    return subprocess.run([program] + args, input=stdin, capture_output=True, cwd=cwd, timeout=300)


def said(result, tool):
    """What the tool said on standard error, its name taken off each line."""
    prefix = tool.encode() + b": "
    return b"\n".join(l[len(prefix):] if l.startswith(prefix) else l for l in result.stderr.splitlines())


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--qelconvert", required=True)
    ap.add_argument("--fmxconvert", required=True)
    ap.add_argument("--sample", required=True, help="a DOCX whose text starts with the sample's words")
    ap.add_argument("--picture-docx", required=True, help="a DOCX holding a picture")
    args = ap.parse_args()
    tools = {"qelconvert": os.path.abspath(args.qelconvert), "fmxconvert": os.path.abspath(args.fmxconvert)}
    sample = os.path.abspath(args.sample)
    picture = os.path.abspath(args.picture_docx)
    failures = []
    # What each tool said per shared situation, to compare the words.
    words = {}

    def fail(case, tool, why, result=None):
        extra = ""
        if result is not None:
            extra = " (exit %d: %s)" % (result.returncode, result.stderr.decode("utf-8", "replace").strip()[-300:])
        failures.append("%s, %s: %s%s" % (case, tool, why, extra))

    def expect_text(path, case, tool, result):
        if result.returncode != 0:
            return fail(case, tool, "failed", result)
        try:
            with open(path, "rb") as f:
                text = f.read().decode("utf-8-sig")
        except OSError as e:
            return fail(case, tool, "no output: %s" % e)
        if SAMPLE_WORDS not in text:
            fail(case, tool, "the output lacks the sample's words")

    def expect_refusal(case, tool, result, words_wanted, work, before):
        if result.returncode != 1:
            return fail(case, tool, "exit %d, not 1" % result.returncode, result)
        for w in words_wanted:
            if w not in result.stderr:
                fail(case, tool, "the message lacks %r" % w, result)
        after = sorted(os.listdir(work))
        if after != before:
            fail(case, tool, "a failure changed the folder: %r -> %r" % (before, after))
        words.setdefault(case, {})[tool] = said(result, tool).replace(work, b"WORK")

    for tool, program in tools.items():
        work = tempfile.mkdtemp(prefix="qel-tools-")
        try:
            w = work.encode()
            # Names that are no UTF-8 (an older disk's Latin-1): read and
            # written under the very bytes given, and so named in messages.
            latin = w + b"/caf\xe9.docx"
            shutil.copyfile(sample, latin)
            out = w + b"/r\xe9sum\xe9.txt"
            r = run(program, [latin, out])
            expect_text(out, "names as bytes", tool, r)
            if any(b"\xef\xbf\xbd" in n for n in os.listdir(w)):
                fail("names as bytes", tool, "a file named with U+FFFD appeared")
            before = sorted(os.listdir(w))
            r = run(program, [w + b"/caf\xe9-missing.docx", w + b"/x.txt"])
            expect_refusal("a missing input named in bytes", tool, r, [b"caf\xe9-missing.docx", b"No such file"],
                           w, before)
            # The standard output (a pipe here) takes the text.
            r = run(program, [sample.encode(), b"/dev/stdout"])
            if r.returncode != 0 or SAMPLE_WORDS.encode() not in r.stdout:
                fail("/dev/stdout", tool, "no text on the standard output", r)
            # The standard input, a pipe: read once into memory.
            with open(sample, "rb") as f:
                data = f.read()
            r = run(program, [b"/dev/stdin", w + b"/piped.txt"], stdin=data)
            expect_text(w + b"/piped.txt", "/dev/stdin from a pipe", tool, r)
            # A FIFO no process writes: refused, not read as empty.
            fifo = w + b"/nobody.fifo"
            os.mkfifo(fifo)
            before = sorted(os.listdir(w))
            r = run(program, [fifo, w + b"/fifo.txt"])
            expect_refusal("a FIFO no process writes", tool, r, [b"nobody.fifo", b"It is a FIFO that no process writes"],
                           w, before)
            os.unlink(fifo)
            # A PDF that cannot be made names the file and the cause.
            before = sorted(os.listdir(w))
            r = run(program, [sample.encode(), w + b"/missing/out.pdf"])
            expect_refusal("a PDF in a missing folder", tool, r,
                           [b"Cannot create file \"" + w + b"/missing/out.pdf\". No such file or directory"], w, before)
            fifo = w + b"/unread.pdf"
            os.mkfifo(fifo)
            before = sorted(os.listdir(w))
            r = run(program, [sample.encode(), fifo])
            expect_refusal("a PDF onto a FIFO no process reads", tool, r,
                           [b"Cannot create file \"" + fifo + b"\". It is a FIFO that no process reads"], w, before)
            os.unlink(fifo)
            os.mkdir(w + b"/folder.pdf")
            before = sorted(os.listdir(w))
            r = run(program, [sample.encode(), w + b"/folder.pdf"])
            expect_refusal("a PDF onto a folder", tool, r, [b"Cannot create file \"" + w + b"/folder.pdf\""], w, before)
            if tool == "qelconvert":
                # The page and its pictures folder: one save. A re-save
                # leaves one copy of each picture; a page named in bytes
                # names its folder so; a folder that cannot be made says
                # why and leaves nothing.
                page = w + b"/p\xe9.html"
                for _ in range(2):
                    r = run(program, [picture.encode(), page])
                if r.returncode != 0:
                    fail("an HTML page twice", tool, "failed", r)
                files = sorted(os.listdir(w + b"/p\xe9_files")) if os.path.isdir(w + b"/p\xe9_files") else []
                if files != [b"Pict1.gif"]:
                    fail("an HTML page twice", tool, "its pictures folder holds %r" % files)
                try:
                    with open(page, "rb") as f:
                        shown = f.read()
                except OSError:
                    shown = b""
                if b'src="p%E9_files/Pict1.gif"' not in shown:
                    fail("an HTML page twice", tool, "the page does not show p%E9_files/Pict1.gif")
                with open(w + b"/blocked_files", "wb") as f:
                    f.write(b"not a folder")
                before = sorted(os.listdir(w))
                r = run(program, [picture.encode(), w + b"/blocked.html"])
                expect_refusal("an HTML page whose pictures folder cannot be made", tool, r,
                               [b"Cannot create folder \"" + w + b"/blocked_files/\". Not a directory"], w, before)
                before = sorted(os.listdir(w))
                r = run(program, [picture.encode(), w + b"/missing/page.html"])
                expect_refusal("an HTML page in a missing folder", tool, r,
                               [b"Cannot create file \"" + w + b"/missing/page.html\". No such file or directory"], w,
                               before)
        finally:
            shutil.rmtree(work, ignore_errors=True)

    # The shared situations in the same words (the scratch folder aside).
    for case, by_tool in words.items():
        if len(by_tool) == 2 and by_tool["qelconvert"] != by_tool["fmxconvert"]:
            failures.append("%s: the tools say different things: %r / %r" % (case, by_tool["qelconvert"],
                                                                            by_tool["fmxconvert"]))
    for f in failures:
        print("FAIL " + f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
