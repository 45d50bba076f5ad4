#!/usr/bin/env python3
"""Reruns the tests of a ctest run that failed only because LeakSanitizer's
tracer died at exit; any other failure is final.

  ctest_tracer_rerun.py BUILD_DIR [ctest arguments...]

LeakSanitizer checks for leaks at exit from a tracer thread that stops the
others; now and then the tracer itself dies while a library's background
thread ends, and the program then fails although every one of its tests
passed. Such a failure says "LeakSanitizer has encountered a fatal error"
and nothing in its output failed. This script reads the log of the last run
(BUILD_DIR/Testing/Temporary/LastTest.log), reruns exactly the tests that
failed so (once, with the ctest arguments given), and exits with 1 when any
test failed in another way or failed again. It prints what it decided.
"""

import os
import re
import subprocess
import sys

KNOWN = "LeakSanitizer has encountered a fatal error"


def failures(log):
    """(name, output) of every failed test in a LastTest.log text."""
    found = []
    for block in re.split(r"\n(?=\d+/\d+ Testing: )", log):
        m = re.match(r"\d+/\d+ Testing: (.+)", block)
        if not m:
            continue
        if "\nTest Passed." in block:
            continue
        start = block.find("Output:\n")
        end = block.find("<end of output>")
        output = block[start:end] if start >= 0 and end > start else block
        found.append((m.group(1).strip(), output))
    return found


def tracer_only(output):
    """Whether a failed test's output shows the tracer's death and no test failure."""
    return KNOWN in output and "[  FAILED  ]" not in output and "FAILED TEST" not in output


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = sys.argv[1]
    log_path = os.path.join(build, "Testing", "Temporary", "LastTest.log")
    try:
        with open(log_path, encoding="utf-8", errors="replace") as f:
            log = f.read()
    except OSError as e:
        print("ctest_tracer_rerun: %s" % e, file=sys.stderr)
        return 1
    failed = failures(log)
    if not failed:
        print("ctest_tracer_rerun: no failed test in %s" % log_path, file=sys.stderr)
        return 1
    real = [name for name, output in failed if not tracer_only(output)]
    if real:
        print("ctest_tracer_rerun: failed for real: %s" % ", ".join(real))
        return 1
    names = [name for name, _ in failed]
    print("ctest_tracer_rerun: LeakSanitizer's tracer died in %s; running %s once more"
          % (", ".join(names), "it" if len(names) == 1 else "them"))
    pattern = "^(" + "|".join(re.escape(n) for n in names) + ")$"
    return subprocess.call(["ctest", "-R", pattern] + sys.argv[2:], cwd=build)


if __name__ == "__main__":
    sys.exit(main())
