#!/usr/bin/env python3
"""Decides, after a failed sanitizer test run, whether it failed only in the
one known way that is not a fault of ours, and if so runs those tests again.

    python3 Tools/rerun_tracer_deaths.py BUILD JUNIT [ctest options...]

BUILD is the build folder the run was made in, JUNIT the file its
`ctest --output-junit` wrote. LeakSanitizer's own tracer now and then dies
at process exit while a library's background thread ends ("Tracer caught
signal", "LeakSanitizer has encountered a fatal error"): the program's tests
all passed, the leak check itself could not run. Such a test program runs
once more (ctest --rerun-failed) and must pass then. Any other failure - a
failed test, a leak found, a sanitizer report, a timeout, a tracer death in
a program whose tests failed too - is a fault: nothing runs again and the
exit code is 1.
"""
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

TRACER_DEATH = "LeakSanitizer has encountered a fatal error"
# Any of these in the output means more went wrong than the tracer's death:
# a failed test, a sanitizer's report (a leak found, a bad access, undefined
# behaviour).
OTHER_FAULTS = re.compile(r"\[  FAILED  \]|ERROR: \w*Sanitizer|runtime error:")


def failed_tests(junit_path):
    """(name, output) of every test the JUnit file records as failed."""
    root = ET.parse(junit_path).getroot()
    for case in root.iter("testcase"):
        if case.get("status") != "fail" and case.find("failure") is None:
            continue
        out = case.find("system-out")
        yield case.get("name"), (out.text or "") if out is not None else ""


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    build, junit = argv[1], argv[2]
    extra = argv[3:]
    if not os.path.isabs(junit):
        junit = os.path.join(build, junit)
    try:
        failed = list(failed_tests(junit))
    except (OSError, ET.ParseError) as e:
        print(f"rerun: no readable test record ({e}); the run failed", file=sys.stderr)
        return 1
    if not failed:
        print("rerun: the run failed, but its JUnit file records no failed test", file=sys.stderr)
        return 1
    known = [n for n, out in failed if TRACER_DEATH in out and not OTHER_FAULTS.search(out)]
    others = [n for n, _ in failed if n not in known]
    if others:
        print("rerun: not run again, these failed for real: " + ", ".join(others), file=sys.stderr)
        return 1
    print("rerun: LeakSanitizer's tracer died at exit after all tests passed in: " + ", ".join(known))
    print("rerun: running those once more")
    return 0 if subprocess.call(["ctest", "--rerun-failed"] + extra, cwd=build) == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
