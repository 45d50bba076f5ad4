#!/usr/bin/python3
"""Small documents of content that reaches the page in silence, judged by
LibreOffice and by our own round trip, finding by finding per feature.

    run_feature_sweep.py [--build DIR] [--seeds A-B] [--features LIST]
                         [--formats LIST] [--known FILE] [--keep DIR] [--jobs N]

For each seed one document is written twice, as DOCX (python-docx and raw
WordprocessingML) and as RTF (written here), of paragraphs that each show
one feature, marked by a first word "Zq<n><feature>":

  hidden    runs hidden (w:vanish, \\v): whole words, pieces of words,
            whole runs of spaces, a hidden tab
  hyphen    long paragraphs of words holding optional hyphens (w:softHyphen,
            U+00AD in the text, \\-): some rows end at one
  links     bookmarks around words and links to them (w:hyperlink w:anchor,
            HYPERLINK \\l fields), some in another case, one to a bookmark
            the document lacks
  field     a HYPERLINK field whose characters are split over runs in every
            way (begin, instruction pieces, separator, result, end; all in
            one run)
  codepage  (RTF) text in a code page of \\ansicpg and a font's \\fcharset
  picture   pictures (PNG, GIF, JPEG) under their own name and another one
  bullet    a list whose level shows a picture bullet (w:numPicBullet)

LibreOffice converts the DOCX to DOC and ODT as well (--formats docx,rtf,doc,odt).
Every input is judged so:

  pdf       our PDF's text (qelconvert IN out.pdf, pdftotext) equals
            LibreOffice's PDF text of the input, paragraph by paragraph
            (lines joined, a hyphen ending a line joined to the next)
  docx-rt   our DOCX save of the input, laid out (its PDF text), equals our
            direct PDF text
  rtf-rt    the same for our RTF save
  dest      (links) in our PDF every link jumps to the page showing its
            bookmark's text, and no link goes nowhere (qpdf, pdftotext -bbox)
  images    (picture, bullet) our PDF holds as many pictures as LibreOffice's
            (pdfimages -list)

A finding is "SEED FORMAT JUDGE FEATURE: what differs". The known list
(--known, default Tools/feature_sweep_known.txt) holds classified findings
as "FORMAT JUDGE FEATURE" lines ("*" matches any), each with its reason in a
comment above it; the run fails (status 1) on any finding not in it and
prints a summary per feature and judge. --keep DIR keeps every file.
"""
import argparse
import base64
import collections
import concurrent.futures
import io
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEBIAN_PYTHON = "/usr/bin/python3"
FEATURES = ["hidden", "hyphen", "links", "field", "codepage", "picture", "bullet"]
FORMATS = ["docx", "rtf", "doc", "odt"]
WORDS = ["harbour", "lantern", "meadow", "copper", "window", "thunder", "orchard", "pebble", "violet", "canyon",
         "saddle", "ember", "falcon", "marble", "quiver", "tundra"]


# ---- pictures -----------------------------------------------------------------------

def png_bytes(w, h, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * w for _ in range(h))

    def chunk(kind, data):
        c = kind + data
        return len(data).to_bytes(4, "big") + c + zlib.crc32(c).to_bytes(4, "big")
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", w.to_bytes(4, "big") + h.to_bytes(4, "big") + b"\x08\x02\x00\x00\x00")
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


# A 2 x 2 GIF (two colours) and a 1 x 1 baseline JPEG.
GIF = base64.b64decode("R0lGODlhAgACAIAAAP8AAAAA/ywAAAAAAgACAAACAoRRADs=")
JPEG = base64.b64decode(
    "/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAP//////////////////////////////////////////////////////////////////"
    "////////////////////wgALCAABAAEBAREA/8QAFBABAAAAAAAAAAAAAAAAAAAAAP/aAAgBAQABPxA=")
PICTURES = {"png": ("image/png", png_bytes(4, 4, (200, 30, 30))), "gif": ("image/gif", GIF),
            "jpeg": ("image/jpeg", JPEG)}


# ---- the document's content, as a list of paragraphs of pieces ----------------------
#
# A piece is a tuple: ("t", text), ("hid", text), ("shy",), ("tab",), ("htab",),
# ("bm", name, text), ("link", anchor, text), ("field", split, text),
# ("cp", codepage, text), ("pic", kind, label), ("bullet",).

def make_content(rng, features):
    paras = []
    bookmarks = []
    for n, feat in enumerate(features):
        marker = "Zq%d%s" % (n, feat)
        pieces = [("t", marker + " ")]
        if feat == "hidden":
            for _ in range(rng.randint(3, 8)):
                k = rng.randrange(5)
                w = rng.choice(WORDS)
                if k == 0:
                    pieces += [("hid", "Secret%s " % w)]
                elif k == 1:
                    pieces += [("t", w[:3]), ("hid", "XX"), ("t", w[3:] + " ")]
                elif k == 2:
                    pieces += [("t", w), ("hid", "   "), ("t", " ")]
                elif k == 3:
                    pieces += [("t", w), ("htab",), ("t", "after ")]
                else:
                    pieces += [("t", w + " ")]
        elif feat == "hyphen":
            for _ in range(rng.randint(20, 45)):
                w = rng.choice(WORDS) + rng.choice(WORDS)
                cut = rng.randint(2, len(w) - 2)
                pieces += [("t", w[:cut]), ("shy",), ("t", w[cut:] + " ")]
        elif feat == "links":
            for _ in range(rng.randint(1, 3)):
                name = "Mark%s%d" % (rng.choice(WORDS).capitalize(), rng.randrange(100))
                if name in [b[0] for b in bookmarks]:
                    continue
                bookmarks.append((name, "Target%s" % name))
            for name, _ in bookmarks:
                anchor = name.lower() if rng.random() < 0.3 else name
                pieces += [("link", anchor, "Goto%s " % name)]
            if rng.random() < 0.5:
                pieces += [("link", "NoSuchMark", "Broken%d " % rng.randrange(100))]
        elif feat == "field":
            pieces += [("field", rng.randrange(6), "Result%s" % rng.choice(WORDS)), ("t", " tail")]
        elif feat == "codepage":
            cp, text = rng.choice([(1251, "Привет мир"), (1253, "Καλημέρα"), (932, "シンセサーバー"),
                                   (10000, "Café crème"), (1250, "Łódź żółw")])
            pieces += [("cp", cp, text), ("t", " end")]
        elif feat == "picture":
            kind = rng.choice(list(PICTURES))
            label = rng.choice(list(PICTURES))
            pieces += [("t", "before "), ("pic", kind, label), ("t", " after")]
        elif feat == "bullet":
            pieces = [("bullet",)] + pieces + [("t", "item text")]
        paras.append(pieces)
    # The bookmarks' own paragraphs, on their own page.
    if bookmarks:
        paras.append([("t", "Zq%dtargets " % len(features)), ("pagebreak",)])
        for name, text in bookmarks:
            paras.append([("t", "Zq%dtargets " % len(features)), ("bm", name, text)])
    return paras, bookmarks


# ---- DOCX -----------------------------------------------------------------------------

def xesc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def wr(text, props=""):
    rpr = "<w:rPr>%s</w:rPr>" % props if props else ""
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (rpr, xesc(text))


def field_runs(split, result):
    instr = ' HYPERLINK "http://example.com/" '
    b, s, e = ('<w:fldChar w:fldCharType="begin"/>', '<w:fldChar w:fldCharType="separate"/>',
               '<w:fldChar w:fldCharType="end"/>')
    i = '<w:instrText xml:space="preserve">%s</w:instrText>'
    t = '<w:t xml:space="preserve">%s</w:t>' % xesc(result)
    if split == 0:  # every character in its own run
        return "".join("<w:r>%s</w:r>" % x for x in (b, i % instr, s, t, e))
    if split == 1:  # the whole field in one run
        return "<w:r>%s%s%s%s%s</w:r>" % (b, i % instr, s, t, e)
    if split == 2:  # the instruction in pieces over runs
        return ("<w:r>%s</w:r>" % b + "".join("<w:r>%s</w:r>" % (i % p) for p in (instr[:6], instr[6:15], instr[15:]))
                + "<w:r>%s</w:r><w:r>%s</w:r><w:r>%s</w:r>" % (s, t, e))
    if split == 3:  # begin and instruction together, the rest apart
        return "<w:r>%s%s</w:r><w:r>%s%s</w:r><w:r>%s</w:r>" % (b, i % instr, s, t, e)
    if split == 4:  # separator, result and end together
        return "<w:r>%s</w:r><w:r>%s</w:r><w:r>%s%s%s</w:r>" % (b, i % instr, s, t, e)
    return "<w:r>%s%s%s</w:r><w:r>%s%s</w:r>" % (b, i % instr, s, t, e)  # result and end in the second run


def write_docx(path, paras, tmp):
    import docx
    from docx.oxml import parse_xml
    from docx.oxml.ns import nsdecls
    from docx.opc.packuri import PackURI
    W = nsdecls("w")
    R = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    d = docx.Document()
    body = d.element.body
    for p in list(body):
        if p.tag.endswith("}p"):
            body.remove(p)
    bm_id = [0]
    has_bullet = any(p[0] == ("bullet",) for p in paras)
    for pieces in paras:
        xml = []
        ppr = ""
        for pc in pieces:
            k = pc[0]
            if k == "t":
                xml.append(wr(pc[1]))
            elif k == "hid":
                xml.append(wr(pc[1], "<w:vanish/>"))
            elif k == "shy":
                xml.append("<w:r><w:softHyphen/></w:r>" if len(xml) % 2 else wr("\u00ad"))
            elif k == "htab":
                xml.append("<w:r><w:rPr><w:vanish/></w:rPr><w:tab/></w:r>")
            elif k == "pagebreak":
                xml.append('<w:r><w:br w:type="page"/></w:r>')
            elif k == "bm":
                bm_id[0] += 1
                xml.append('<w:bookmarkStart w:id="%d" w:name="%s"/>%s<w:bookmarkEnd w:id="%d"/>'
                           % (bm_id[0], pc[1], wr(pc[2]), bm_id[0]))
            elif k == "link":
                xml.append('<w:hyperlink w:anchor="%s">%s</w:hyperlink>' % (pc[1], wr(pc[2])))
            elif k == "field":
                xml.append(field_runs(pc[1], pc[2]))
            elif k == "cp":
                xml.append(wr(pc[2]))
            elif k == "pic":
                kind, label = pc[1], pc[2]
                run = d.add_paragraph().add_run()
                run.add_picture(io.BytesIO(PICTURES[kind][1]), width=docx.shared.Pt(24))
                # The picture's part under the name and content type of
                # another kind, as some writers store them.
                rid = run._r.xpath(".//a:blip/@r:embed")[0]
                part = d.part.related_parts[rid]
                part.partname = PackURI(part.partname.rsplit(".", 1)[0] + "." + label)
                part._content_type = PICTURES[label][0]
                xml.append(run._r.xml)
                body.remove(run._r.getparent())
            elif k == "bullet":
                ppr = '<w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="7"/></w:numPr></w:pPr>'
        body.append(parse_xml('<w:p %s %s>%s%s</w:p>' % (W, R, ppr, "".join(xml))))
    if has_bullet:
        add_picture_bullet(d)
    d.save(path)


def add_picture_bullet(d):
    from docx.opc.constants import RELATIONSHIP_TYPE as RT
    from docx.opc.packuri import PackURI
    from docx.opc.part import Part
    numbering = d.part.numbering_part
    image = Part(PackURI("/word/media/bullet1.png"), "image/png", png_bytes(8, 8, (20, 20, 200)), d.part.package)
    rid = numbering.relate_to(image, RT.IMAGE)
    from docx.oxml import parse_xml
    from docx.oxml.ns import nsdecls
    el = numbering.element
    el.insert(0, parse_xml(
        '<w:numPicBullet %s xmlns:v="urn:schemas-microsoft-com:vml" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" w:numPicBulletId="0">'
        '<w:pict><v:shape id="_x0000_i1025" style="width:9pt;height:9pt" o:bullet="t" '
        'xmlns:o="urn:schemas-microsoft-com:office:office"><v:imagedata r:id="%s" o:title=""/></v:shape>'
        '</w:pict></w:numPicBullet>' % (nsdecls("w"), rid)))
    el.append(parse_xml(
        '<w:abstractNum %s w:abstractNumId="7"><w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="bullet"/>'
        '<w:lvlText w:val="\uf0b7"/><w:lvlPicBulletId w:val="0"/><w:lvlJc w:val="left"/><w:pPr>'
        '<w:ind w:left="720" w:hanging="360"/></w:pPr><w:rPr><w:rFonts w:ascii="Symbol" w:hAnsi="Symbol" '
        'w:hint="default"/></w:rPr></w:lvl></w:abstractNum>' % nsdecls("w")))
    el.append(parse_xml('<w:num %s w:numId="7"><w:abstractNumId w:val="7"/></w:num>' % nsdecls("w")))


# ---- RTF ------------------------------------------------------------------------------

def rtf_text(s, cp=1252):
    out = []
    for ch in s:
        o = ord(ch)
        if ch in "\\{}":
            out.append("\\" + ch)
        elif 32 <= o < 128:
            out.append(ch)
        else:
            try:
                b = ch.encode("cp%d" % cp if cp != 10000 else "mac_roman")
                out.append("".join("\\'%02x" % x for x in b))
            except (UnicodeEncodeError, LookupError):
                out.append("\\u%d?" % (o - 65536 if o > 32767 else o))
    return "".join(out)


CHARSETS = {1251: 204, 1253: 161, 932: 128, 10000: 77, 1250: 238}


def write_rtf(path, paras):
    fonts = "{\\f0\\froman\\fcharset0 Liberation Serif;}"
    for cp, cs in CHARSETS.items():
        fonts += "{\\f%d\\fnil\\fcharset%d %s;}" % (cs, cs, "MS Mincho" if cp == 932 else "Liberation Serif")
    out = ["{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl%s}" % fonts]
    for pieces in paras:
        out.append("\\pard\\plain\\f0\\fs22 ")
        for pc in pieces:
            k = pc[0]
            if k == "t":
                out.append(rtf_text(pc[1]))
            elif k == "hid":
                out.append("{\\v %s}" % rtf_text(pc[1]))
            elif k == "shy":
                out.append("\\-")
            elif k == "htab":
                out.append("{\\v\\tab}")
            elif k == "pagebreak":
                out.append("\\page ")
            elif k == "bm":
                out.append("{\\*\\bkmkstart %s}%s{\\*\\bkmkend %s}" % (pc[1], rtf_text(pc[2]), pc[1]))
            elif k == "link":
                out.append('{\\field{\\*\\fldinst HYPERLINK \\\\l "%s"}{\\fldrslt %s}}' % (pc[1], rtf_text(pc[2])))
            elif k == "field":
                out.append('{\\field{\\*\\fldinst HYPERLINK "http://example.com/"}{\\fldrslt %s}}' % rtf_text(pc[2]))
            elif k == "cp":
                cp, text = pc[1], pc[2]
                out.append("{\\f%d %s}" % (CHARSETS[cp], rtf_text(text, cp)))
            elif k == "pic":
                kind = pc[1]
                # A GIF's bytes under a PNG's word is what other writers do.
                blip = "jpegblip" if pc[2] == "jpeg" else "pngblip"
                data = PICTURES[kind][1]
                out.append("{\\pict\\%s\\picwgoal480\\pichgoal480 %s}" % (blip, data.hex()))
            elif k == "bullet":
                out.append("{\\pntext\\'b7\\tab}")
        out.append("\\par\n")
    out.append("}")
    with open(path, "w", encoding="ascii") as f:
        f.write("".join(out))


# ---- judges ---------------------------------------------------------------------------

def run(argv, timeout=120):
    try:
        r = subprocess.run(argv, capture_output=True, timeout=timeout)
        return r.returncode, r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return -1, "", "timeout"


def pdf_text(pdf):
    rc, out, _ = run(["pdftotext", "-enc", "UTF-8", pdf, "-"])
    return out if rc == 0 else None


def by_marker(text):
    """The text of each marked paragraph, lines joined (a hyphen ending a
    line joined to the next line's word), blanks collapsed. A list label
    ("1.") right before a marker is the next paragraph's, not the end of
    this one's."""
    text = re.sub(r"-\n", "", text.replace("\f", "\n"))
    text = re.sub(r"\s+", " ", text.replace("\u00ad", ""))
    parts = {}
    for m in re.finditer(r"Zq(\d+)([a-z]+)(.*?)(?=(?: \d+\.)? ?Zq\d+[a-z]+|$)", text):
        key = m.group(2)
        parts[key] = (parts.get(key, "") + " " + m.group(3)).strip()
    return parts


def image_count(pdf):
    rc, out, _ = run(["pdfimages", "-list", pdf])
    return max(0, len(out.splitlines()) - 2) if rc == 0 else -1


LINK_SCRIPT = r"""
import json, subprocess, sys
j = json.loads(subprocess.run(["qpdf", "--json=2", sys.argv[1]], capture_output=True, check=True).stdout)
objs = j["qpdf"][1]
val = lambda ref: objs["obj:" + ref]["value"]
pages = [p["object"] for p in j["pages"]]
for i, p in enumerate(pages):
    for a in val(p).get("/Annots", []):
        a = val(a) if isinstance(a, str) else a
        if a.get("/Subtype") != "/Link" or "/A" in a: continue
        d = a.get("/Dest")
        print(i + 1, pages.index(d[0]) + 1 if d else 0)
"""


def judge_links(pdf, bookmarks):
    """Every link (internal) jumps to the page showing its bookmark's text;
    as many links as the document has to bookmarks it holds."""
    rc, out, err = run([DEBIAN_PYTHON, "-c", LINK_SCRIPT, pdf])
    if rc != 0:
        return "qpdf: " + err.strip()[-200:]
    links = [tuple(map(int, l.split())) for l in out.splitlines() if l.strip()]
    if any(dest == 0 for _, dest in links):
        return "a link without a destination"
    if len(links) != len(bookmarks):
        return "%d links for %d bookmarks" % (len(links), len(bookmarks))
    pages_of = {}
    npages = len(re.findall(r"\f", pdf_text(pdf) or ""))
    for page in range(1, npages + 1):
        rc, out, _ = run(["pdftotext", "-f", str(page), "-l", str(page), pdf, "-"])
        for _, text in bookmarks:
            if text in out:
                pages_of.setdefault(text, page)
    want = sorted(pages_of.get(text, -1) for _, text in bookmarks)
    got = sorted(dest for _, dest in links)
    return "" if want == got else "links jump to pages %s, the bookmarks are on %s" % (got, want)


def convert(host, src, dst):
    rc, _, err = run([host, src, dst])
    return dst if rc == 0 and os.path.exists(dst) else None


def lo_convert(files, target, cache):
    """LibreOffice's conversions of FILES (one start per batch, cached):
    {input: output path}."""
    out = {}
    for i in range(0, len(files), 60):
        rc, text, err = run([sys.executable, os.path.join(ROOT, "Tools", "lo_convert.py"), "--to", target,
                             "--cache", cache] + files[i:i + 60], timeout=3600)
        for line in text.splitlines():
            parts = line.split("\t")
            if len(parts) == 3 and parts[0] == "ok":
                out[parts[1]] = parts[2]
    return out


def judge_input(host, seed, fmt, src, lo_pdf, features, bookmarks, work):
    """The findings of one input: (seed, format, judge, feature, text)."""
    findings = []
    base = os.path.join(work, "%d-%s" % (seed, fmt))
    ours = convert(host, src, base + ".pdf")
    if not ours:
        return [(seed, fmt, "pdf", "*", "our conversion failed")]
    ours_text = by_marker(pdf_text(ours) or "")
    if lo_pdf:
        lo_text = by_marker(pdf_text(lo_pdf) or "")
        for feat in features + ["targets"]:
            if ours_text.get(feat) != lo_text.get(feat):
                findings.append((seed, fmt, "pdf", feat, "%r vs LibreOffice %r" % (ours_text.get(feat),
                                                                                    lo_text.get(feat))))
        if "picture" in features or "bullet" in features:
            a, b = image_count(ours), image_count(lo_pdf)
            if a != b:
                feat = "picture" if "picture" in features else "bullet"
                findings.append((seed, fmt, "images", feat, "%d pictures vs LibreOffice %d" % (a, b)))
    for save in ("docx", "rtf"):
        saved = convert(host, src, base + "-save." + save)
        rt = convert(host, saved, base + "-save-%s.pdf" % save) if saved else None
        if not rt:
            findings.append((seed, fmt, save + "-rt", "*", "our save or its conversion failed"))
            continue
        rt_text = by_marker(pdf_text(rt) or "")
        for feat in features + ["targets"]:
            if rt_text.get(feat) != ours_text.get(feat):
                findings.append((seed, fmt, save + "-rt", feat, "%r vs direct %r" % (rt_text.get(feat),
                                                                                     ours_text.get(feat))))
    if "links" in features and bookmarks:
        why = judge_links(ours, bookmarks)
        if why:
            findings.append((seed, fmt, "dest", "links", why))
    return findings


def load_known(path):
    known = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line and not line.startswith("#"):
                    known.append(tuple(line.split()[:3]))
    return known


def is_known(finding, known):
    _, fmt, judge, feat, _ = finding
    return any(all(k in ("*", v) for k, v in zip(entry, (fmt, judge, feat))) for entry in known)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--seeds", default="1-20")
    ap.add_argument("--features", default=",".join(FEATURES))
    ap.add_argument("--formats", default=",".join(FORMATS))
    ap.add_argument("--known", default=os.path.join(ROOT, "Tools", "feature_sweep_known.txt"))
    ap.add_argument("--keep")
    ap.add_argument("--jobs", type=int, default=3)
    args = ap.parse_args(argv)
    host = os.path.join(args.build, "Examples", "qelconvert", "qelconvert")
    if not os.access(host, os.X_OK):
        print("build the qelconvert target first: " + host)
        return 2
    a, _, b = args.seeds.partition("-")
    seeds = range(int(a), int(b or a) + 1)
    chosen = [f for f in args.features.split(",") if f]
    formats = [f for f in args.formats.split(",") if f]
    work = args.keep or tempfile.mkdtemp(prefix="feature-sweep-")
    os.makedirs(work, exist_ok=True)
    cache = os.path.join(work, "lo-cache")
    docs = {}
    for seed in seeds:
        rng = random.Random(seed)
        # Each seed shows one to three features (always in the order given).
        feats = [f for f in chosen if rng.random() < 0.6] or [rng.choice(chosen)]
        paras, bookmarks = make_content(rng, feats)
        if "docx" in formats or "doc" in formats or "odt" in formats:
            write_docx(os.path.join(work, "%d.docx" % seed), paras, work)
        if "rtf" in formats:
            write_rtf(os.path.join(work, "%d.rtf" % seed), paras)
        docs[seed] = (feats, bookmarks)
    inputs = []
    docx_files = [os.path.join(work, "%d.docx" % s) for s in seeds]
    for fmt, target in (("doc", "doc:MS Word 97"), ("odt", "odt")):
        if fmt in formats:
            for src, dst in lo_convert(docx_files, target, cache).items():
                seed = int(os.path.basename(src).split(".")[0])
                own = os.path.join(work, "%d.%s" % (seed, fmt))
                shutil.copyfile(dst, own)
    for seed in seeds:
        for fmt in formats:
            path = os.path.join(work, "%d.%s" % (seed, fmt))
            if os.path.exists(path):
                inputs.append((seed, fmt, path))
    lo_pdf = lo_convert([p for _, _, p in inputs], "pdf", cache)
    findings = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(judge_input, host, seed, fmt, path, lo_pdf.get(path), docs[seed][0], docs[seed][1],
                               work)
                   for seed, fmt, path in inputs]
        for fut in futures:
            findings += fut.result()
    known = load_known(args.known)
    new = [f for f in findings if not is_known(f, known)]
    summary = collections.Counter((f[3], f[2], f[1], is_known(f, known)) for f in findings)
    print("%d inputs (%d seeds), %d findings, %d new" % (len(inputs), len(seeds), len(findings), len(new)))
    for (feat, judge, fmt, k), n in sorted(summary.items()):
        print("  %-9s %-8s %-5s %4d %s" % (feat, judge, fmt, n, "known" if k else "NEW"))
    for f in sorted(new):
        print("%d %s %s %s: %s" % f)
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if new else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
