#!/usr/bin/env python3
"""Random documents of run content, judged by LibreOffice.

    run_content_sweep.py [--build DIR] [--seeds A-B] [--paras N] [--keep DIR]

For each seed two documents are written with python-docx and raw XML:

  A  paragraphs of random run content: text, non-breaking and optional
     hyphens, carriage returns and line breaks, tabs and positional tabs,
     symbols (w:sym in Wingdings or Symbol), ruby, simple fields of kinds
     the model cannot compute (SEQ, DOCPROPERTY, MERGEFIELD, their results
     in the file), hyperlinks around runs, inline pictures with descriptions
  B  the same kind of content in list items, each list in a random number
     format (ordinals, words, Roman, letters, East Asian, Hebrew, Arabic ...)

and judged so (texts compared line by line after trimming the ends of
lines; LibreOffice's text export is the judge's reading):

  A  our text (qelconvert A.docx A.txt) equals LibreOffice's text of A;
     LibreOffice's text of our DOCX save of A equals its text of A, and
     every picture description of A is in the save
  B  LibreOffice's text of our DOCX save and of our RTF of B equal its text
     of B (list labels included: each number format survives both writers);
     B as RTF by LibreOffice, read by us (qelconvert B.rtf B2.txt), gives
     LibreOffice's text of that RTF without its list labels

A seed's findings are printed with the seed; --keep keeps its files.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import zipfile

import docx
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls
from docx.shared import Pt

WNS = nsdecls("w")
WORDS = ["alpha", "beta", "gamma", "delta", "epsilon", "phone", "call", "line", "word", "Zeta", "eta", "theta"]
FORMATS = ["decimal", "upperRoman", "lowerRoman", "upperLetter", "lowerLetter", "ordinal", "cardinalText",
           "ordinalText", "decimalZero", "decimalEnclosedCircle", "chineseCounting", "chineseLegalSimplified",
           "koreanCounting", "hebrew1", "arabicAlpha"]
# A small picture of the repository's test data.
PNG_FILE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "Tests", "data", "images",
                        "sample.png")


def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def run_xml(rng):
    """One w:r (or a container of runs) of random run content."""
    k = rng.randrange(12)
    word = rng.choice(WORDS)
    if k == 0:
        return '<w:r><w:t>%s</w:t><w:noBreakHyphen/><w:t>%d</w:t></w:r>' % (word, rng.randrange(1000))
    if k == 1:
        return '<w:r><w:t>%s</w:t><w:softHyphen/><w:t>%s</w:t></w:r>' % (word[:2], word[2:] or "x")
    if k == 2:
        return '<w:r><w:t>%s</w:t><w:cr/><w:t>%s</w:t></w:r>' % (word, rng.choice(WORDS))
    if k == 3:
        return '<w:r><w:t>%s</w:t><w:br/></w:r>' % word
    if k == 4:
        return '<w:r><w:tab/><w:t>%s</w:t></w:r>' % word
    if k == 5:
        # Centred and right positional tabs: LibreOffice reads a left one
        # relative to the margin as the start of a new line, ours as a tab.
        return ('<w:r><w:t>%s</w:t><w:ptab w:relativeTo="%s" w:alignment="%s" w:leader="%s"/></w:r>'
                % (word, rng.choice(["margin", "indent"]), rng.choice(["center", "right"]),
                   rng.choice(["none", "dot", "hyphen", "underscore", "middleDot"])))
    if k == 6:
        font = rng.choice(["Wingdings", "Symbol"])
        return '<w:r><w:t xml:space="preserve">%s </w:t><w:sym w:font="%s" w:char="F0%02X"/></w:r>' % (
            word, font, rng.randrange(0x21, 0x7F))
    if k == 7:
        return ('<w:r><w:ruby><w:rubyPr><w:rubyAlign w:val="center"/><w:hps w:val="10"/><w:hpsRaise w:val="18"/>'
                '<w:hpsBaseText w:val="20"/><w:lid w:val="ja-JP"/></w:rubyPr><w:rt><w:r><w:t>%s</w:t></w:r></w:rt>'
                '<w:rubyBase><w:r><w:t>%s</w:t></w:r></w:rubyBase></w:ruby></w:r>' % (word[:2], word))
    if k == 8:
        instr, result = rng.choice([(" SEQ Figure \\* ARABIC ", str(rng.randrange(1, 50))),
                                    (" DOCPROPERTY Company ", "ACME " + word),
                                    (" MERGEFIELD %s " % word, "\u00ab%s\u00bb" % word)])
        return '<w:fldSimple w:instr="%s"><w:r><w:t>%s</w:t></w:r></w:fldSimple>' % (esc(instr), esc(result))
    if k == 9:
        return ('<w:hyperlink w:anchor="_top"><w:r><w:t>%s</w:t><w:noBreakHyphen/><w:t>%s</w:t></w:r></w:hyperlink>'
                % (word, rng.choice(WORDS)))
    return '<w:r><w:t xml:space="preserve">%s </w:t></w:r>' % word


def add_runs(rng, p, n):
    for _ in range(n):
        x = run_xml(rng)
        for el in parse_xml("<w:root %s>%s</w:root>" % (WNS, x)):
            p._p.append(el)


def make_a(rng, path, paras, tmp):
    d = docx.Document()
    png = PNG_FILE
    descrs = []
    for i in range(paras):
        p = d.add_paragraph()
        add_runs(rng, p, rng.randrange(1, 6))
        if rng.random() < 0.25:
            r = p.add_run()
            r.add_picture(png, width=Pt(12))
            docpr = r._r.xpath(".//wp:docPr")[0]
            text = "Figure %d.%d: %s & %s" % (i, rng.randrange(10), rng.choice(WORDS), rng.choice(WORDS))
            docpr.set("descr", text)
            descrs.append(text)
    d.save(path)
    return descrs


def numbering_part(fmts):
    abstract = "".join(
        '<w:abstractNum w:abstractNumId="%d"><w:multiLevelType w:val="singleLevel"/><w:lvl w:ilvl="0">'
        '<w:start w:val="%d"/><w:numFmt w:val="%s"/><w:lvlText w:val="%%1."/><w:lvlJc w:val="left"/>'
        '<w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl></w:abstractNum>' % (i, s, f)
        for i, (f, s) in enumerate(fmts))
    nums = "".join('<w:num w:numId="%d"><w:abstractNumId w:val="%d"/></w:num>' % (i + 1, i) for i in range(len(fmts)))
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:numbering %s>%s%s</w:numbering>'
            % (WNS, abstract, nums))


def make_b(rng, path, paras):
    d = docx.Document()
    fmts = [(rng.choice(FORMATS), rng.randrange(1, 12)) for _ in range(rng.randrange(1, 4))]
    for i in range(paras):
        p = d.add_paragraph()
        num = rng.randrange(len(fmts)) + 1
        p._p.get_or_add_pPr().append(parse_xml(
            '<w:numPr %s><w:ilvl w:val="0"/><w:numId w:val="%d"/></w:numPr>' % (WNS, num)))
        # Ruby too: LibreOffice writes it to RTF as an EQ field whose
        # result is empty, the base text in the instruction.
        add_runs(rng, p, rng.randrange(1, 4))
    d.save(path)
    # The numbering part of python-docx's template replaced by ours.
    tmp = path + ".tmp"
    with zipfile.ZipFile(path) as zin, zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename == "word/numbering.xml":
                data = numbering_part(fmts).encode("utf-8")
            zout.writestr(item, data)
    os.replace(tmp, path)
    return fmts


def lines(text):
    text = text.replace("\ufeff", "").replace("\r\n", "\n").replace("\r", "\n")
    out = [l.strip(" \t") for l in text.split("\n")]
    while out and not out[-1]:
        out.pop()
    return out


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def lo_convert(files, target, outdir):
    """LibreOffice converts FILES, some dozens per start (a long batch is
    more likely to stop halfway)."""
    for i in range(0, len(files), 40):
        try:
            subprocess.run(["soffice", "--headless", "--convert-to", target, "--outdir", outdir] + files[i:i + 40],
                           capture_output=True, timeout=600)
        except subprocess.TimeoutExpired:
            print("LibreOffice took too long over %s ..." % os.path.basename(files[i]))


def diff(a, b):
    for i in range(max(len(a), len(b))):
        x = a[i] if i < len(a) else "<none>"
        y = b[i] if i < len(b) else "<none>"
        if x != y:
            return "line %d: %r vs %r" % (i + 1, x, y)
    return ""


def strip_label(line):
    """A list item's line without the label LibreOffice writes before it."""
    if "." in line:
        head, _, rest = line.partition(".")
        if len(head) <= 12 and " " not in head.strip():
            return rest.strip(" \t")
    return line


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build"))
    ap.add_argument("--seeds", default="1-20")
    ap.add_argument("--paras", type=int, default=12)
    ap.add_argument("--keep")
    args = ap.parse_args(argv)
    host = os.path.join(args.build, "Examples", "qelconvert", "qelconvert")
    a, _, b = args.seeds.partition("-")
    seeds = range(int(a), int(b or a) + 1)
    tmp = tempfile.mkdtemp(prefix="run-content-sweep-")
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")

    def ours(src, dst):
        r = subprocess.run([host, src, dst], capture_output=True, timeout=300, env=env)
        return r.returncode == 0 and os.path.exists(dst)

    originals, saves, rtfs, descrs = [], [], [], {}
    failed = 0
    for s in seeds:
        rng = random.Random(s)
        pa = os.path.join(tmp, "a%d.docx" % s)
        pb = os.path.join(tmp, "b%d.docx" % s)
        descrs[s] = make_a(rng, pa, args.paras, tmp)
        make_b(rng, pb, args.paras)
        originals += [pa, pb]
        for src in (pa, pb):
            base = os.path.splitext(src)[0]
            if not ours(src, base + "-ours.txt") or not ours(src, base + "-save.docx"):
                print("seed %d: qelconvert failed on %s" % (s, os.path.basename(src)))
                failed += 1
            saves.append(base + "-save.docx")
        if not ours(pb, os.path.join(tmp, "b%d-ours.rtf" % s)):
            print("seed %d: qelconvert failed writing RTF" % s)
        rtfs.append(os.path.join(tmp, "b%d-ours.rtf" % s))
    # LibreOffice's readings, one start per target and folder.
    lo_dir = os.path.join(tmp, "lo")
    os.makedirs(lo_dir, exist_ok=True)
    lo_convert(originals + [f for f in saves + rtfs if os.path.exists(f)], "txt:Text (encoded):UTF8", lo_dir)
    lo_rtf = os.path.join(tmp, "lortf")
    os.makedirs(lo_rtf, exist_ok=True)
    lo_convert([os.path.join(tmp, "b%d.docx" % s) for s in seeds], "rtf", lo_rtf)
    rtf_in = [os.path.join(lo_rtf, "b%d.rtf" % s) for s in seeds]
    lo_rtf_txt = os.path.join(tmp, "lortftxt")
    os.makedirs(lo_rtf_txt, exist_ok=True)
    lo_convert([f for f in rtf_in if os.path.exists(f)], "txt:Text (encoded):UTF8", lo_rtf_txt)

    def lo_text(path):
        p = os.path.join(lo_dir, os.path.splitext(os.path.basename(path))[0] + ".txt")
        return lines(read(p)) if os.path.exists(p) else None

    findings = 0
    for s in seeds:
        problems = []
        ref_a = lo_text(os.path.join(tmp, "a%d.docx" % s))
        ref_b = lo_text(os.path.join(tmp, "b%d.docx" % s))
        ours_a = os.path.join(tmp, "a%d-ours.txt" % s)
        if ref_a is None or ref_b is None:
            problems.append("LibreOffice read no original")
        else:
            if os.path.exists(ours_a):
                d = diff(lines(read(ours_a)), ref_a)
                if d:
                    problems.append("A our text: " + d)
            for kind, name, ref in (("A save", "a%d-save" % s, ref_a), ("B save", "b%d-save" % s, ref_b),
                                    ("B rtf", "b%d-ours" % s, ref_b)):
                got = lo_text(os.path.join(tmp, name + ".x"))
                if got is None:
                    problems.append(kind + ": LibreOffice read nothing")
                    continue
                d = diff(got, ref)
                if d:
                    problems.append(kind + ": " + d)
            save = os.path.join(tmp, "a%d-save.docx" % s)
            if os.path.exists(save):
                with zipfile.ZipFile(save) as z:
                    xml = z.read("word/document.xml").decode("utf-8")
                for t in descrs[s]:
                    if 'descr="%s"' % esc(t) not in xml:
                        problems.append("A save: description %r lost" % t)
            lo_rtf_lines = os.path.join(lo_rtf_txt, "b%d.txt" % s)
            rtf = os.path.join(lo_rtf, "b%d.rtf" % s)
            if os.path.exists(rtf) and os.path.exists(lo_rtf_lines):
                mine = os.path.join(tmp, "b%d-fromrtf.txt" % s)
                if ours(rtf, mine):
                    d = diff(lines(read(mine)), [strip_label(l) for l in lines(read(lo_rtf_lines))])
                    if d:
                        problems.append("B LibreOffice's RTF, our text: " + d)
                else:
                    problems.append("B LibreOffice's RTF: qelconvert failed")
        for p in problems:
            print("seed %d: %s" % (s, p))
        findings += len(problems)
        if problems and args.keep:
            os.makedirs(args.keep, exist_ok=True)
            for f in os.listdir(tmp):
                if f.startswith(("a%d" % s, "b%d" % s)):
                    shutil.copy(os.path.join(tmp, f), args.keep)
    print("seeds %s, %d paragraphs each: %d findings, %d conversions failed" % (args.seeds, args.paras, findings, failed))
    shutil.rmtree(tmp, ignore_errors=True)
    return 1 if findings or failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
