#!/usr/bin/env python3
"""Tests of Tools/page_compare.py's round-trip measure: the lines of a
pdftotext output with its page ends, and their similarity."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools"))
import page_compare as pc  # noqa: E402


class PageLines(unittest.TestCase):
    def test_normalised_lines_and_page_ends(self):
        text = "First  line\n\n\u201CQuoted\u201D\u00A0text\n\fSecond page\n\f"
        self.assertEqual(pc.page_lines(text),
                         ["First line", "\"Quoted\" text", pc.PAGE_MARK, "Second page", pc.PAGE_MARK])

    def test_last_page_without_form_feed(self):
        self.assertEqual(pc.page_lines("one\ftwo"), ["one", pc.PAGE_MARK, "two", pc.PAGE_MARK])


class LineSimilarity(unittest.TestCase):
    def test_cases(self):
        a = "alpha\nbeta\ngamma\ndelta\n\fepsilon\n\f"
        cases = [
            ("same text", a, 1.0),
            ("blank lines and spaces only", "alpha\n\n beta \ngamma\ndelta\n\fepsilon\n\f", 1.0),
            # A line moved to the next page: two page marks no longer match.
            ("line moved over the page end", "alpha\nbeta\ngamma\n\fdelta\nepsilon\n\f", 0.857),
            ("a line broken in two", "alpha\nbeta\ngam\nma\ndelta\n\fepsilon\n\f", 0.8),
            # The one page end is all the two share.
            ("nothing alike", "one\ntwo\n\f", 0.2),
        ]
        for name, b, want in cases:
            with self.subTest(name):
                self.assertAlmostEqual(pc.line_similarity(a, b), want, places=3)


if __name__ == "__main__":
    unittest.main()
