#!/usr/bin/env python3
"""Checks that internal helper names are unique within each unity target.

    check_unity_names.py ROOT

The library and the test programs are compiled in unity batches: several
.cpp files of one target are included into one compiler run. Helpers that
two files of a target keep in their anonymous namespaces then meet. With the
same signature the build fails (with batches smaller than a target, only
when the two files happen to fall into one batch, and adding a file moves
the batch borders); with different parameter types one file may silently
call the other's helper. So within a target every name declared at the top
of an anonymous namespace (function, class, struct, enum, alias, variable)
must be used by one file only; shared helpers belong in a header.

Targets: Src/Platform/** is one target, each Src/QEL/<folder>/** and Src/PDF/**
one, each folder under Tests/ (not recursive) one. Generated enumeration
tables (*_GenEnums.cpp) are compiled alone and are not checked.

This is a scanner, not a C++ parser: comments, strings, template headers,
parameter lists and function bodies are blanked before the names at the top
of each anonymous namespace are collected. Exit status 1 lists each clash.
Only the standard library is used.
"""
import collections
import os
import re
import sys

SKIP = re.compile(r"_GenEnums\.cpp$")
KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "decltype", "operator", "noexcept",
            "alignof", "static_assert", "throw", "catch", "defined", "alignas", "requires"}
# Words after which the next name is not a declared one (base classes, using
# directives, statements).
NOT_A_TYPE = {"public", "private", "protected", "virtual", "namespace", "class", "struct", "union", "enum",
              "typename", "return", "new", "delete", "goto", "case", "else", "const", "constexpr", "static",
              "inline", "default", "final", "override"}


def strip_noise(text):
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r'R"(\w*)\((.*?)\)\1"', '""', text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(\\.|[^'\\\n])*'", "''", text)
    return text


def anonymous_regions(text):
    """Spans of the outermost anonymous namespaces' bodies."""
    stack, regions, start = [], [], None
    for m in re.finditer(r"\bnamespace\s*\{|\bnamespace\s+[\w:]+\s*\{|\{|\}", text):
        tok = m.group(0)
        if tok.startswith("namespace"):
            anon = tok[len("namespace"):].strip() == "{"
            if anon and "anon" not in stack:
                start = m.end()
            stack.append("anon" if anon else "ns")
        elif tok == "{":
            stack.append("block")
        elif stack:
            kind = stack.pop()
            if kind == "anon" and "anon" not in stack:
                regions.append((start, m.start()))
    return regions


def top_level(body):
    """The text of a namespace body outside braces, parentheses and templates."""
    out, braces, parens = [], 0, 0
    for ch in body:
        if ch == "{":
            braces += 1
            out.append(" ")
        elif ch == "}":
            braces -= 1
            out.append(";")
        elif braces:
            continue
        elif ch == "(":
            parens += 1
            out.append("(")
        elif ch == ")":
            parens -= 1
            out.append(")")
        elif parens:
            continue
        else:
            out.append(ch)
    flat = "".join(out)
    # template headers: template <...> with one level of nesting
    return re.sub(r"\btemplate\s*<([^<>]|<[^<>]*>)*>", " ", flat)


def internal_names(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = strip_noise(f.read())
    names = set()
    for a, b in anonymous_regions(text):
        flat = top_level(text[a:b])
        for m in re.finditer(r"\b(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(\w+)\s*[:{;]", flat):
            names.add(m.group(1))
        for m in re.finditer(r"\busing\s+(\w+)\s*=", flat):
            names.add(m.group(1))
        for m in re.finditer(r"(?:[\w>\]]\s+|[&*]\s*)(\w+)\s*\(\)", flat):
            if m.group(1) not in KEYWORDS:
                names.add(m.group(1))
        for m in re.finditer(r"\b([A-Za-z_]\w*)\s*(?:=|\[|;|\{)", flat):
            name = m.group(1)
            head = flat[:m.start()].rstrip()
            # A declared name follows a type: a word, '>', '*', '&' or ']'.
            if not head or head[-1] not in "*&>]" and not (head[-1].isalnum() or head[-1] == "_"):
                continue
            word = re.search(r"(\w+)\W*$", head)
            if name in KEYWORDS or name in NOT_A_TYPE or (word and word.group(1) in NOT_A_TYPE):
                continue
            names.add(name)
    return names


def target_of(rel):
    parts = rel.split("/")
    if parts[0] == "Src":
        if len(parts) > 2 and parts[1] == "QEL":
            return "/".join(parts[:3])
        return "/".join(parts[:2])
    return "/".join(parts[:-1])


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else ".")
    seen = collections.defaultdict(lambda: collections.defaultdict(list))
    for top in ("Src", "Tests"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(".cpp") or SKIP.search(name):
                    continue
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                for helper in internal_names(path):
                    seen[target_of(rel)][helper].append(rel)
    clashes = [(t, n, files) for t, names in sorted(seen.items())
               for n, files in sorted(names.items()) if len(files) > 1]
    for target, name, files in clashes:
        print("%s: internal name %s is used by %s" % (target, name, ", ".join(files)))
    if clashes:
        print("%d clash(es): rename the helpers or move a shared one into a header" % len(clashes))
        return 1
    print("internal helper names are unique within every unity target")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
