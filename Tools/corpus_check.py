#!/usr/bin/env python3
"""Run the demo host qelconvert over a corpus of real documents and judge the results.

    corpus_check.py [--build DIR] [--timeout S] [--mem-mb N] [--jobs N]
                    [--only EXT ...] [--format table|tsv|json] [--no-reference]
                    [--cache DIR] [--expect FILE] [--logs DIR] [PATH ...]

PATH is a file or a folder (searched recursively; MANIFEST.tsv and README
files are skipped); the default is the shared development corpus beside the
checkout (../shared/corpus). Every file is converted by its own child process
`qelconvert INPUT OUTPUT` for each enabled target format (TARGETS below:
plain text today), with a time limit and a memory limit, and gets one line:

    outcome      ok | error | not supported | crash | hang | memory
    time         wall-clock seconds of the child
    peak memory  the child's peak resident set (ru_maxrss from wait4), MB; the
                 kernel also counts the forked copy of this script before the
                 exec, so small figures have a floor of about 12 MB
    similarity   0..1 between our text and LibreOffice's text of the same file,
                 "-" when we produced no text or LibreOffice could not read it
    message      what the host printed (error, not supported) or the crash report

Outcomes: "error" is a clear message from the host (exit status 1); "not
supported" is the host saying the format is not available yet; "crash" is a
signal or a sanitizer report; "hang" is the time limit; "memory" is the memory
limit (an allocation refused under it, or the resident-memory watch).

Memory limit: a normal build runs under RLIMIT_AS (--mem-mb). A sanitizer
build reserves terabytes of address space, so there (detected by the
__asan_init symbol in the binary, or forced with --asan) the address-space
limit is replaced by ASAN_OPTIONS (max_allocation_size_mb and
hard_rss_limit_mb at --mem-mb) and by a watch of the child's resident memory,
which kills it when the resident set passes --mem-mb. Sanitizer reports end
the child with exit status 86 (ASAN/UBSAN/LSAN_OPTIONS exitcode), which the
host itself never uses; Tools/lsan.supp is applied.

Similarity: both texts are normalised (Unicode NFC; typographic quotes to
plain ones; form feeds, no-break and other Unicode spaces to spaces; runs of
white space to one space; empty lines dropped) and compared as word lists:
2*M/T where M counts the words in matching blocks (difflib.SequenceMatcher)
and T the words of both texts. For speed the lines are matched first and only
the differing stretches are compared word by word, so a 250k-character file
takes about a second. LibreOffice's text comes from Tools/lo_convert.py (one
LibreOffice start for all files, cached by input hash in --cache, by default
BUILD/oracle-cache); --no-reference skips it.

Exit status: 0 when nothing crashed, hung or hit the memory limit and every
--expect line holds; 1 otherwise; 2 for bad usage, a missing host program, or
LibreOffice missing while a reference was asked for.

--expect FILE: tab-separated lines `path  outcomes  [min-similarity]  [target]`
(path relative to the PATH folder it was found under; outcomes separated by
"|"; lines starting with '#' are comments). A file expected "ok" that is no
longer ok, or whose similarity fell below the minimum, fails the run; a
better outcome is only reported.
"""
import argparse
import difflib
import json
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unicodedata

TOOLS_DIR = os.path.dirname(os.path.abspath(__file__))
REPO_ROOT = os.path.dirname(TOOLS_DIR)
DEFAULT_CORPUS = os.path.normpath(os.path.join(REPO_ROOT, "..", "shared", "corpus"))


# ---------------------------------------------------------------------------
# Target formats

def _text_of_txt(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8-sig", errors="replace")


def _text_of_pdf(path):
    if shutil.which("pdftotext") is None:
        raise RuntimeError("pdftotext is missing: install the Debian package poppler-utils")
    proc = subprocess.run(["pdftotext", "-enc", "UTF-8", "-layout", path, "-"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
    if proc.returncode != 0:
        raise RuntimeError("pdftotext could not read our PDF (exit status %d)" % proc.returncode)
    return proc.stdout.decode("utf-8", errors="replace")


class Target:
    def __init__(self, name, ext, enabled, text_of):
        self.name = name        # short name used in reports and --expect
        self.ext = ext          # output extension: qelconvert picks the writer by it
        self.enabled = enabled
        self.text_of = text_of  # our output file -> text to compare with the reference


# One line per output format. Our text is always compared with LibreOffice's
# plain text of the input (REFERENCE_TARGET).
TARGETS = [
    Target("txt", ".txt", True, _text_of_txt),
    Target("pdf", ".pdf", False, _text_of_pdf),  # enable once the host writes PDF (needs poppler-utils)
]
REFERENCE_TARGET = "txt:Text (encoded):UTF8"


# ---------------------------------------------------------------------------
# Normalisation and similarity

_QUOTES = {
    "\u2018": "'", "\u2019": "'", "\u201A": "'", "\u201B": "'", "\u2032": "'",
    "\u201C": '"', "\u201D": '"', "\u201E": '"', "\u201F": '"', "\u2033": '"',
}
_SPACES = {c: " " for c in "\f\v\t\u00A0\u2007\u202F\u2000\u2001\u2002\u2003\u2004\u2005"
                            "\u2006\u2008\u2009\u200A\u205F\u3000"}
_SPACES["\uFEFF"] = ""  # byte-order mark / zero-width no-break space
_TRANSLATE = str.maketrans({**_QUOTES, **_SPACES})
_WS_RUN = re.compile(r"\s+")


def normalise_line(text):
    """One line (paragraph) in the stated normal form, without line breaks."""
    text = unicodedata.normalize("NFC", text).translate(_TRANSLATE)
    return _WS_RUN.sub(" ", text).strip()


def normalise(text):
    """The whole text in normal form: the lines joined by one space."""
    return " ".join(_lines(text))


def _lines(text):
    text = text.replace("\r\n", "\n").replace("\r", "\n")
    out = []
    for line in text.split("\n"):
        line = normalise_line(line)
        if line:
            out.append(line)
    return out


# Above this many words in a differing stretch, words more frequent than 1%
# stop starting matches (difflib's autojunk): the ratio then comes out a few
# hundredths low, but the time stays about linear.
EXACT_WORD_LIMIT = 40000


def _word_matches(a, b):
    if not a or not b:
        return 0
    sm = difflib.SequenceMatcher(None, a, b, autojunk=len(a) + len(b) > EXACT_WORD_LIMIT)
    return sum(block.size for block in sm.get_matching_blocks())


def similarity(ours, reference):
    """Word-level similarity 0..1 of two texts after normalisation."""
    la = [tuple(line.split(" ")) for line in _lines(ours)]
    lb = [tuple(line.split(" ")) for line in _lines(reference)]
    na = sum(len(line) for line in la)
    nb = sum(len(line) for line in lb)
    if na + nb == 0:
        return 1.0
    if na == 0 or nb == 0:
        return 0.0
    if la == lb:
        return 1.0
    matched = 0
    lines = difflib.SequenceMatcher(None, la, lb, autojunk=True)
    for tag, i1, i2, j1, j2 in lines.get_opcodes():
        if tag == "equal":
            matched += sum(len(line) for line in la[i1:i2])
        elif tag == "replace":
            wa = [w for line in la[i1:i2] for w in line]
            wb = [w for line in lb[j1:j2] for w in line]
            matched += _word_matches(wa, wb)
    return min(1.0, 2.0 * matched / (na + nb))


# ---------------------------------------------------------------------------
# Running the children

OUTCOMES = ["ok", "error", "not supported", "crash", "hang", "memory"]
FAILURES = {"crash", "hang", "memory"}
SANITIZER_EXIT = 86  # ASan/UBSan/LSan report: an exit status the host never uses

_NOT_SUPPORTED = re.compile(r"not a supported format|not available in this build|"
                            r"not supported yet|cannot handle this format", re.I)
_MEMORY_TEXT = re.compile(r"\bbad_alloc\b|out[ -]of[ -]memory|Cannot allocate memory|"
                          r"allocation-size-too-big|requested allocation size .* exceeds|"
                          r"rss limit exhausted|allocator is trying to allocate|malloc-limit|"
                          r"failed to map segment from shared object", re.I)
_SANITIZER_LINE = re.compile(r"(ERROR: (Address|Leak|Memory|Thread)Sanitizer:.*|"
                             r"AddressSanitizer: hard rss limit exhausted.*|"
                             r"SUMMARY: \w+Sanitizer:.*|(\S+:\d+(:\d+)?: )?runtime error:.*)")


class Job:
    """One child to run: argv plus what the report needs."""

    def __init__(self, key, target, argv, output=None, input_path=None):
        self.key = key
        self.target = target
        self.argv = argv
        self.output = output
        self.input_path = input_path
        # Filled in by run_jobs / classify:
        self.status = None      # wait status
        self.killed = None      # "hang" or "memory" when we killed it
        self.seconds = 0.0
        self.peak_kb = 0
        self.stderr = ""
        self.outcome = None
        self.message = ""
        self.similarity = None
        self.note = ""
        self.start_failed = False


def is_sanitizer_build(binary):
    """True when the program carries AddressSanitizer (it names __asan_init)."""
    try:
        with open(binary, "rb") as f:
            tail = b""
            for block in iter(lambda: f.read(1 << 20), b""):
                if b"__asan_init" in tail + block:
                    return True
                tail = block[-16:]
    except OSError:
        return False
    return False


def _merge_options(ours, name):
    # The caller's own settings come last, so they win.
    theirs = os.environ.get(name, "")
    return ours + (":" + theirs if theirs else "")


def child_environment(sanitizer, mem_mb):
    env = dict(os.environ)
    env.setdefault("LC_ALL", "C.UTF-8")
    if sanitizer:
        asan = ["exitcode=%d" % SANITIZER_EXIT, "abort_on_error=0", "detect_leaks=1",
                "allocator_may_return_null=1", "hard_rss_limit_mb=%d" % mem_mb,
                "max_allocation_size_mb=%d" % mem_mb]
        env["ASAN_OPTIONS"] = _merge_options(":".join(asan), "ASAN_OPTIONS")
        env["UBSAN_OPTIONS"] = _merge_options(
            "print_stacktrace=1:halt_on_error=1:exitcode=%d" % SANITIZER_EXIT, "UBSAN_OPTIONS")
        lsan = ["exitcode=%d" % SANITIZER_EXIT]
        supp = os.path.join(TOOLS_DIR, "lsan.supp")
        if os.path.exists(supp):
            lsan += ["suppressions=" + supp, "print_suppressions=0"]
        env["LSAN_OPTIONS"] = _merge_options(":".join(lsan), "LSAN_OPTIONS")
    return env


def _limits(mem_mb, sanitizer):
    def apply():
        # Runs in the child between fork and exec; the parent is single-threaded.
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if not sanitizer:
            limit = mem_mb << 20
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return apply


def _rss_kb(pid):
    try:
        with open("/proc/%d/status" % pid, "rb") as f:
            for line in f:
                if line.startswith(b"VmRSS:"):
                    return int(line.split()[1])
    except (OSError, ValueError, IndexError):
        pass
    return 0


def run_jobs(jobs, timeout, mem_mb, parallel, sanitizer, env=None, progress=None):
    """Runs every job as a child with the limits, at most `parallel` at once.

    One thread does all the work (so the setrlimit between fork and exec is
    safe): it starts children, polls them with wait4 (which also gives the
    peak resident set), kills those over time and, for sanitizer builds,
    those whose resident set passes the limit.
    """
    env = env if env is not None else child_environment(sanitizer, mem_mb)
    pending = list(jobs)
    running = {}  # pid -> (job, proc, start, stderr file)
    done = 0
    rss_limit_kb = mem_mb << 10
    try:
        while pending or running:
            while pending and len(running) < max(1, parallel):
                job = pending.pop(0)
                err = tempfile.TemporaryFile()
                start = time.monotonic()
                try:
                    proc = subprocess.Popen(job.argv, stdin=subprocess.DEVNULL, stdout=err, stderr=err,
                                            env=env, preexec_fn=_limits(mem_mb, sanitizer),
                                            start_new_session=True)
                except OSError as e:
                    err.close()
                    job.outcome, job.message = "error", "cannot start %s: %s" % (job.argv[0], e)
                    job.start_failed = True
                    done += 1
                    continue
                running[proc.pid] = (job, proc, start, err)
            time.sleep(0.005)
            now = time.monotonic()
            for pid in list(running):
                job, proc, start, err = running[pid]
                wpid, status, usage = os.wait4(pid, os.WNOHANG)
                if wpid == 0:
                    if now - start > timeout:
                        job.killed = "hang"
                    elif sanitizer and _rss_kb(pid) > rss_limit_kb:
                        job.killed = "memory"
                    if job.killed:
                        _kill_group(pid)
                        wpid, status, usage = os.wait4(pid, 0)
                    else:
                        continue
                proc.returncode = os.waitstatus_to_exitcode(status)
                job.status = status
                job.seconds = time.monotonic() - start
                job.peak_kb = usage.ru_maxrss
                err.seek(0)
                job.stderr = err.read(1 << 20).decode("utf-8", errors="replace")
                err.close()
                del running[pid]
                classify(job, mem_mb)
                done += 1
                if progress:
                    progress(done, len(jobs), job)
    finally:
        for pid, (job, proc, start, err) in running.items():
            _kill_group(pid)
            os.wait4(pid, 0)
            proc.returncode = -signal.SIGKILL
            err.close()
    return jobs


def _kill_group(pid):
    try:
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def _host_message(job):
    lines = [line.strip() for line in job.stderr.splitlines() if line.strip()]
    text = lines[-1] if lines else ""
    for line in lines:
        if line.startswith("qelconvert:"):
            text = line
    if text.startswith("qelconvert:"):
        text = text[len("qelconvert:"):].strip()
    if job.input_path:
        text = text.replace(job.input_path, job.key)
    if job.output:
        text = text.replace(job.output, "OUTPUT" + os.path.splitext(job.output)[1])
    return text


def _sanitizer_message(stderr):
    """The sanitizer's own words: the UBSan line (it carries the place), or the
    SUMMARY line of ASan (kind and place), or its first ERROR line."""
    summary = first = None
    for line in stderr.splitlines():
        m = _SANITIZER_LINE.search(line)
        if not m:
            continue
        text = m.group(1).strip()
        if text.startswith("SUMMARY:"):
            summary = summary or text[len("SUMMARY:"):].strip()
        elif first is None:
            first = text[len("ERROR:"):].strip() if text.startswith("ERROR:") else text
    if first and "runtime error:" in first:
        return first
    if first and first.startswith("LeakSanitizer") and summary:
        return "%s: %s" % (first, summary.split(":", 1)[-1].strip())
    return summary or first


def classify(job, mem_mb):
    """Sets job.outcome and job.message from how the child ended."""
    status = job.status
    if job.killed == "hang":
        job.outcome, job.message = "hang", "no end within the time limit"
        return
    if job.killed == "memory":
        job.outcome, job.message = "memory", "resident memory passed %d MB" % mem_mb
        return
    sanitizer = _sanitizer_message(job.stderr)
    if os.WIFSIGNALED(status):
        sig = os.WTERMSIG(status)
        try:
            name = signal.Signals(sig).name
        except ValueError:
            name = "signal %d" % sig
        job.outcome = "crash"
        job.message = "killed by %s" % name + (": " + sanitizer if sanitizer else "")
        if sig == signal.SIGKILL and job.peak_kb >= (mem_mb << 10) * 0.9:
            job.outcome, job.message = "memory", "killed near the memory limit"
        return
    code = os.WEXITSTATUS(status)
    if sanitizer or code == SANITIZER_EXIT:
        message = sanitizer or "sanitizer exit status %d" % code
        if _MEMORY_TEXT.search(message):
            job.outcome, job.message = "memory", message
        else:
            job.outcome, job.message = "crash", message
        return
    message = _host_message(job)
    if code == 0:
        if job.output and not os.path.exists(job.output):
            job.outcome, job.message = "error", "exit status 0 but no output file"
        else:
            job.outcome, job.message = "ok", ""
        return
    if _NOT_SUPPORTED.search(job.stderr):
        job.outcome, job.message = "not supported", message
    elif _MEMORY_TEXT.search(job.stderr):
        job.outcome, job.message = "memory", message or "allocation refused"
    elif not message:
        job.outcome, job.message = "error", "exit status %d without a message" % code
    else:
        job.outcome = "error"
        job.message = message if code == 1 else "exit status %d: %s" % (code, message)


# ---------------------------------------------------------------------------
# Files, reference texts, expectations

SKIP_NAMES = {"MANIFEST.tsv", "README.md", "README", "README.txt"}


def collect_files(paths, only):
    """[(key, absolute path)]; key is the path relative to the folder given."""
    exts = {("." + e.lower().lstrip(".")) for e in only} if only else None
    found = []
    for given in paths:
        if os.path.isdir(given):
            root = os.path.abspath(given)
            for dirpath, dirnames, filenames in os.walk(root):
                dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
                for name in sorted(filenames):
                    if name.startswith(".") or name in SKIP_NAMES:
                        continue
                    full = os.path.join(dirpath, name)
                    found.append((os.path.relpath(full, root).replace(os.sep, "/"), full))
        elif os.path.isfile(given):
            found.append((given, os.path.abspath(given)))
        else:
            raise FileNotFoundError(given)
    if exts is not None:
        found = [f for f in found if os.path.splitext(f[1])[1].lower() in exts]
    return found


def reference_texts(files, cache, timeout):
    """{absolute path: (text or None, note)} through one lo_convert.py call.

    Raises RuntimeError when LibreOffice is missing (the message names the package)."""
    result = {}
    if not files:
        return result
    cmd = [sys.executable, os.path.join(TOOLS_DIR, "lo_convert.py"), "--to", REFERENCE_TARGET,
           "--cache", cache, "--timeout", str(timeout)] + list(files)
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    lines = proc.stdout.decode("utf-8", errors="replace").splitlines()
    if proc.returncode == 2:
        message = lines[0].split("\t", 2)[2] if lines and lines[0].count("\t") >= 2 else \
            "LibreOffice is missing: install the Debian package libreoffice-writer-nogui"
        raise RuntimeError(message)
    for line in lines:
        parts = line.split("\t", 2)
        if len(parts) != 3:
            continue
        state, path, detail = parts
        if state == "ok":
            try:
                with open(detail, "rb") as f:
                    result[path] = (f.read().decode("utf-8-sig", errors="replace"), "")
            except OSError as e:
                result[path] = (None, "LibreOffice text unreadable: %s" % e)
        else:
            result[path] = (None, "LibreOffice failed: %s" % detail)
    for path in files:
        result.setdefault(path, (None, "LibreOffice gave no answer"))
    return result


def read_expectations(path):
    """{(key, target): (set of outcomes, min similarity or None)}"""
    expected = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\r\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            cols = [c.strip() for c in line.split("\t")]
            if len(cols) < 2:
                raise ValueError("%s:%d: expected `path<TAB>outcomes`" % (path, number))
            outcomes = {o.strip() for o in cols[1].split("|")}
            unknown = outcomes - set(OUTCOMES)
            if unknown:
                raise ValueError("%s:%d: unknown outcome %s" % (path, number, ", ".join(sorted(unknown))))
            floor = float(cols[2]) if len(cols) > 2 and cols[2] not in ("", "-") else None
            target = cols[3] if len(cols) > 3 and cols[3] else "txt"
            expected[(cols[0], target)] = (outcomes, floor)
    return expected


def check_expectations(jobs, expected, filtered):
    """Answers (problems, notes): problems fail the run."""
    problems, notes = [], []
    seen = set()
    for job in jobs:
        want = expected.get((job.key, job.target))
        if want is None:
            continue
        seen.add((job.key, job.target))
        outcomes, floor = want
        if job.outcome in outcomes:
            if floor is not None and job.outcome == "ok" and job.similarity is not None \
                    and job.similarity < floor:
                problems.append("%s: similarity %.3f is below the expected %.3f" % (job.key, job.similarity, floor))
            elif floor is not None and job.outcome == "ok" and job.similarity is None:
                notes.append("%s: similarity not measured (%s)" % (job.key, job.note or "no reference"))
            continue
        if "ok" in outcomes:
            problems.append("%s: expected ok, got %s%s" % (job.key, job.outcome,
                                                           (": " + job.message) if job.message else ""))
        elif job.outcome == "ok":
            notes.append("%s: ok, better than expected (%s): update the expectations"
                         % (job.key, "|".join(sorted(outcomes))))
        elif job.outcome not in FAILURES:
            notes.append("%s: %s, expected %s" % (job.key, job.outcome, "|".join(sorted(outcomes))))
    if not filtered:
        for key, target in sorted(set(expected) - seen):
            if any(t.name == target and t.enabled for t in TARGETS):
                problems.append("%s: listed in the expectations but not found" % key)
    return problems, notes


# ---------------------------------------------------------------------------
# Report

def _fmt_sim(value):
    return "-" if value is None else "%.3f" % value


def _row(job, show_target):
    detail = "; ".join(x for x in (job.message, job.note) if x)
    cols = [job.key] + ([job.target] if show_target else []) + \
        [job.outcome, "%.2f" % job.seconds, "%.1f" % (job.peak_kb / 1024.0), _fmt_sim(job.similarity), detail]
    return cols


def totals(jobs):
    counts = {o: 0 for o in OUTCOMES}
    for job in jobs:
        counts[job.outcome] = counts.get(job.outcome, 0) + 1
    similarity_by_target = {}
    for target in dict.fromkeys(j.target for j in jobs):
        sims = [j.similarity for j in jobs
                if j.target == target and j.outcome == "ok" and j.similarity is not None]
        similarity_by_target[target] = {"ok_with_similarity": len(sims),
                                        "mean_similarity": (sum(sims) / len(sims)) if sims else None}
    return {"runs": len(jobs), "counts": counts, "similarity": similarity_by_target}


def report(jobs, fmt, out, problems, notes):
    show_target = sum(1 for t in TARGETS if t.enabled) > 1
    tot = totals(jobs)
    if fmt == "json":
        json.dump({"results": [{"file": j.key, "target": j.target, "outcome": j.outcome,
                                "seconds": round(j.seconds, 3), "peak_mb": round(j.peak_kb / 1024.0, 1),
                                "similarity": None if j.similarity is None else round(j.similarity, 4),
                                "message": j.message, "note": j.note} for j in jobs],
                   "totals": tot, "problems": problems, "notes": notes}, out, indent=1, ensure_ascii=False)
        out.write("\n")
        return
    header = ["file"] + (["target"] if show_target else []) + ["outcome", "seconds", "peak MB", "similarity", "message"]
    rows = [_row(j, show_target) for j in jobs]
    if fmt == "tsv":
        out.write("\t".join(header) + "\n")
        for r in rows:
            out.write("\t".join(c.replace("\t", " ").replace("\n", " ") for c in r) + "\n")
    else:
        widths = [max(len(h), *(len(r[i]) for r in rows)) if rows else len(h) for i, h in enumerate(header)]
        right = {"seconds", "peak MB", "similarity"}
        for r in [header] + rows:
            cells = []
            for i, c in enumerate(r):
                if i == len(r) - 1:
                    cells.append(c)
                elif header[i] in right:
                    cells.append(c.rjust(widths[i]))
                else:
                    cells.append(c.ljust(widths[i]))
            out.write("  ".join(cells).rstrip() + "\n")
    # Totals (a comment block in TSV so the table stays machine-readable).
    lead = "# " if fmt == "tsv" else ""
    out.write("%s\n%stotals over %d runs:\n" % ("" if fmt == "tsv" else "", lead, tot["runs"]))
    for o in OUTCOMES:
        out.write("%s  %-14s %5d\n" % (lead, o, tot["counts"][o]))
    for target, sim in tot["similarity"].items():
        what = "mean similarity of ok files" + (" (%s)" % target if show_target else "")
        if sim["mean_similarity"] is not None:
            out.write("%s  %s: %.3f (over %d with a reference)\n"
                      % (lead, what, sim["mean_similarity"], sim["ok_with_similarity"]))
        else:
            out.write("%s  %s: - (none with a reference)\n" % (lead, what))
    for n in notes:
        out.write("%snote: %s\n" % (lead, n))
    for p in problems:
        out.write("%sFAIL: %s\n" % (lead, p))


# ---------------------------------------------------------------------------

def parse_args(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0],
                                 epilog="See the module documentation (top of this file) for details.")
    ap.add_argument("paths", nargs="*", help="files or folders (default: %s)" % DEFAULT_CORPUS)
    ap.add_argument("--build", default=os.path.join(REPO_ROOT, "build"),
                    help="build folder holding Examples/qelconvert/qelconvert (default: build/)")
    ap.add_argument("--timeout", type=float, default=60.0, help="seconds per child (default 60)")
    ap.add_argument("--mem-mb", type=int, default=2048, help="memory limit per child in MB (default 2048)")
    ap.add_argument("--jobs", type=int, default=max(1, min(4, (os.cpu_count() or 2) // 2)),
                    help="children run in parallel")
    ap.add_argument("--only", nargs="+", metavar="EXT", action="extend",
                    help="only files with these extensions (e.g. --only docx rtf --; commas work too)")
    ap.add_argument("--format", choices=["table", "tsv", "json"], default="table")
    ap.add_argument("--no-reference", action="store_true", help="do not ask LibreOffice for reference texts")
    ap.add_argument("--cache", help="LibreOffice result cache (default: BUILD/oracle-cache)")
    ap.add_argument("--expect", help="expected outcomes per file (see the module documentation)")
    ap.add_argument("--asan", action="store_true", help="treat the host as a sanitizer build (auto-detected)")
    ap.add_argument("--logs", help="keep the standard error of every run that is not ok in this folder")
    args = ap.parse_args(argv)
    if args.only:
        args.only = [e for item in args.only for e in item.split(",") if e]
    return args


def main(argv):
    args = parse_args(argv)
    host = os.path.join(args.build, "Examples", "qelconvert", "qelconvert")
    if not os.access(host, os.X_OK):
        sys.stderr.write("corpus_check: %s is missing: build it with "
                         "`cmake --build %s --target qelconvert`\n" % (host, args.build))
        return 2
    host = os.path.abspath(host)
    sanitizer = args.asan or is_sanitizer_build(host)
    paths = args.paths or [DEFAULT_CORPUS]
    try:
        files = collect_files(paths, args.only)
        expected = read_expectations(args.expect) if args.expect else {}
    except (OSError, ValueError) as e:
        sys.stderr.write("corpus_check: %s\n" % e)
        return 2
    if not files:
        sys.stderr.write("corpus_check: no files to check\n")
        return 2

    targets = [t for t in TARGETS if t.enabled]
    progress = None
    if sys.stderr.isatty():
        def progress(n, total, job):
            sys.stderr.write("\r[%d/%d] %-60.60s" % (n, total, job.key))
            if n == total:
                sys.stderr.write("\n")
            sys.stderr.flush()

    with tempfile.TemporaryDirectory(prefix="corpus_check-") as work:
        jobs = []
        for index, (key, path) in enumerate(files):
            for t in targets:
                out = os.path.join(work, "%d%s" % (index, t.ext))
                jobs.append(Job(key, t.name, [host, path, out], output=out, input_path=path))
        if sanitizer:
            sys.stderr.write("corpus_check: sanitizer build: resident-memory watch instead of RLIMIT_AS\n")
        run_jobs(jobs, args.timeout, args.mem_mb, args.jobs, sanitizer, progress=progress)
        failed = next((j for j in jobs if j.start_failed), None)
        if failed:
            # A host that cannot start says nothing about the documents.
            sys.stderr.write("corpus_check: %s\n" % failed.message)
            return 2

        # Our texts, read before the work folder goes away.
        by_target = {t.name: t for t in targets}
        ours = {}
        for job in jobs:
            if job.outcome != "ok":
                continue
            try:
                ours[id(job)] = by_target[job.target].text_of(job.output)
            except (OSError, RuntimeError, subprocess.SubprocessError) as e:
                job.note = "our output unreadable: %s" % e

        if args.logs:
            os.makedirs(args.logs, exist_ok=True)
            for job in jobs:
                if job.outcome != "ok" and job.stderr:
                    name = job.key.replace("/", "__") + "." + job.target + ".log"
                    with open(os.path.join(args.logs, name), "w", encoding="utf-8") as f:
                        f.write(job.stderr)

    if not args.no_reference:
        need = sorted({j.input_path for j in jobs if id(j) in ours})
        cache = args.cache or os.path.join(args.build, "oracle-cache")
        try:
            refs = reference_texts(need, cache, max(args.timeout, 60.0))
        except RuntimeError as e:
            sys.stderr.write("corpus_check: %s (or run with --no-reference)\n" % e)
            return 2
        for job in jobs:
            if id(job) not in ours:
                continue
            text, note = refs.get(job.input_path, (None, "no reference"))
            if text is None:
                job.note = note
            else:
                job.similarity = similarity(ours[id(job)], text)
    else:
        for job in jobs:
            if id(job) in ours:
                job.note = job.note or "no reference asked for"

    problems, notes = [], []
    for job in jobs:
        if job.outcome in FAILURES:
            problems.append("%s: %s%s" % (job.key, job.outcome, (": " + job.message) if job.message else ""))
    if expected:
        p, n = check_expectations(jobs, expected, filtered=bool(args.only))
        problems += p
        notes += n
    report(jobs, args.format, sys.stdout, problems, notes)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
