#!/usr/bin/env python3
"""Tests of Tools/corpus_check.py: normal form, similarity, and how a child's
end becomes an outcome (fake children stand in for the host)."""
import os
import random
import sys
import time
import unittest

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


if __name__ == "__main__":
    unittest.main(verbosity=2)
