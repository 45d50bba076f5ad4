#!/usr/bin/env python3
"""Judge our writers by LibreOffice's reading of what they write.

    writer_readback.py [--build DIR] [--writers docx,rtf,html] [--lowest N]
                       [--timeout S] [--mem-mb N] [--jobs N] [--cache DIR]
                       [--with-malformed] [--format table|tsv] [PATH ...]

Every DOCX, RTF, ODT and DOC document of the corpus (the files MANIFEST.tsv
lists, by default ../shared/corpus, except the damaged ones under
malformed/ unless --with-malformed; or the files and folders given) is
converted by the demo host qelconvert of the build folder into each writer's
format (DOCX, RTF and HTML by default). LibreOffice reads each of our files
to plain text and the original too; the similarity of the two texts
(corpus_check.py's word similarity, 0..1) says how much of the document
survives our reader, our writer and LibreOffice's reading of our file
together.

The report gives, per writer, the mean similarity over the files where both
texts exist, how many files that is, the files that fell out (our
conversion failed, LibreOffice could not read the result) and the lowest
files. The mean over the files every writer has is printed too, so two runs
on different code compare like with like.

The host runs through corpus_check.py's child runner (time and memory
limits, sanitizer builds detected) and the files are judged by its docx, rtf
and html targets (LibreOffice through lo_convert.py, results cached by
content in --cache, by default BUILD/oracle-cache). Exit status: 0 when the run completed, 2 for bad usage,
a missing host or LibreOffice missing.
"""
import argparse
import os
import sys
import tempfile

TOOLS_DIR = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, TOOLS_DIR)

import corpus_check  # noqa: E402  (the tools folder is put on the path above)

SOURCE_EXTS = (".docx", ".rtf", ".odt", ".doc")
WRITERS = ("docx", "rtf", "html")


def corpus_files(paths, with_malformed=False):
    """[(key, absolute path)] of the documents to judge."""
    if paths:
        found = corpus_check.collect_files(paths, [e.lstrip(".") for e in SOURCE_EXTS])
        return found
    manifest = os.path.join(corpus_check.DEFAULT_CORPUS, "MANIFEST.tsv")
    found = []
    with open(manifest, encoding="utf-8") as f:
        for number, line in enumerate(f):
            path = line.split("\t", 1)[0].strip()
            if number == 0 or not path or os.path.splitext(path)[1].lower() not in SOURCE_EXTS:
                continue
            if path.startswith("malformed/") and not with_malformed:
                continue
            full = os.path.join(corpus_check.DEFAULT_CORPUS, path)
            if os.path.isfile(full):
                found.append((path, full))
    return found


def parse_args(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0],
                                 epilog="See the module documentation (top of this file) for details.")
    ap.add_argument("paths", nargs="*", help="files or folders (default: the files of %s)"
                    % os.path.join(corpus_check.DEFAULT_CORPUS, "MANIFEST.tsv"))
    ap.add_argument("--build", default=os.path.join(corpus_check.REPO_ROOT, "build"),
                    help="build folder holding Examples/qelconvert/qelconvert (default: build/)")
    ap.add_argument("--writers", default=",".join(WRITERS), help="writers to judge (default: docx,rtf,html)")
    ap.add_argument("--lowest", type=int, default=8, help="lowest files listed per writer (default 8)")
    ap.add_argument("--timeout", type=float, default=120.0, help="seconds per conversion (default 120)")
    ap.add_argument("--mem-mb", type=int, default=2048, help="memory limit per conversion in MB (default 2048)")
    ap.add_argument("--jobs", type=int, default=max(1, min(4, (os.cpu_count() or 2) // 2)),
                    help="conversions run in parallel")
    ap.add_argument("--cache", help="LibreOffice result cache (default: BUILD/oracle-cache)")
    ap.add_argument("--with-malformed", action="store_true",
                    help="judge the corpus's damaged files (malformed/) too")
    ap.add_argument("--format", choices=["table", "tsv"], default="table")
    args = ap.parse_args(argv)
    args.writers = [w for w in args.writers.split(",") if w]
    bad = [w for w in args.writers if w not in WRITERS]
    if bad:
        ap.error("unknown writer %s (known: %s)" % (", ".join(bad), ", ".join(WRITERS)))
    return args


def mean(values):
    return sum(values) / len(values) if values else None


def fmt(value):
    return "-" if value is None else "%.3f" % value


def main(argv):
    args = parse_args(argv)
    host = os.path.join(args.build, "Examples", "qelconvert", "qelconvert")
    if not os.access(host, os.X_OK):
        sys.stderr.write("writer_readback: %s is missing: build it with "
                         "`cmake --build %s --target qelconvert`\n" % (host, args.build))
        return 2
    host = os.path.abspath(host)
    sanitizer = corpus_check.is_sanitizer_build(host)
    try:
        files = corpus_files(args.paths, args.with_malformed)
    except OSError as e:
        sys.stderr.write("writer_readback: %s\n" % e)
        return 2
    if not files:
        sys.stderr.write("writer_readback: no files to judge\n")
        return 2
    cache = args.cache or os.path.join(args.build, "oracle-cache")

    with tempfile.TemporaryDirectory(prefix="writer_readback-") as work:
        jobs = []
        for index, (key, path) in enumerate(files):
            for w in args.writers:
                out = os.path.join(work, "%d.%s" % (index, w))
                jobs.append(corpus_check.Job(key, w, [host, path, out], output=out, input_path=path))
        corpus_check.run_jobs(jobs, args.timeout, args.mem_mb, args.jobs, sanitizer)
        failed = next((j for j in jobs if j.start_failed), None)
        if failed:
            sys.stderr.write("writer_readback: %s\n" % failed.message)
            return 2
        try:
            corpus_check.judge_jobs(jobs, cache, max(args.timeout, 60.0), args.jobs)
        except RuntimeError as e:
            sys.stderr.write("writer_readback: %s\n" % e)
            return 2

    # similarity[writer][key], and why a file fell out.
    similarity = {w: {} for w in args.writers}
    missing = {w: [] for w in args.writers}
    for job in jobs:
        if job.outcome == "ok" and job.similarity is not None:
            similarity[job.target][job.key] = job.similarity
        elif job.outcome == "ok":
            missing[job.target].append((job.key, job.note))
        else:
            missing[job.target].append((job.key, "ours: %s%s" % (job.outcome, (": " + job.message) if job.message else "")))

    common = set(k for k, _ in files)
    for w in args.writers:
        common &= set(similarity[w])
    out = sys.stdout
    lead = "# " if args.format == "tsv" else ""
    if args.format == "tsv":
        out.write("file\t" + "\t".join(args.writers) + "\n")
        for key, _ in files:
            out.write(key + "\t" + "\t".join(fmt(similarity[w].get(key)) for w in args.writers) + "\n")
    out.write("%swriter  files  mean    mean over the %d files every writer has\n" % (lead, len(common)))
    for w in args.writers:
        sims = similarity[w]
        out.write("%s%-6s %6d  %s   %s\n" % (lead, w, len(sims), fmt(mean(list(sims.values()))),
                                            fmt(mean([sims[k] for k in common]))))
    for w in args.writers:
        lowest = sorted(similarity[w].items(), key=lambda kv: (kv[1], kv[0]))[:max(0, args.lowest)]
        if lowest:
            out.write("%s\n%slowest %s:\n" % ("" if lead else "", lead, w))
            for key, value in lowest:
                out.write("%s  %s  %s\n" % (lead, fmt(value), key))
        if missing[w]:
            out.write("%s%s: %d files without a similarity:\n" % (lead, w, len(missing[w])))
            for key, why in missing[w]:
                out.write("%s  %s: %s\n" % (lead, key, why))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
