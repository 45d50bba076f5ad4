#!/usr/bin/env python3
"""Every output qelconvert writes onto every kind of target name.

For each input, output format (txt, rtf, docx, html, pdf, png) and target
kind (a new name, a regular file, a link, a link to a link, a hard link, a
character device, a FIFO with and without a reader, a file and a folder the
user may not write, a full disk, a name in a missing folder, the same save
made again), the target is made in a scratch folder, everything there is
recorded, qelconvert runs, and what changed is judged:

  - a call that succeeds changes only what the caller named: the named file
    (through its links), the page pictures of a .png output, the pictures
    folder of an .html output; a link stays a link, another hard link keeps
    the old bytes, a device or FIFO stays what it is;
  - a call that fails changes nothing at all (no target, no temporary file
    left behind) and says why on standard error;
  - each kind has the outcome it must have (success, or failure);
  - a save made again leaves the names the first left (no second copy of a
    picture beside the first).

Cases that need root (devices, another user) or a private mount of a small
file system (unshare + tmpfs) are skipped naming the reason where that is
not possible. Exit status 0 when every case passed, 1 otherwise.

  save_targets_sweep.py --program build/Examples/qelconvert/qelconvert \\
      [--outputs txt,png] [--kinds hardlink,full] [--inputs a.docx b.rtf ...]
"""
import argparse
import hashlib
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import threading

OUTPUTS = ["txt", "rtf", "docx", "html", "pdf", "png"]
KINDS = ["new", "regular", "link", "link2link", "hardlink", "device", "fifo", "fifo-noreader", "readonly",
         "readonly-folder", "full", "nofolder", "resave"]
# The kinds a save must refuse; every other one succeeds.
FAILS = {"fifo-noreader", "readonly", "readonly-folder", "full", "nofolder"}
OLD = b"old bytes that a failed save must keep " * 128  # 5,120 bytes


def target_name(out):
    """The file a conversion to out.EXT writes first (page 1 of a .png)."""
    return "out-1.png" if out == "png" else "out." + out


def snapshot(root):
    """Every entry under root: kind, inode, link target, size and hash."""
    seen = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            st = os.lstat(path)
            entry = [stat.S_IFMT(st.st_mode), st.st_ino, st.st_mode & 0o7777]
            if stat.S_ISLNK(st.st_mode):
                entry.append(os.readlink(path))
            elif stat.S_ISREG(st.st_mode):
                with open(path, "rb") as f:
                    entry.append(hashlib.sha256(f.read()).hexdigest())
            seen[rel] = tuple(entry)
    return seen


def make_target(kind, work, out):
    """Makes the target of kind in work; answers the names the caller may see changed on success
    (besides the named ones) and the reader thread of a FIFO."""
    name = os.path.join(work, target_name(out))
    allowed = set()
    reader = None

    def old_file(path):
        with open(path, "wb") as f:
            f.write(OLD)

    if kind == "new":
        pass
    elif kind == "regular":
        old_file(name)
    elif kind == "link":
        old_file(os.path.join(work, "real"))
        os.symlink("real", name)
        allowed.add("real")
    elif kind == "link2link":
        os.mkdir(os.path.join(work, "store"))
        old_file(os.path.join(work, "store", "real"))
        os.symlink(os.path.join(work, "store", "real"), os.path.join(work, "mid"))
        os.symlink("mid", name)
        allowed.add("store/real")
    elif kind == "hardlink":
        old_file(name)
        os.link(name, os.path.join(work, "keep"))
    elif kind == "device":
        os.mknod(os.path.join(work, "null"), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        os.symlink("null", name)
    elif kind in ("fifo", "fifo-noreader"):
        os.mkfifo(name)
        if kind == "fifo":
            got = bytearray()

            def read():
                # Opening blocks until the writer comes; reads to its end.
                with open(name, "rb") as f:
                    got.extend(f.read())

            reader = (threading.Thread(target=read, daemon=True), got)
            reader[0].start()
    elif kind == "readonly":
        old_file(name)
        os.chmod(name, 0o444)
    elif kind == "readonly-folder":
        old_file(name)
        os.chmod(name, 0o666)
    elif kind == "full":
        old_file(name)
        # Fill the small file system to its last byte.
        fd = os.open(os.path.join(work, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
        for size in (65536, 4096, 1):
            try:
                while True:
                    os.write(fd, b"\0" * size)
            except OSError:
                pass
        os.close(fd)
    return allowed, reader


def named_changes(out, work, before, after):
    """Entries a successful conversion to out may change: the files it names."""
    names = {target_name(out)}
    if out == "png":
        names |= {n for n in after if n.startswith("out-") and n.endswith(".png")}
    if out == "html":
        names |= {n for n in after if n == "out_files" or n.startswith("out_files/")}
    return names


def run_case(program, source, out, kind, as_user):
    """One conversion; answers a list of findings (empty when it passed)."""
    work = tempfile.mkdtemp(prefix="qel-save-")
    os.chmod(work, 0o777)
    findings = []
    try:
        if kind == "full":
            # The scratch folder is a small file system of its own.
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", work], check=True)
            os.chmod(work, 0o777)
        allowed, reader = make_target(kind, work, out)
        if kind == "readonly-folder":
            os.chmod(work, 0o555)
        # A name in a folder that is not there; the same save made twice.
        target = os.path.join(work, "missing" if kind == "nofolder" else "", "out." + out)
        if kind == "resave":
            first = subprocess.run([program, source, target], capture_output=True, text=True, timeout=300)
            if first.returncode != 0:
                return ["the first save failed (exit %d): %s" % (first.returncode, first.stderr.strip()[-300:])]
        before = snapshot(work)
        cmd = [program, source, target]
        if as_user:
            cmd = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + cmd
        try:
            r = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
        except subprocess.TimeoutExpired:
            return ["hung (300 s)"]
        if reader:
            reader[0].join(20)
            if reader[0].is_alive():
                findings.append("the FIFO's reader got no end of file")
        if kind == "readonly-folder":
            os.chmod(work, 0o777)
        after = snapshot(work)
        ok = r.returncode == 0
        changed = {n for n in set(before) | set(after) if before.get(n) != after.get(n)}
        if ok:
            if kind in FAILS:
                findings.append("succeeded, where it must refuse")
            stray = changed - named_changes(out, work, before, after) - allowed
            if stray:
                findings.append("changed what the caller did not name: " + ", ".join(sorted(stray)))
            if kind == "resave" and sorted(after) != sorted(before):
                findings.append("the save made again left other names: %s" %
                                ", ".join(sorted(set(after) ^ set(before))))
            if kind == "hardlink" and before.get("keep") != after.get("keep"):
                findings.append("the other hard link lost its old bytes")
            if kind in ("link", "link2link", "device"):
                if not stat.S_ISLNK(after.get(target_name(out), (0,))[0]):
                    findings.append("the link was replaced")
            if kind == "device" and after.get("null", (0,))[0] != stat.S_IFCHR:
                findings.append("the device was replaced")
            if kind == "fifo":
                if after.get(target_name(out), (0,))[0] != stat.S_IFIFO:
                    findings.append("the FIFO was replaced")
                elif reader and not reader[1]:
                    findings.append("the FIFO's reader got nothing")
        else:
            if kind not in FAILS:
                findings.append("failed (exit %d): %s" % (r.returncode, r.stderr.strip()[-300:]))
            if not r.stderr.strip():
                findings.append("failed without a message")
            if changed:
                findings.append("a failure changed: " + ", ".join(sorted(changed)))
            if kind == "readonly-folder" and "the folder" not in r.stderr:
                findings.append("the refusal does not name the folder: " + r.stderr.strip()[-200:])
        if r.returncode not in (0, 1):
            findings.append("exit status %d: %s" % (r.returncode, r.stderr.strip()[-300:]))
        return findings
    finally:
        if kind == "full":
            subprocess.run(["umount", work], check=False)
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program", required=True, help="the qelconvert program")
    ap.add_argument("--inputs", nargs="*", help="documents to convert (default: the sample DOCX)")
    ap.add_argument("--outputs", default=",".join(OUTPUTS))
    ap.add_argument("--kinds", default=",".join(KINDS))
    ap.add_argument("--case", nargs=3, help=argparse.SUPPRESS)  # one case inside a private mount
    args = ap.parse_args()
    program = os.path.abspath(args.program)

    if args.case:
        found = run_case(program, args.case[0], args.case[1], args.case[2], False)
        for f in found:
            print(f)
        return 1 if found else 0

    root = os.geteuid() == 0
    here = os.path.dirname(os.path.abspath(__file__))
    inputs = args.inputs or [os.path.join(here, "..", "Examples", "data", "sample.docx")]
    outputs = args.outputs.split(",")
    kinds = args.kinds.split(",")
    unshare_ok = root and subprocess.run(["unshare", "-m", "--propagation", "private", "true"],
                                         capture_output=True).returncode == 0
    total = failed = skipped = 0
    for source in inputs:
        source = os.path.abspath(source)
        for out in outputs:
            for kind in kinds:
                label = "%s -> .%s onto %s" % (os.path.basename(source), out, kind)
                if kind in ("device", "readonly", "readonly-folder") and not root:
                    print("skip %s: needs root (device nodes, a second user)" % label)
                    skipped += 1
                    continue
                if kind == "full" and not unshare_ok:
                    print("skip %s: no private mount here (unshare -m as root), so no small full file system"
                          % label)
                    skipped += 1
                    continue
                total += 1
                if kind == "full":
                    r = subprocess.run(["unshare", "-m", "--propagation", "private", sys.executable,
                                        os.path.abspath(__file__), "--program", program, "--case", source, out,
                                        kind], capture_output=True, text=True)
                    found = [l for l in r.stdout.splitlines() if l.strip()]
                    if r.returncode != 0 and not found:
                        found = ["the private mount failed: " + r.stderr.strip()[-300:]]
                else:
                    found = run_case(program, source, out, kind, kind in ("readonly", "readonly-folder"))
                if found:
                    failed += 1
                    print("FAIL %s: %s" % (label, "; ".join(found)))
    print("%d cases, %d failed, %d skipped" % (total, failed, skipped))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
