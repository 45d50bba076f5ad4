#!/usr/bin/python3
"""A sweep of random DOCX documents over the room pages give their parts.

    sweep_page_room.py QELCONVERT OUTDIR SEED COUNT [--cache DIR]

Each seed writes one document with python-docx and raw XML: tables without
rows, rows without cells and empty cells anywhere (first in the body, between
paragraphs, first in cells, in headers and footers), headers and footers of
1 to 80 lines on pages of several heights, and bullet levels whose level text
holds number places ("%1" beside the bullet), left, right or centred. Each is
converted by QELCONVERT to text, PDF and DOCX; LibreOffice (through
lo_convert.py, cached in DIR, default OUTDIR/cache) reads the original and our
DOCX to text. Per seed it checks that our text and LibreOffice's text of our
save hold LibreOffice's words of the original in its order (the words of the
body; headers and footers are not compared), and that no page of our PDF
draws a word over another (pdftotext -bbox boxes sharing more than a point
each way). One line per seed with findings, a total line; exit status 1 when
any seed has a finding.
"""
import os, random, re, subprocess, sys
import docx
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls
from docx.shared import Inches
W = nsdecls('w')
WORDS = "alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike november oscar papa".split()

def words(rng, n):
    return " ".join(rng.choice(WORDS) + str(rng.randint(0, 99)) for _ in range(n))

def empty_table(rng):
    kind = rng.choice(["rowless", "cellless", "empty-cell-rows"])
    rows = {"rowless": "", "cellless": "<w:tr></w:tr>",
            "empty-cell-rows": "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"1500\" w:type=\"dxa\"/></w:tcPr><w:p/></w:tc></w:tr>"}[kind]
    return parse_xml('<w:tbl %s><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid><w:gridCol w:w="1500"/></w:tblGrid>%s</w:tbl>' % (W, rows))

def add_bullets(d, rng):
    numbering = d.part.numbering_part.element
    texts = ["%1\u00b7", "%1\u2022", "\u2022%1", "%1", "o%1.", "\u2013 %1"]
    jc = rng.choice(["left", "right", "center"])
    ind = rng.choice([0, 360, 720])
    aid = 700 + rng.randint(0, 99)
    numbering.append(parse_xml('<w:abstractNum %s w:abstractNumId="%d"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="%s"/><w:lvlJc w:val="%s"/><w:pPr><w:ind w:left="%d" w:hanging="%d"/></w:pPr></w:lvl></w:abstractNum>' % (W, aid, rng.choice(texts), jc, ind, ind)))
    numbering.append(parse_xml('<w:num %s w:numId="%d"><w:abstractNumId w:val="%d"/></w:num>' % (W, aid, aid)))
    return aid

def make(path, seed):
    rng = random.Random(seed)
    d = docx.Document()
    sec = d.sections[0]
    if rng.random() < 0.3: sec.page_height = Inches(rng.choice([6, 8, 11, 14]))
    nh = rng.choice([0, 1, 3, 10, 30, 60, 80]); nf = rng.choice([0, 1, 2, 10, 40, 80])
    if nh:
        h = sec.header
        h.paragraphs[0].text = "HEAD " + rng.choice(WORDS)
        for i in range(1, nh): h.add_paragraph("HEAD %s" % rng.choice(WORDS))
        if rng.random() < 0.4: h._element.insert(0, empty_table(rng))
    if nf:
        f = sec.footer
        f.paragraphs[0].text = "FOOT " + rng.choice(WORDS)
        for i in range(1, nf): f.add_paragraph("FOOT %s" % rng.choice(WORDS))
        if rng.random() < 0.3: f._element.append(empty_table(rng))
    bullet = add_bullets(d, rng) if rng.random() < 0.6 else None
    body = d.element.body
    for p in list(body):
        if p.tag.endswith('}p'): body.remove(p)
    for i in range(rng.randint(3, 40)):
        r = rng.random()
        if r < 0.15:
            p = d.add_paragraph("")
            p._p.addprevious(empty_table(rng))
            p._p.getparent().remove(p._p)
        elif r < 0.3:
            t = d.add_table(rows=rng.randint(1, 3), cols=rng.randint(1, 3))
            for row in t.rows:
                for c in row.cells:
                    c.paragraphs[0].text = words(rng, rng.randint(1, 4))
                    if rng.random() < 0.3: c._tc.insert(1, empty_table(rng))
        elif r < 0.5 and bullet:
            p = d.add_paragraph(words(rng, rng.randint(2, 12)))
            p._p.get_or_add_pPr().append(parse_xml('<w:numPr %s><w:ilvl w:val="0"/><w:numId w:val="%d"/></w:numPr>' % (W, bullet)))
        else:
            d.add_paragraph(words(rng, rng.randint(1, 60)))
    if rng.random() < 0.3:
        body.insert(0, empty_table(rng))
    d.save(path)

def norm(text):
    return re.findall(r"[a-z]+[0-9]+", text)

def overlaps(pdf):
    out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True).stdout
    found = []
    for pno, page in enumerate(out.split("<page ")[1:], 1):
        boxes = [(float(a), float(b), float(c), float(e), w) for a, b, c, e, w in re.findall(r'<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>', page)]
        boxes.sort(key=lambda b: b[1])
        for i in range(len(boxes)):
            for j in range(i + 1, len(boxes)):
                a, b = boxes[i], boxes[j]
                if b[1] > a[3]: break
                if min(a[2], b[2]) - max(a[0], b[0]) > 1 and min(a[3], b[3]) - max(a[1], b[1]) > 1:
                    found.append("p%d %s/%s" % (pno, a[4], b[4]))
    return found

def lo_text(files, cache):
    """LibreOffice's text of each file: {input: text path}."""
    tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lo_convert.py")
    r = subprocess.run([sys.executable, tool, "--to", "txt:Text (encoded):UTF8", "--cache", cache] + files,
                       capture_output=True, text=True, timeout=3600)
    out = {}
    for line in r.stdout.splitlines():
        parts = line.split("\t")
        if len(parts) == 3 and parts[0] == "ok": out[parts[1]] = parts[2]
    if r.returncode == 2: sys.exit("LibreOffice is missing: " + r.stdout + r.stderr)
    return out

def main():
    args = sys.argv[1:]
    cache = None
    if "--cache" in args:
        i = args.index("--cache"); cache = args[i + 1]; del args[i:i + 2]
    q, out, seed0, count = args[0], args[1], int(args[2]), int(args[3])
    os.makedirs(out, exist_ok=True)
    cache = cache or os.path.join(out, "cache")
    names, saved = [], []
    for s in range(seed0, seed0 + count):
        p = "%s/s%d.docx" % (out, s); make(p, s); names.append(p)
        for ext in ("txt", "pdf"):
            r = subprocess.run([q, p, p[:-5] + "." + ext], capture_output=True, text=True, timeout=300)
            if r.returncode: print("seed %d: %s failed: %s" % (s, ext, r.stderr[-300:]))
        saved.append("%s/saved_s%d.docx" % (out, s))
        subprocess.run([q, p, saved[-1]], capture_output=True, timeout=300)
    texts = lo_text(names + saved, cache)
    bad = 0
    for k, s in enumerate(range(seed0, seed0 + count)):
        b = "%s/s%d" % (out, s)
        try:
            ref = norm(open(texts[names[k]], encoding="utf-8-sig").read())
            ours = norm(open(b + ".txt", encoding="utf-8-sig").read())
            again = norm(open(texts[saved[k]], encoding="utf-8-sig").read())
        except (OSError, KeyError) as e:
            print("seed %d: no text: %s" % (s, e)); bad += 1; continue
        msgs = []
        if ours != ref: msgs.append("text differs (ours %d words, LibreOffice %d)" % (len(ours), len(ref)))
        if again != ref: msgs.append("text of our save differs (%d words against %d)" % (len(again), len(ref)))
        ov = overlaps(b + ".pdf")
        if ov: msgs.append("words drawn over words: %s" % ", ".join(ov[:4]))
        if msgs: bad += 1; print("seed %d: %s" % (s, "; ".join(msgs)))
    print("seeds %d..%d: %d documents, %d with findings" % (seed0, seed0 + count - 1, count, bad))
    return 1 if bad else 0


sys.exit(main())
