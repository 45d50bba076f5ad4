#!/usr/bin/env python3
"""Tests of Tools/corpus_check.py: normal form, similarity, how a child's
end becomes an outcome (fake children stand in for the host), how outputs are
judged and how a run compares with a baseline."""
import io
import os
import random
import struct
import sys
import tempfile
import time
import unittest
import zipfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools"))
import corpus_check as cc  # noqa: E402


def python_child(code):
    return [sys.executable, "-c", code]


def run_one(code, timeout=20.0, mem_mb=512, sanitizer=False):
    job = cc.Job("fake.doc", "txt", python_child(code))
    cc.run_jobs([job], timeout, mem_mb, 1, sanitizer)
    return job


class Normalisation(unittest.TestCase):
    def test_stated_rules(self):
        cases = [
            ("\u201CHi\u201D \u2018you\u2019 \u201Ehere\u201F", "\"Hi\" 'you' \"here\""),
            ("a\u00A0b\u202Fc\fd\te", "a b c d e"),
            ("  many    spaces\r\n\r\n and lines \n", "many spaces and lines"),
            ("e\u0301t\u00E9", "\u00E9t\u00E9"),        # NFC
            ("\uFEFFbom", "bom"),
        ]
        for raw, want in cases:
            with self.subTest(raw=raw):
                self.assertEqual(cc.normalise(raw), want)


class Similarity(unittest.TestCase):
    def test_table(self):
        cases = [
            ("same words", "same words", 1.0),
            ("\uFEFFone two\r\nthree\r\n", "one two\nthree", 1.0),
            ("\u201Cquoted\u201D\u00A0text", "\"quoted\" text", 1.0),
            ("a b c d", "a b x y", 0.5),
            ("cells\tin\tone\tline", "cells\nin\none\nline", 1.0),  # line structure does not count
            ("alpha beta", "gamma delta", 0.0),
            ("something", "", 0.0),
            ("", "  \n ", 1.0),
        ]
        for ours, ref, want in cases:
            with self.subTest(ours=ours, ref=ref):
                self.assertAlmostEqual(cc.similarity(ours, ref), want, places=3)

    def test_large_texts_are_quick(self):
        # About 250k characters each, with different line structure and 5 %
        # of the words changed: the case the corpus meets with big files.
        rnd = random.Random(7)
        vocab = ["w%d" % i for i in range(3000)] + ["the", "of", "and"] * 300
        words = [rnd.choice(vocab) for _ in range(45000)]
        ref = "\n".join(" ".join(words[i:i + 12]) for i in range(0, len(words), 12))
        changed = [w if rnd.random() > 0.05 else "changed" for w in words]
        ours = "\t".join(changed)
        start = time.monotonic()
        value = cc.similarity(ours, ref)
        self.assertLess(time.monotonic() - start, 10.0)
        self.assertGreater(value, 0.85)
        self.assertLess(value, 0.97)


class Outcomes(unittest.TestCase):
    def test_table(self):
        cases = [
            ("import sys", "ok", ""),
            ("import sys; sys.stderr.write('qelconvert: the file is damaged\\n'); sys.exit(1)",
             "error", "the file is damaged"),
            ("import sys; sys.stderr.write('qelconvert: cannot read \"x\": \".rtf\" is not a supported "
             "format (supported: .txt)\\n'); sys.exit(2)", "not supported", "not a supported format"),
            ("import sys; sys.stderr.write('qelconvert: RTF reading is not available in this build\\n'); "
             "sys.exit(1)", "not supported", "not available"),
            ("import os, signal; os.kill(os.getpid(), signal.SIGSEGV)", "crash", "SIGSEGV"),
            ("import sys; sys.stderr.write('==7==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x1\\n"
             "SUMMARY: AddressSanitizer: heap-buffer-overflow Rtf.cpp:12 in Read\\n'); sys.exit(86)",
             "crash", "heap-buffer-overflow Rtf.cpp:12"),
            ("import sys; sys.stderr.write('Doc.cpp:3:9: runtime error: signed integer overflow\\n'); sys.exit(86)",
             "crash", "Doc.cpp:3:9: runtime error: signed integer overflow"),
            ("import sys; sys.stderr.write('qelconvert: std::bad_alloc\\n'); sys.exit(1)", "memory", "bad_alloc"),
        ]
        for code, outcome, text in cases:
            with self.subTest(code=code):
                job = run_one(code)
                self.assertEqual(job.outcome, outcome, job.stderr)
                self.assertIn(text, job.message)
                self.assertGreater(job.peak_kb, 0)

    def test_time_limit(self):
        start = time.monotonic()
        job = run_one("import time; time.sleep(60)", timeout=1.0)
        self.assertEqual(job.outcome, "hang")
        self.assertLess(time.monotonic() - start, 10.0)

    def test_address_space_limit(self):
        # 8 GB of untouched address space: allowed without the limit.
        code = ("import mmap, sys\n"
                "try:\n    m = mmap.mmap(-1, 8 << 30)\n"
                "except OSError:\n    sys.stderr.write('qelconvert: std::bad_alloc\\n'); sys.exit(1)\n")
        self.assertEqual(run_one(code, mem_mb=512).outcome, "memory")

    def test_resident_memory_watch_of_sanitizer_builds(self):
        # Touches up to 1 GB in steps; the watch must stop it at 150 MB.
        code = ("import time\nkeep = []\n"
                "for _ in range(50):\n    keep.append(bytearray(20 << 20)); time.sleep(0.02)\n"
                "time.sleep(60)\n")
        job = run_one(code, timeout=15.0, mem_mb=150, sanitizer=True)
        self.assertEqual(job.outcome, "memory")
        self.assertLess(job.peak_kb, 400 << 10)

    def test_parallel_children_keep_their_own_results(self):
        jobs = [cc.Job("f%d" % i, "txt", python_child("import sys; sys.exit(%d)" % (i % 2))) for i in range(6)]
        cc.run_jobs(jobs, 20.0, 512, 3, False)
        self.assertEqual([j.outcome for j in jobs], ["ok", "error"] * 3)


class Expectations(unittest.TestCase):
    def job(self, key, outcome, sim=None):
        j = cc.Job(key, "txt", [])
        j.outcome, j.similarity = outcome, sim
        return j

    def test_only_a_lost_ok_or_a_low_similarity_fails(self):
        expected = {("a", "txt"): ({"ok"}, 0.9), ("b", "txt"): ({"ok"}, None),
                    ("c", "txt"): ({"not supported"}, None), ("d", "txt"): ({"not supported", "error"}, None),
                    ("gone", "txt"): ({"ok"}, None)}
        jobs = [self.job("a", "ok", 0.8), self.job("b", "error"), self.job("c", "ok", 0.5), self.job("d", "error")]
        problems, notes = cc.check_expectations(jobs, expected, filtered=False)
        self.assertEqual(len(problems), 3, problems)
        self.assertTrue(any(p.startswith("a:") and "below" in p for p in problems))
        self.assertTrue(any(p.startswith("b:") for p in problems))
        self.assertTrue(any(p.startswith("gone:") for p in problems))
        self.assertTrue(any(n.startswith("c:") and "better" in n for n in notes))


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png_bytes(width=3, height=2, colour=2, depth=8, interlace=0, rows=None, palette=True, tail=b""):
    """A PNG of the given header whose rows are all filter 0 and zeros."""
    bits = depth * {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    if rows is None:
        passes = cc._ADAM7 if interlace else ((0, 0, 1, 1),)
        rows = b""
        for x0, y0, dx, dy in passes:
            w = max(0, (width - x0 + dx - 1) // dx)
            h = max(0, (height - y0 + dy - 1) // dy)
            if w and h:
                rows += (b"\0" + bytes((w * bits + 7) // 8)) * h
    data = cc._PNG_SIGNATURE + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0,
                                                                 interlace))
    if colour == 3 and palette:
        data += png_chunk(b"PLTE", bytes(6))
    return data + png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b"") + tail


# Two pages of nothing, as small as pdfinfo and pdftotext accept.
def tiny_pdf(pages):
    objs = ["<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % (3 + i) for i in range(pages)), pages)]
    objs += ["<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"] * pages
    out, offsets = b"%PDF-1.4\n", []
    for n, body in enumerate(objs, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (n, body.encode())
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    return out + b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)


class Outputs(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, data):
        path = os.path.join(self.dir.name, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_png_decoding(self):
        good = png_bytes()
        bad_crc = bytearray(good)
        bad_crc[30] ^= 1  # inside IHDR's body
        cases = [
            ("rgb", good, None),
            ("grey interlaced", png_bytes(width=9, height=5, colour=0, depth=1, interlace=1), None),
            ("palette", png_bytes(colour=3, depth=4), None),
            ("rgba 16", png_bytes(colour=6, depth=16), None),
            ("not png", b"GIF89a" + bytes(40), "not a PNG"),
            ("bad crc", bytes(bad_crc), "bad CRC"),
            ("cut short", good[:-20], "cut short"),
            ("no IEND", good[:-12], "no IEND"),
            ("after IEND", png_bytes(tail=b"xx"), "after IEND"),
            ("short rows", png_bytes(rows=b"\0" * 10), "header gives"),
            ("long rows", png_bytes(rows=b"\0" * 30), "more image data"),
            ("bad filter", png_bytes(rows=b"\5" + bytes(9) + b"\0" + bytes(9)), "filter type 5"),
            ("no palette", png_bytes(colour=3, palette=False), "without PLTE"),
            ("bad depth", png_bytes(colour=2, depth=4, rows=b""), "bad IHDR"),
            ("no pixels", png_bytes(width=0, rows=b""), "0 x 2"),
        ]
        for name, data, want in cases:
            with self.subTest(name):
                problem = cc.png_problem(self.write("p.png", data))
                if want is None:
                    self.assertIsNone(problem)
                else:
                    self.assertIn(want, problem or "")

    def test_page_pictures_are_counted_without_gaps(self):
        for n in (1, 2, 3):
            self.write("a-%d.png" % n, png_bytes())
        self.write("ab-1.png", b"")  # another output's page
        self.assertEqual(cc.png_pages(os.path.join(self.dir.name, "a.png")), (3, None))
        os.remove(os.path.join(self.dir.name, "a-2.png"))
        pages, problem = cc.png_pages(os.path.join(self.dir.name, "a.png"))
        self.assertIn("numbered 1, 3", problem)
        self.write("a-2.png", b"broken")
        self.assertEqual(cc.png_pages(os.path.join(self.dir.name, "a.png")), (3, "page 2: not a PNG file"))

    def test_zip_times_are_zeroed_and_nothing_else(self):
        paths = []
        for n, when in enumerate(((2020, 1, 2, 3, 4, 6), (2024, 5, 6, 7, 8, 10))):
            buf = io.BytesIO()
            with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
                for name in ("[Content_Types].xml", "word/document.xml"):
                    z.writestr(zipfile.ZipInfo(name, when), "<x>%s</x>" % name)
            paths.append(self.write("%d.docx" % n, buf.getvalue()))
        self.assertTrue(all(cc.stable_zip_times(p) for p in paths))
        first, second = (self.read(p) for p in paths)
        self.assertEqual(first, second)
        with zipfile.ZipFile(paths[0]) as z:
            self.assertIsNone(z.testzip())
            self.assertEqual(z.read("word/document.xml"), b"<x>word/document.xml</x>")
        self.assertFalse(cc.stable_zip_times(paths[0]))  # already zero
        other = self.write("x.docx", b"PK\x05\x06" + bytes(10) + b"junk")
        self.assertFalse(cc.stable_zip_times(other))
        self.assertEqual(self.read(other), b"PK\x05\x06" + bytes(10) + b"junk")

    def test_judging_without_reference(self):
        def job(target, name, data, produced=None):
            out = self.write(name, data) if data is not None else os.path.join(self.dir.name, name)
            j = cc.Job("f", target, [], output=out, input_path="in.docx", produced=produced)
            j.outcome = "ok"
            return j
        jobs = [job("txt", "f.txt", "\ufeffwords".encode()),
                job("pdf", "f.pdf", tiny_pdf(2)),
                job("png", "f.png", None),
                job("docx", "f.docx", b"PK"),
                job("pdf", "g.pdf", b"%PDF-1.4 nothing else")]
        jobs[-1].input_path = "other.docx"
        self.write("f-1.png", png_bytes())
        cc.judge_jobs(jobs, self.dir.name, 60.0, 1, reference=False)
        self.assertEqual([j.outcome for j in jobs], ["ok", "ok", "bad output", "ok", "bad output"])
        self.assertEqual(jobs[1].pages, 2)
        self.assertIn("1 page pictures, our PDF has 2 pages", jobs[2].message)
        self.assertEqual(jobs[3].note, "no reference asked for")
        self.assertIsNone(jobs[0].similarity)


class Baselines(unittest.TestCase):
    def job(self, target, outcome, sim=None, pages=None, label="c/a.docx", message=""):
        j = cc.Job(label, target, [])
        j.outcome, j.similarity, j.pages, j.message = outcome, sim, pages, message
        return j

    def test_round_trip(self):
        jobs = [self.job("txt", "ok", 0.98765), self.job("png", "ok", None, 3),
                self.job("rtf", "crash", message="heap-buffer-overflow\tRtf.cpp:1")]
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "b.tsv")
            cc.save_baseline(path, jobs)
            base = cc.read_baseline(path)
        self.assertEqual(base[("c/a.docx", "txt")]["similarity"], 0.9877)
        self.assertEqual(base[("c/a.docx", "png")]["pages"], 3)
        self.assertEqual(base[("c/a.docx", "rtf")]["outcome"], "crash")
        self.assertEqual(base[("c/a.docx", "rtf")]["message"], "heap-buffer-overflow Rtf.cpp:1")

    def test_each_kind_of_difference(self):
        def entry(outcome, sim=None, pages=None):
            return {"outcome": outcome, "similarity": sim, "pages": pages, "message": "m"}
        cases = [  # baseline, (outcome, similarity, pages) now, kind
            (entry("ok", 0.900), ("ok", 0.896, None), None),
            (entry("ok", 0.900), ("ok", 0.894, None), "worse"),
            (entry("ok", 0.900), ("ok", 0.906, None), "better"),
            (entry("ok", 0.900), ("error", None, None), "worse"),
            (entry("ok", 0.900), ("bad output", None, None), "worse"),
            (entry("error"), ("bad output", None, None), "worse"),
            (entry("error"), ("crash", None, None), "worse"),
            (entry("crash"), ("hang", None, None), "worse"),
            (entry("crash"), ("crash", None, None), "known"),
            (entry("crash"), ("error", None, None), "better"),
            (entry("error"), ("ok", 0.5, None), "better"),
            (entry("error"), ("not supported", None, None), "changed"),
            (entry("ok", None, 3), ("ok", None, 4), "changed"),
            (entry("ok", 0.9), ("ok", None, None), "changed"),
        ]
        for old, (outcome, sim, pages), kind in cases:
            with self.subTest(old=old, now=outcome, sim=sim):
                diff = cc.compare_baseline([self.job("pdf", outcome, sim, pages)],
                                           {("c/a.docx", "pdf"): old}, 0.005)
                found = [k for k in ("worse", "better", "changed", "known") if diff[k]]
                self.assertEqual(found, [kind] if kind else [])

    def test_new_and_missing_results(self):
        base = {("c/gone.docx", "txt"): {"outcome": "ok", "similarity": 1.0, "pages": None, "message": ""}}
        jobs = [self.job("txt", "ok", 1.0, label="c/new.docx"), self.job("pdf", "memory", label="c/new.docx")]
        diff = cc.compare_baseline(jobs, base, 0.005)
        self.assertEqual(len(diff["new"]), 2)
        self.assertEqual(len(diff["worse"]), 1)  # a new memory outcome fails the run even unbaselined
        self.assertEqual(diff["not_run"], ["c/gone.docx  txt"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
