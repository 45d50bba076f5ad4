#!/usr/bin/env python3
"""Run the demo host qelconvert over a corpus of real documents and judge the results.

    corpus_check.py [--build DIR] [--timeout S] [--mem-mb N] [--jobs N]
                    [--only EXT ...] [--targets LIST] [--format table|tsv|json]
                    [--summary] [--no-reference] [--cache DIR] [--expect FILE]
                    [--save-baseline FILE] [--baseline FILE] [--tolerance D]
                    [--logs DIR] [PATH ...]

PATH is a file or a folder (searched recursively; MANIFEST.tsv and README
files are skipped); the default is the shared development corpus beside the
checkout (../shared/corpus). Every file is converted by its own child process
`qelconvert INPUT OUTPUT` for each target format chosen (--targets, a comma
list of txt, pdf, png, docx, rtf, html or "all"; plain text alone by default),
with a time limit and a memory limit, and gets one line per target:

    outcome      ok | error | not supported | bad output | crash | hang | memory
    time         wall-clock seconds of the child
    peak memory  the child's peak resident set (ru_maxrss from wait4), MB; the
                 kernel also counts the forked copy of this script before the
                 exec, so small figures have a floor of about 12 MB
    similarity   0..1 between the text of our output and LibreOffice's text of
                 the same input file, "-" when there is none to compare
    message      what the host printed (error, not supported), the crash report
                 or what is wrong with the output

How each target's output is judged:

    txt          our text
    pdf          pdftotext's text of our PDF (and pdfinfo's page count)
    png          no text: the page pictures OUTPUT-1.png, OUTPUT-2.png ... are
                 counted and each is decoded (chunk CRCs, image data inflated
                 to the size its header gives, row filters); there must be as
                 many as our PDF of the same file has pages (when the pdf
                 target runs too)
    docx rtf html  LibreOffice reads our file back to text; a file it cannot
                 read (when it reads the input) is a bad output

Outcomes: "error" is a clear message from the host (exit status 1); "not
supported" is the host saying the format is not available yet; "bad output"
is a conversion the host reported as done whose output is judged broken (a PDF
pdftotext cannot read, a PNG that does not decode or a page count unlike the
PDF's, a DOCX, RTF or HTML file LibreOffice cannot read while it reads the
input); "crash" is a signal or a sanitizer report; "hang" is the time limit;
"memory" is the memory limit (an allocation refused under it, or the
resident-memory watch).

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
takes about a second. The outputs are judged in --jobs worker processes.
LibreOffice's texts come from Tools/lo_convert.py (one LibreOffice start per
batch of files, cached by content hash in --cache, by default
BUILD/oracle-cache; the entries of our DOCX files get their ZIP times zeroed
first, so an unchanged save is found in the cache); --no-reference skips
LibreOffice (the docx, rtf and html targets are then only run, not judged).

Baselines: --save-baseline FILE writes every (file, target) result as
tab-separated lines (file, target, outcome, similarity, pages, seconds,
message; the file named by the PATH folder's name and its path inside it).
--baseline FILE compares this run with one: an outcome that got worse (from
best to worst: ok; error and not supported; bad output; crash, hang and
memory), a new crash, hang or memory outcome, and a similarity more than
--tolerance (default 0.005) below the baseline's fail the run; improvements
and neutral changes (page counts, error <-> not supported) are listed. With
--baseline, crashes the baseline already holds are listed but do not fail
the run.

Exit status: 0 when nothing crashed, hung or hit the memory limit (with
--baseline: nothing got worse) and every --expect line holds; 1 otherwise; 2
for bad usage, a missing host program, or LibreOffice missing while a
reference was asked for.

--expect FILE: tab-separated lines `path  outcomes  [min-similarity]  [target]`
(path relative to the PATH folder it was found under; outcomes separated by
"|"; lines starting with '#' are comments). A file expected "ok" that is no
longer ok, or whose similarity fell below the minimum, fails the run; a
better outcome is only reported.
"""
import argparse
import concurrent.futures
import difflib
import hashlib
import json
import os
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unicodedata
import zlib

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


def _pdf_pages(path):
    import page_compare  # noqa: E402  (imported here: it imports this module)
    try:
        return page_compare.page_count(path)
    except (OSError, ValueError, subprocess.SubprocessError):
        return None


_PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
_PNG_DEPTHS = {0: (1, 2, 4, 8, 16), 2: (8, 16), 3: (1, 2, 4, 8), 4: (8, 16), 6: (8, 16)}
_PNG_CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
# Adam7: (first column, first row, column step, row step) of each pass.
_ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))
PNG_MAX_BYTES = 1 << 30  # inflated image data; a page at 1200 dpi stays far below


def png_problem(path):
    """None when the file is a PNG picture that decodes, else what is wrong:
    the signature, every chunk's length and CRC, IHDR first with a valid
    size, depth and colour type, a palette for a palette picture, IEND last
    and nothing after it, the image data inflating to exactly the size the
    header gives (interlaced or not) and every row's filter type known."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        return "unreadable: %s" % e
    if not data.startswith(_PNG_SIGNATURE):
        return "not a PNG file"
    pos, header, idat, palette, ended = 8, None, [], False, False
    while pos < len(data):
        if pos + 12 > len(data):
            return "cut short after %d bytes" % pos
        length, kind = struct.unpack_from(">I4s", data, pos)
        if pos + 12 + length > len(data):
            return "chunk %s cut short" % kind.decode("latin-1")
        body = data[pos + 8:pos + 8 + length]
        if zlib.crc32(kind + body) != struct.unpack_from(">I", data, pos + 8 + length)[0]:
            return "chunk %s has a bad CRC" % kind.decode("latin-1")
        pos += 12 + length
        if header is None and kind != b"IHDR":
            return "the first chunk is %s, not IHDR" % kind.decode("latin-1")
        if kind == b"IHDR":
            if header is not None or length != 13:
                return "a bad IHDR chunk"
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = True
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            ended = True
            break
    if not ended:
        return "no IEND chunk"
    if pos != len(data):
        return "%d bytes after IEND" % (len(data) - pos)
    width, height, depth, colour, method, filtering, interlace = header
    if not (0 < width < 1 << 31 and 0 < height < 1 << 31):
        return "a picture of %d x %d pixels" % (width, height)
    if depth not in _PNG_DEPTHS.get(colour, ()) or method or filtering or interlace > 1:
        return "a bad IHDR (depth %d, colour type %d, methods %d/%d/%d)" % (depth, colour, method, filtering,
                                                                           interlace)
    if colour == 3 and not palette:
        return "a palette picture without PLTE"
    bits = depth * _PNG_CHANNELS[colour]
    passes = _ADAM7 if interlace else ((0, 0, 1, 1),)
    rows = []  # (row count, bytes per row without the filter byte) per pass
    for x0, y0, dx, dy in passes:
        w = (width - x0 + dx - 1) // dx if width > x0 else 0
        h = (height - y0 + dy - 1) // dy if height > y0 else 0
        if w and h:
            rows.append((h, (w * bits + 7) // 8))
    expected = sum(h * (1 + n) for h, n in rows)
    if expected > PNG_MAX_BYTES:
        return "image data of %d bytes" % expected
    inflater = zlib.decompressobj()
    try:
        pixels = inflater.decompress(b"".join(idat), expected + 1)
    except zlib.error as e:
        return "image data do not inflate: %s" % e
    if not inflater.eof:
        return "image data cut short" if len(pixels) <= expected else "more image data than the header gives"
    if len(pixels) != expected:
        return "image data of %d bytes, the header gives %d" % (len(pixels), expected)
    at = 0
    for h, n in rows:
        for _ in range(h):
            if pixels[at] > 4:
                return "row filter type %d" % pixels[at]
            at += 1 + n
    return None


def png_pages(output):
    """(number of pages, problem or None) of the pictures qelconvert writes
    for OUTPUT.png: OUTPUT-1.png, OUTPUT-2.png ..., numbered without gaps."""
    folder, name = os.path.split(output)
    stem = os.path.splitext(name)[0] + "-"
    numbers = []
    for entry in os.listdir(folder or "."):
        if entry.startswith(stem) and entry.endswith(".png") and entry[len(stem):-4].isdigit():
            numbers.append(int(entry[len(stem):-4]))
    numbers.sort()
    if numbers != list(range(1, len(numbers) + 1)):
        return len(numbers), "page pictures numbered %s" % ", ".join(map(str, numbers[:8]))
    for n in numbers:
        problem = png_problem(os.path.join(folder, "%s%d.png" % (stem, n)))
        if problem:
            return len(numbers), "page %d: %s" % (n, problem)
    return len(numbers), None


class Target:
    def __init__(self, name, ext, default, judge):
        self.name = name        # short name used in reports, --targets, --expect and baselines
        self.ext = ext          # output extension: qelconvert picks the writer by it
        self.default = default  # checked when --targets is not given
        self.judge = judge      # how the output is judged: "text", "pdf", "pages" or "readback"


# One line per output format qelconvert writes. Every text (ours, pdftotext's
# of our PDF, LibreOffice's of our DOCX, RTF or HTML) is compared with
# LibreOffice's plain text of the input (REFERENCE_TARGET).
TARGETS = [
    Target("txt", ".txt", True, "text"),
    Target("pdf", ".pdf", False, "pdf"),
    Target("png", ".png", False, "pages"),
    Target("docx", ".docx", False, "readback"),
    Target("rtf", ".rtf", False, "readback"),
    Target("html", ".html", False, "readback"),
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

OUTCOMES = ["ok", "error", "not supported", "bad output", "crash", "hang", "memory"]
FAILURES = {"crash", "hang", "memory"}
# How bad an outcome is, for comparisons with a baseline.
RANK = {"ok": 0, "error": 1, "not supported": 1, "bad output": 2, "crash": 3, "hang": 3, "memory": 3}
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

    def __init__(self, key, target, argv, output=None, input_path=None, label=None, produced=None):
        self.key = key          # path relative to the PATH folder (--expect)
        self.label = label or key  # name in reports and baselines
        self.target = target
        self.argv = argv
        self.output = output
        self.produced = produced or output  # the file a successful run leaves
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
        self.pages = None       # pdf and png targets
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
        if job.produced and not os.path.exists(job.produced):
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


def collect_labelled(paths, only):
    """[(key, absolute path, label)]: collect_files of each PATH, the label
    being the folder's own name and the key (corpus-more/docx/a.docx), or
    the file as given."""
    found = []
    for given in paths:
        prefix = os.path.basename(os.path.normpath(os.path.abspath(given))) + "/" if os.path.isdir(given) else ""
        found += [(key, path, prefix + key) for key, path in collect_files([given], only)]
    return found


# Files per lo_convert.py run: each run holds the cache lock, and a file that
# stops LibreOffice makes its run convert the run's files one by one.
LO_BATCH = 40


def lo_texts(files, cache, timeout):
    """{path: (LibreOffice's text file or None, note)} through lo_convert.py.

    Raises RuntimeError when LibreOffice is missing (the message names the package)."""
    result = {}
    files = list(files)
    for first in range(0, len(files), LO_BATCH):
        batch = files[first:first + LO_BATCH]
        cmd = [sys.executable, os.path.join(TOOLS_DIR, "lo_convert.py"), "--to", REFERENCE_TARGET,
               "--cache", cache, "--timeout", str(timeout)] + batch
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
            result[path] = (detail, "") if state == "ok" else (None, "LibreOffice failed: %s" % detail)
    for path in files:
        result.setdefault(path, (None, "LibreOffice gave no answer"))
    return result


def reference_texts(files, cache, timeout):
    """{absolute path: (text or None, note)} through lo_convert.py.

    Raises RuntimeError when LibreOffice is missing (the message names the package)."""
    result = {}
    for path, (text_file, note) in lo_texts(files, cache, timeout).items():
        if text_file is None:
            result[path] = (None, note)
            continue
        try:
            result[path] = (_text_of_txt(text_file), "")
        except OSError as e:
            result[path] = (None, "LibreOffice text unreadable: %s" % e)
    return result


def stable_zip_times(path):
    """Sets the DOS time and date of every entry of a ZIP package to zero, in
    the central directory and the local headers, leaving every other byte as
    it is: two saves of one document then have one content hash. A package
    this does not follow (ZIP64, damaged) is left as it is; answers whether
    it was changed."""
    try:
        with open(path, "rb") as f:
            data = bytearray(f.read())
    except OSError:
        return False
    end = data.rfind(b"PK\x05\x06")
    if end < 0 or end + 22 > len(data):
        return False
    count, _size, pos = struct.unpack_from("<HII", data, end + 10)
    places = []
    for _ in range(count):
        if pos + 46 > len(data) or data[pos:pos + 4] != b"PK\x01\x02":
            return False
        name, extra, comment = struct.unpack_from("<HHH", data, pos + 28)
        local = struct.unpack_from("<I", data, pos + 42)[0]
        if local + 30 > len(data) or data[local:local + 4] != b"PK\x03\x04":
            return False
        places += [pos + 12, local + 10]
        pos += 46 + name + extra + comment
    if not places or all(data[p:p + 4] == b"\0\0\0\0" for p in places):
        return False
    for p in places:
        data[p:p + 4] = b"\0\0\0\0"
    with open(path, "wb") as f:
        f.write(data)
    return True


def judge_output(judge, output, readback, reference):
    """Judges one output (run in a worker process): answers (problem or None,
    similarity or None, pages or None). readback is LibreOffice's text file
    of our output (judge "readback"), reference LibreOffice's text file of
    the input or None."""
    pages = None
    if judge == "pages":
        pages, problem = png_pages(output)
        return problem, None, pages
    try:
        if judge == "text":
            text = _text_of_txt(output)
        elif judge == "pdf":
            text = _text_of_pdf(output)
            pages = _pdf_pages(output)
            if pages is None:
                return "pdfinfo finds no page count in our PDF", None, None
        else:
            text = _text_of_txt(readback)
    except (OSError, RuntimeError, subprocess.SubprocessError) as e:
        return "our output unreadable: %s" % e, None, pages
    if reference is None:
        return None, None, pages
    return None, similarity(text, _text_of_txt(reference)), pages


def _judge_task(task):
    return judge_output(*task)


def judge_jobs(jobs, cache, timeout, parallel, reference=True, progress=None):
    """Judges the output of every job that ran ok (see the module
    documentation): sets similarity and pages, or turns the outcome into "bad
    output". LibreOffice reads the inputs and our DOCX, RTF and HTML files
    (unless reference is False); the rest runs in `parallel` processes.
    Raises RuntimeError when LibreOffice is missing."""
    kinds = {t.name: t.judge for t in TARGETS}
    done = [j for j in jobs if j.outcome == "ok"]
    texts = {}
    if reference:
        readback = [j.output for j in done if kinds[j.target] == "readback"]
        for output in readback:
            if output.lower().endswith(".docx"):
                stable_zip_times(output)
        texts = lo_texts(sorted({j.input_path for j in done}) + sorted(readback), cache, timeout)
    tasks = []
    for job in done:
        ref, why = texts.get(job.input_path, (None, "no reference asked for")) if reference \
            else (None, "no reference asked for")
        back = None
        if kinds[job.target] == "readback":
            if not reference:
                job.note = "no reference asked for"
                continue
            back, back_why = texts.get(job.output, (None, "LibreOffice gave no answer"))
            if back is None and ref is None:
                # Not ours to answer for: LibreOffice cannot read the input either.
                job.note = "LibreOffice reads neither our file nor the input: " + back_why
                continue
            if back is None:
                job.outcome, job.message = "bad output", "LibreOffice cannot read our file: " + back_why
                continue
        if ref is None:
            job.note = why if not reference else "no reference: " + why
        tasks.append((job, (kinds[job.target], job.output, back, ref)))
    if parallel > 1 and len(tasks) > 1:
        pool = concurrent.futures.ProcessPoolExecutor(max_workers=parallel)
        answers = pool.map(_judge_task, [t for _, t in tasks], chunksize=1)
    else:
        pool, answers = None, map(_judge_task, [t for _, t in tasks])
    try:
        for n, ((job, _), (problem, value, pages)) in enumerate(zip(tasks, answers), 1):
            job.pages = pages
            if problem:
                job.outcome, job.message = "bad output", problem
            else:
                job.similarity = value
            if progress:
                progress(n, len(tasks), job)
    finally:
        if pool:
            pool.shutdown()
    # The pictures are the PDF's pages: as many (one blank one for a PDF of none).
    pdf_pages = {j.input_path: j.pages for j in jobs if j.target == "pdf" and j.outcome == "ok"}
    for job in jobs:
        want = pdf_pages.get(job.input_path)
        if job.target == "png" and job.outcome == "ok" and want is not None and job.pages != max(want, 1):
            job.outcome, job.message = "bad output", "%d page pictures, our PDF has %d pages" % (job.pages, want)
    return jobs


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


def check_expectations(jobs, expected, filtered, targets=None):
    """Answers (problems, notes): problems fail the run. targets: the names
    of the targets run (default: the default ones)."""
    targets = targets or [t.name for t in TARGETS if t.default]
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
            if target in targets:
                problems.append("%s: listed in the expectations but not found" % key)
    return problems, notes


# ---------------------------------------------------------------------------
# Baselines

BASELINE_COLUMNS = ["file", "target", "outcome", "similarity", "pages", "seconds", "message"]


def _cell(text):
    return text.replace("\t", " ").replace("\r", " ").replace("\n", " ")


def save_baseline(path, jobs):
    """Writes one tab-separated line per job (BASELINE_COLUMNS)."""
    with open(path, "w", encoding="utf-8") as f:
        f.write("# corpus_check.py results, one line per file and target (compare with --baseline)\n")
        f.write("\t".join(BASELINE_COLUMNS) + "\n")
        for j in jobs:
            cells = [j.label, j.target, j.outcome, _fmt_sim(j.similarity, 4),
                     "-" if j.pages is None else str(j.pages), "%.2f" % j.seconds, j.message]
            f.write("\t".join(_cell(c) for c in cells) + "\n")


def read_baseline(path):
    """{(file, target): {"outcome", "similarity", "pages", "message"}}"""
    base = {}
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\r\n")
            if not line.strip() or line.startswith("#"):
                continue
            cols = line.split("\t")
            if cols[:2] == BASELINE_COLUMNS[:2]:
                continue
            try:
                if len(cols) < 4 or cols[2] not in RANK:
                    raise ValueError
                base[(cols[0], cols[1])] = {
                    "outcome": cols[2],
                    "similarity": None if cols[3] in ("", "-") else float(cols[3]),
                    "pages": None if len(cols) < 5 or cols[4] in ("", "-") else int(cols[4]),
                    "message": cols[6] if len(cols) > 6 else ""}
            except ValueError:
                raise ValueError("%s:%d: not a baseline line (%s)" % (path, number, "\t".join(BASELINE_COLUMNS)))
    return base


def _state(outcome, similarity, pages, message):
    text = outcome
    if similarity is not None:
        text += " %.3f" % similarity
    if pages is not None:
        text += " (%d pages)" % pages
    if message and outcome != "ok":
        text += ": " + message
    return text


def compare_baseline(jobs, base, tolerance):
    """Sorts every result against the baseline: "worse" (these fail the run),
    "better", "changed" (neither: error <-> not supported, page counts, a
    similarity measured on one side only), "known" (a crash, hang or memory
    outcome the baseline has too); "compared", "not_run" (baseline lines this
    run has not) and "new" (results the baseline has not; a new crash, hang
    or memory outcome among them is worse too)."""
    diff = {"compared": 0, "worse": [], "better": [], "changed": [], "known": [], "new": [], "not_run": []}
    seen = set()
    for job in jobs:
        now = _state(job.outcome, job.similarity, job.pages, job.message)
        old = base.get((job.label, job.target))
        if old is None:
            line = "%s  %s  %s (not in the baseline)" % (job.label, job.target, now)
            diff["new"].append(line)
            if job.outcome in FAILURES:
                diff["worse"].append(line)
            continue
        seen.add((job.label, job.target))
        diff["compared"] += 1
        line = "%s  %s  %s -> %s" % (job.label, job.target,
                                     _state(old["outcome"], old["similarity"], old["pages"], old["message"]), now)
        was, new = old["outcome"], job.outcome
        if RANK[new] > RANK[was] or (new in FAILURES and new != was):
            kind = "worse"
        elif RANK[new] < RANK[was]:
            kind = "better"
        elif new != was:
            kind = "changed"
        elif new in FAILURES:
            kind = "known"  # its message is not compared: line numbers move with any edit
        else:
            kind = None
            a, b = old["similarity"], job.similarity
            if a is not None and b is not None and b < a - tolerance:
                kind = "worse"
            elif a is not None and b is not None and b > a + tolerance:
                kind = "better"
            elif (a is None) != (b is None) or old["pages"] != job.pages:
                kind = "changed"
        if kind:
            diff[kind].append(line)
    diff["not_run"] = ["%s  %s" % key for key in sorted(set(base) - seen)]
    return diff


# ---------------------------------------------------------------------------
# Report

def _fmt_sim(value, places=3):
    return "-" if value is None else "%.*f" % (places, value)


def _row(job, show_target):
    detail = "; ".join(x for x in (job.message, job.note) if x)
    cols = [job.label] + ([job.target] if show_target else []) + \
        [job.outcome, "%.2f" % job.seconds, "%.1f" % (job.peak_kb / 1024.0), _fmt_sim(job.similarity), detail]
    return cols


def _count(jobs):
    counts = {o: 0 for o in OUTCOMES}
    for job in jobs:
        counts[job.outcome] = counts.get(job.outcome, 0) + 1
    sims = [j.similarity for j in jobs if j.outcome == "ok" and j.similarity is not None]
    return {"runs": len(jobs), "counts": counts, "ok_with_similarity": len(sims),
            "mean_similarity": (sum(sims) / len(sims)) if sims else None}


def totals(jobs):
    """Counts over all jobs, the mean similarity of each target and, under
    "targets", each target's own counts (in the order run)."""
    names = list(dict.fromkeys(j.target for j in jobs))
    per_target = {t: _count([j for j in jobs if j.target == t]) for t in names}
    return {"runs": len(jobs), "counts": _count(jobs)["counts"],
            "similarity": {t: {k: per_target[t][k] for k in ("ok_with_similarity", "mean_similarity")}
                           for t in names},
            "targets": per_target}


def _totals_table(tot, files, lead, out):
    out.write("%stotals over %d runs of %d files:\n" % (lead, tot["runs"], files))
    heads = ["target", "runs"] + OUTCOMES + ["mean similarity of ok"]
    rows = [[t, str(c["runs"])] + [str(c["counts"][o]) for o in OUTCOMES] +
            ["%s over %d" % (_fmt_sim(c["mean_similarity"]), c["ok_with_similarity"])
             if c["mean_similarity"] is not None else "-"]
            for t, c in tot["targets"].items()]
    if len(rows) > 1:
        rows.append(["all", str(tot["runs"])] + [str(tot["counts"][o]) for o in OUTCOMES] + [""])
    widths = [max(len(h), *(len(r[i]) for r in rows)) for i, h in enumerate(heads)]
    for r in [heads] + rows:
        cells = [c.ljust(widths[0]) if i == 0 else c.rjust(widths[i]) if i < len(heads) - 1 else c
                 for i, c in enumerate(r)]
        out.write(("%s  " % lead + "  ".join(cells)).rstrip() + "\n")


def report(jobs, fmt, out, problems, notes, summary=False, diff=None, baseline=None):
    show_target = len(set(j.target for j in jobs)) > 1
    tot = totals(jobs)
    if fmt == "json":
        json.dump({"results": [{"file": j.label, "target": j.target, "outcome": j.outcome,
                                "seconds": round(j.seconds, 3), "peak_mb": round(j.peak_kb / 1024.0, 1),
                                "similarity": None if j.similarity is None else round(j.similarity, 4),
                                "pages": j.pages, "message": j.message, "note": j.note} for j in jobs],
                   "totals": tot, "baseline": diff, "problems": problems, "notes": notes},
                  out, indent=1, ensure_ascii=False)
        out.write("\n")
        return
    header = ["file"] + (["target"] if show_target else []) + ["outcome", "seconds", "peak MB", "similarity", "message"]
    rows = [] if summary else [_row(j, show_target) for j in jobs]
    if fmt == "tsv":
        if rows:
            out.write("\t".join(header) + "\n")
        for r in rows:
            out.write("\t".join(_cell(c) for c in r) + "\n")
    else:
        widths = [max(len(h), *(len(r[i]) for r in rows)) if rows else len(h) for i, h in enumerate(header)]
        right = {"seconds", "peak MB", "similarity"}
        for r in ([header] + rows) if rows else []:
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
    if rows:
        out.write("%s\n" % ("" if fmt == "tsv" else ""))
    _totals_table(tot, len(set((j.label, j.input_path) for j in jobs)), lead, out)
    for n in notes:
        out.write("%snote: %s\n" % (lead, n))
    if diff is not None:
        out.write("%s\n%sagainst the baseline %s: %d results compared, %d worse, %d better, %d changed, "
                  "%d known crash/hang/memory; %d not in the baseline, %d of the baseline not run\n"
                  % ("" if lead else "", lead, baseline, diff["compared"], len(diff["worse"]), len(diff["better"]),
                     len(diff["changed"]), len(diff["known"]), len(diff["new"]), len(diff["not_run"])))
        for kind, tag in (("worse", "WORSE"), ("better", "better"), ("changed", "changed"), ("known", "known")):
            for line in diff[kind]:
                out.write("%s%-8s %s\n" % (lead, tag, line))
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
                    help="children (and judging processes) run in parallel")
    ap.add_argument("--only", nargs="+", metavar="EXT", action="extend",
                    help="only files with these extensions (e.g. --only docx rtf --; commas work too)")
    ap.add_argument("--targets", default=",".join(t.name for t in TARGETS if t.default),
                    help="outputs to write and judge, a comma list of %s or all (default: %%(default)s)"
                    % ", ".join(t.name for t in TARGETS))
    ap.add_argument("--format", choices=["table", "tsv", "json"], default="table")
    ap.add_argument("--summary", action="store_true", help="print the totals and differences, not every run")
    ap.add_argument("--no-reference", action="store_true", help="do not ask LibreOffice for reference texts")
    ap.add_argument("--cache", help="LibreOffice result cache (default: BUILD/oracle-cache)")
    ap.add_argument("--expect", help="expected outcomes per file (see the module documentation)")
    ap.add_argument("--save-baseline", metavar="FILE", help="write every result to FILE")
    ap.add_argument("--baseline", metavar="FILE", help="fail on any result worse than FILE's")
    ap.add_argument("--tolerance", type=float, default=0.005,
                    help="similarity drop against --baseline that still passes (default 0.005)")
    ap.add_argument("--asan", action="store_true", help="treat the host as a sanitizer build (auto-detected)")
    ap.add_argument("--logs", help="keep the standard error of every run that is not ok in this folder")
    args = ap.parse_args(argv)
    if args.only:
        args.only = [e for item in args.only for e in item.split(",") if e]
    names = [t.name for t in TARGETS]
    wanted = [w.strip().lower() for w in args.targets.split(",") if w.strip()]
    if "all" in wanted:
        wanted = names
    bad = [w for w in wanted if w not in names]
    if bad or not wanted:
        ap.error("unknown target %s (known: %s, all)" % (", ".join(bad) or "(none)", ", ".join(names)))
    args.targets = [t for t in TARGETS if t.name in wanted]
    return args


def main(argv):
    started = time.monotonic()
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
        files = collect_labelled(paths, args.only)
        expected = read_expectations(args.expect) if args.expect else {}
        base = read_baseline(args.baseline) if args.baseline else None
    except (OSError, ValueError) as e:
        sys.stderr.write("corpus_check: %s\n" % e)
        return 2
    if not files:
        sys.stderr.write("corpus_check: no files to check\n")
        return 2

    targets = args.targets
    progress = None
    if sys.stderr.isatty():
        def progress(n, total, job):
            sys.stderr.write("\r[%d/%d] %-60.60s" % (n, total, job.label))
            if n == total:
                sys.stderr.write("\n")
            sys.stderr.flush()

    with tempfile.TemporaryDirectory(prefix="corpus_check-") as work:
        jobs = []
        for key, path, label in files:
            # A name of the label's own: our outputs (an HTML page names
            # itself and its picture folder) stay the same from run to run.
            name = hashlib.sha1(label.encode("utf-8")).hexdigest()[:16]
            for t in targets:
                folder = os.path.join(work, t.name)
                os.makedirs(folder, exist_ok=True)
                out = os.path.join(folder, name + t.ext)
                produced = os.path.join(folder, name + "-1.png") if t.judge == "pages" else out
                jobs.append(Job(key, t.name, [host, path, out], output=out, input_path=path, label=label,
                                produced=produced))
        if sanitizer:
            sys.stderr.write("corpus_check: sanitizer build: resident-memory watch instead of RLIMIT_AS\n")
        run_jobs(jobs, args.timeout, args.mem_mb, args.jobs, sanitizer, progress=progress)
        failed = next((j for j in jobs if j.start_failed), None)
        if failed:
            # A host that cannot start says nothing about the documents.
            sys.stderr.write("corpus_check: %s\n" % failed.message)
            return 2
        if progress:
            sys.stderr.write("corpus_check: judging the outputs\n")
        try:
            judge_jobs(jobs, args.cache or os.path.join(args.build, "oracle-cache"), max(args.timeout, 60.0),
                       args.jobs, reference=not args.no_reference, progress=progress)
        except RuntimeError as e:
            sys.stderr.write("corpus_check: %s (or run with --no-reference)\n" % e)
            return 2

    if args.logs:
        os.makedirs(args.logs, exist_ok=True)
        for job in jobs:
            if job.outcome != "ok" and job.stderr:
                name = job.label.replace("/", "__") + "." + job.target + ".log"
                with open(os.path.join(args.logs, name), "w", encoding="utf-8") as f:
                    f.write(job.stderr)

    problems, notes, diff = [], [], None
    if base is not None:
        diff = compare_baseline(jobs, base, args.tolerance)
        if diff["worse"]:
            problems.append("%d result%s worse than the baseline (the WORSE lines)"
                            % (len(diff["worse"]), "" if len(diff["worse"]) == 1 else "s"))
    else:
        for job in jobs:
            if job.outcome in FAILURES:
                problems.append("%s%s: %s%s" % (job.label, (" " + job.target) if len(targets) > 1 else "",
                                                job.outcome, (": " + job.message) if job.message else ""))
    if expected:
        p, n = check_expectations(jobs, expected, filtered=bool(args.only), targets=[t.name for t in targets])
        problems += p
        notes += n
    if args.save_baseline:
        save_baseline(args.save_baseline, jobs)
    report(jobs, args.format, sys.stdout, problems, notes, args.summary, diff, args.baseline)
    sys.stderr.write("corpus_check: %d runs in %.0f s\n" % (len(jobs), time.monotonic() - started))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
