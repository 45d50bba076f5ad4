#!/usr/bin/env python3
"""Convert many documents with one LibreOffice start, results cached by input hash.

    lo_convert.py --to 'txt:Text (encoded):UTF8' --cache DIR [--timeout S] [--locale TAG] FILE...

LibreOffice needs seconds to start, so every file that is not in the cache yet
goes through one `soffice --headless --convert-to` run. The cache holds
`<sha256 of the input and target>.<target extension>` for each converted
file. Failures are not kept: a file LibreOffice could not convert is tried
again next time (the cause may be a missing LibreOffice module since
installed).
The LibreOffice profile lives in DIR/profile, never in the user's home, and a
lock on DIR/.lock lets parallel test processes share cache and profile.
--locale (a tag such as de-DE) sets LibreOffice's locale setting, which decides
how formulas read and write numbers and dates; each locale has a profile of
its own (DIR/profile-TAG) and its own cache entries.

One line per input on standard output, in input order, tab-separated:
    ok      INPUT   OUTPUT-PATH
    error   INPUT   MESSAGE
The exit status is 0 when every line is "ok", 1 when some file failed, and 2
when LibreOffice itself is missing (the message names the package).

If a batch run hangs or crashes, the files of that batch are converted one by
one so a single bad document cannot spoil the others' results. Only the
standard library is used.
"""
import argparse
import fcntl
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile

PACKAGE_HINT = "LibreOffice is missing: install the Debian package libreoffice-writer-nogui"


def find_soffice():
    for name in ("soffice", "libreoffice"):
        path = shutil.which(name)
        if path:
            return path
    return None


def sha256_of(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def run_soffice(soffice, profile, target, outdir, files, timeout):
    """Runs one conversion; answers None on a normal end, else a reason."""
    cmd = [soffice, "--headless", "--norestore", "--nolockcheck", "--nodefault", "--nologo",
           "-env:UserInstallation=file://" + profile, "--convert-to", target, "--outdir", outdir] + files
    env = dict(os.environ)
    env.setdefault("HOME", profile)
    env["SAL_USE_VCLPLUGIN"] = "svp"
    try:
        proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                env=env, start_new_session=True)
    except OSError as e:
        return "cannot start LibreOffice: %s" % e
    try:
        rc = proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        return "LibreOffice took longer than %g s" % timeout
    if rc < 0:
        return "LibreOffice ended by signal %d" % -rc
    return None


# LibreOffice runs its graphics render tests (many seconds of drawing into
# off-screen bitmaps) at every start whose profile does not record that this
# version has run before, and a headless conversion never records it: without
# the entry every run would pay for them. No release has reached the version
# given here, so none runs them.
LAST_VERSION_ITEM = """<item oor:path="/org.openoffice.Setup/Product">\
<prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>99.9</value></prop></item>
"""

LOCALE_ITEM = """<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse">\
<value>%s</value></prop></item>
"""

SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" \
xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
%s</oor:items>
"""


def profile_dir(cache, locale):
    """The profile of a locale (DIR/profile without one), with the settings
    above: a new profile starts with them, and an older one without the
    version entry gets it."""
    profile = os.path.join(cache, "profile-" + locale if locale else "profile")
    settings = os.path.join(profile, "user", "registrymodifications.xcu")
    if not os.path.exists(settings):
        os.makedirs(os.path.dirname(settings), exist_ok=True)
        with open(settings, "w", encoding="utf-8") as f:
            f.write(SETTINGS % (LAST_VERSION_ITEM + (LOCALE_ITEM % locale if locale else "")))
        return profile
    with open(settings, encoding="utf-8") as f:
        text = f.read()
    end = text.rfind("</oor:items>")
    if "ooSetupLastVersion" not in text and end >= 0:
        with open(settings, "w", encoding="utf-8") as f:
            f.write(text[:end] + LAST_VERSION_ITEM + text[end:])
    return profile


def convert_batch(soffice, cache, target, ext, jobs, timeout, locale=""):
    """jobs: list of (input path, hash). Fills the cache for each job."""
    profile = profile_dir(cache, locale)
    with tempfile.TemporaryDirectory(dir=cache) as work:
        indir = os.path.join(work, "in")
        outdir = os.path.join(work, "out")
        os.makedirs(indir)
        os.makedirs(outdir)
        names = []
        for path, digest in jobs:
            # The copy keeps the extension (LibreOffice chooses its filter by
            # it) and gets a name that is safe whatever the original was.
            src_ext = os.path.splitext(path)[1].lower()
            name = digest + (src_ext if src_ext.replace(".", "").isalnum() else "")
            shutil.copyfile(path, os.path.join(indir, name))
            names.append(name)
        per_file = max(timeout, 30.0)
        failure = run_soffice(soffice, profile, target, outdir,
                              [os.path.join(indir, n) for n in names], per_file * len(names))
        if failure and len(jobs) > 1:
            # One bad file must not decide the others' results: one by one.
            for job in jobs:
                convert_batch(soffice, cache, target, ext, [job], timeout, locale)
            return
        missing = []
        for (path, digest), name in zip(jobs, names):
            produced = os.path.join(outdir, os.path.splitext(name)[0] + "." + ext)
            final = os.path.join(cache, digest + "." + ext)
            if os.path.exists(produced):
                os.replace(produced, final)
            elif len(jobs) > 1:
                missing.append((path, digest))
            else:
                with open(final + ".err", "w", encoding="utf-8") as f:
                    f.write(failure or "LibreOffice produced no output")
    # LibreOffice can end a batch early without an error status (one file
    # stops it and the files after it are never converted): those files get
    # a run each.
    for job in missing:
        convert_batch(soffice, cache, target, ext, [job], timeout, locale)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--to", required=True, help="LibreOffice target, e.g. 'txt:Text (encoded):UTF8' or pdf")
    ap.add_argument("--cache", required=True, help="cache folder (also holds the private profile)")
    ap.add_argument("--timeout", type=float, default=120.0, help="seconds allowed per file")
    ap.add_argument("--locale", default="", help="LibreOffice locale setting, e.g. de-DE (default: its own)")
    ap.add_argument("files", nargs="+")
    args = ap.parse_args(argv)
    if not all(c.isalnum() or c == "-" for c in args.locale):
        ap.error("bad locale tag %r" % args.locale)

    soffice = find_soffice()
    if not soffice:
        for f in args.files:
            print("error\t%s\t%s" % (f, PACKAGE_HINT))
        return 2

    ext = args.to.split(":", 1)[0]
    cache = os.path.abspath(args.cache)
    os.makedirs(cache, exist_ok=True)
    digests = []
    for f in args.files:
        try:
            # The target takes part in the key: the same file converted with
            # two filters of one extension must not share an entry.
            key = sha256_of(f) + "\0" + args.to + ("\0" + args.locale if args.locale else "")
            digests.append(hashlib.sha256(key.encode()).hexdigest())
        except OSError:
            digests.append(None)

    with open(os.path.join(cache, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        todo, seen = [], set()
        for f, d in zip(args.files, digests):
            if d is None or d in seen:
                continue
            out = os.path.join(cache, d + "." + ext)
            if not os.path.exists(out):
                todo.append((f, d))
                seen.add(d)
        for _, d in todo:
            stale = os.path.join(cache, d + "." + ext + ".err")
            if os.path.exists(stale):
                os.remove(stale)
        if todo:
            convert_batch(soffice, cache, args.to, ext, todo, args.timeout, args.locale)
        # Answered under the lock: another caller may be filling the cache.
        status = 0
        for f, d in zip(args.files, digests):
            if d is None:
                print("error\t%s\tcannot read the file" % f)
                status = 1
                continue
            out = os.path.join(cache, d + "." + ext)
            if os.path.exists(out):
                print("ok\t%s\t%s" % (f, out))
                continue
            status = 1
            err = out + ".err"
            if os.path.exists(err):
                with open(err, encoding="utf-8") as e:
                    print("error\t%s\t%s" % (f, e.read().strip()))
            else:
                print("error\t%s\tLibreOffice produced no output" % f)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
