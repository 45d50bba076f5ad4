#!/usr/bin/env python3
"""Generates the C++ schema classes and enumeration tables of the XML layer.

Inputs live in Src/QEL/xml/schema/, Src/QEL/wordml/schema/ (and, for the
generator's own test unit, Tests/QEL/xml/schema/):
  *.enums   enumeration types and identifier tables (format: drawing.enums;
            "enum <TST_Type> <abbr> notext=<Name>" makes ordinal 0 a value
            named <Name> with no XML text: its identifier is registered, its
            text is empty, StrTo<Type> never matches it)
  *.schema  schema classes (format: see SCHEMA FORMAT below)
  *.toml    one whole unit, enumerations and classes (see TOML FORMAT)
Each input names its unit (C++ namespace) and its output base name; the
generator writes <output>.h and <output>.cpp into Src/QEL/xml/ (or the
folder an "outdir" line names, relative to the repository root).

Usage:
  python3 Tools/gen_schema.py            regenerate every output
  python3 Tools/gen_schema.py --check    exit 1 when a committed output
                                         differs from what would be generated
  python3 Tools/gen_schema.py --validate F.toml
                                         check one TOML description (exit 2
                                         with the reason when it is wrong)

Generated files are committed so that a build never needs Python; CI runs
--check to catch drift. Never edit an output by hand: departures from the
pattern go into hand-written code that the description names ("hand" and
"member" lines).

SCHEMA FORMAT (one directive a line, "#" starts a comment):
  unit <Namespace>                 C++ namespace of the classes
  output <BaseName>                output files <BaseName>.h / .cpp
  outdir <folder>                  where they go (default Src/QEL/xml)
  prefix <p>                       namespace prefix of the unit's element names
                                   (group fields are then F<P>_EG_<Group>)
  include <header>                 extra #include of the generated header; the
                                   first is the unit's hand-written base header,
                                   which makes the runtime names visible
  class <Name> [group] [choice] [attrs=single|all] [unknown=report|skip|nil]
               [counts=<elements>,<attributes>]
      A complex type (TCT_) or, with "group", an element group (TEG_).
      "choice": Create_ of a member clears the group first. "attrs=single":
      only the first attribute (namespace declarations aside) is looked at.
      "unknown": what HandleElement does with a name it does not know
      (default: report for classes, nil for groups). "report" reports it
      and reads it into the class itself (its content is taken as the
      class's own); "skip" reports it and hands it to the skipping sink,
      which keeps nothing of the element, its attributes or what is inside
      it; "nil" answers nullptr (the caller reports it).
    attr <name> <kind> [required] [default=<value>] [field=<F>]
      kinds: int, hex, string, bool3, bool, double, enum:<TST_Type>,
      union:<TST_Type>. "required": the class always counts its attributes.
      "default": the schema default, held from construction and not written.
    child <qname> <Class> [field=<F>] [create=get|new|none] [free] [name=<N>]
          [required]
      optional single child element ("get": Create_<Name> returns the child,
      creating it when missing; "new": Create_A_<Name> makes a new one;
      "name": <Name> in place of the local name, where two children share it;
      "required": the child is always written, so it counts at least 1 and
      the holder always has element content, also while it is missing).
    group <Class> [field=<F>]      mandatory element group (always present)
    list <qname> <ListClass> [field=<F>] [always]
                                   repeated child element held in a list
    text <qname> [field=<F>]       child element with text content only
    any [field=<F>]                keeps every other child element verbatim
    hand <Method> ...              declared here, defined by hand
    doc <text>                     comment line for the next member line (or,
                                   right after the class line, for the class)
    member <C++ declaration>       extra member declared by hand
  end
  list <ListClass> <ItemClass>     an owning list class of items

TOML FORMAT (*.toml, read with tomllib; one file per schema unit, found in
Src/QEL/*/schema/): the same model in tables, for the WordprocessingML
pattern. Top level:
  unit, output (classes), enum_output (enumerations), outdir, includes = [..]
  register = "<Function>"     adds the unit's identifiers to a shared table
  enums_from = ["<path>", ..]  descriptions (paths from the repository root)
                              of the same unit whose enumerations this one
                              uses too; its own come first on a clash
  identifiers = <n>           expected number of identifiers registered
  [[enum]] name, prefix ("st" + letters), values = [..], register = false
      (identifiers registered elsewhere); the identifiers are prefix + text,
      unique without regard to case across the unit (checked); texts are
      read per type without regard to case, an unknown text gives the
      first value. The output also lists the types (<unit>EnumTypes).
  [[class]] name, group = true, attrs = "single"|"all", unknown = ..
      (as above; the default of a class that is no group is "skip"),
      foreign = true (keeps the child elements it has no class for, other
          namespaces included, verbatim: TXPGForeignHolder; written after
          the typed children),
      copy = true (CopyTo(AItem) gives a new object AItem what writing
          this one, after CheckAssigned, and reading that writing back
          would give it: the attributes written, the children written, with
          the flags of a reading and AItem's owner; CopyAttributesTo the
          attributes alone. Every class a copied child or group has must be
          copied too; a class with a hand-written Write or attribute
          handling names CopyTo among its hand-written methods),
      counts = [elements, attributes], hash = "A"|"B", hand = [..],
      members = [..], doc = [..],
      hashes = {name = sum, ..}, attr_hashes = {..}   (checked: the
          generator recomputes each one and fails on a mismatch),
      attr = [{name, kind, required, write = "set"|"always"|"nonneg",
          notset, parse, init, count = true|false|"always", clear}],
          kinds as above plus "datetime"; "always" writes a required
          value also when not set, except an enumeration (no text for it);
          "parse": the value of an integer text that does not parse;
          "init": the value from construction (an enumeration's text);
          "count": how CheckAssigned counts it; "clear": Clear resets it;
          "digits": a hexadecimal value is written with at least that many
          digits (default 6; 8 for a schema long hexadecimal number).
      elems = [{child|list|text = "<name>", class, field, create, write =
          "assigned"|"exists", digits}, {group = "<Class>"}, ..]
      "digits" on a child whose class holds one hexadecimal "val": the
          holder writes that val with at least that many digits (none
          while it is not set).
    hash "A" (the default) needs distinct byte sums of the child names; "B"
    dispatches on the multiplicative hash, which must then be distinct.
    "create = new" children get Create_<Name> making a new child (an old
    one is freed); "write = exists" children are written whenever they
    exist. --validate <file> checks one description without writing.
  [[list]] name, item

Element and attribute names are matched by their local name, exactly (so a
reader that drops prefixes sees the same objects); only where two names of
one class share a local name does the prefix decide. The byte sum of the
name only selects the candidates.
"""

import hashlib
import os
import sys
import tempfile
import tomllib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
# Descriptions of the library, and of the generator's own test unit.
SCHEMA_DIRS = [os.path.join(ROOT, "Src", "QEL", "xml", "schema"),
               os.path.join(ROOT, "Src", "QEL", "wordml", "schema"),
               os.path.join(ROOT, "Tests", "QEL", "xml", "schema")]
OUT_DIR = os.path.join("Src", "QEL", "xml")  # default, relative to ROOT
COMMAND = "python3 Tools/gen_schema.py"


class GenError(Exception):
    pass


def cap(s):
    return s[:1].upper() + s[1:]


def u16(s):
    """A C++ UTF-16 string literal (inputs are ASCII)."""
    for ch in s:
        if ord(ch) < 32 or ord(ch) > 126:
            raise GenError("non-ASCII text %r" % s)
    return 'u"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def name8(s):
    """A C++ literal of an element or attribute name the writer takes as a
    TXpgName (checked when compiled; inputs are ASCII)."""
    return u16(s)[1:]


def byte_sum(s):
    return sum(s.encode("utf-8"))


def mult_hash(s):
    """The multiplicative name hash (QNameHashB) as a signed 32-bit value."""
    h, a = 0, 63689
    for b in s.encode("utf-8"):
        h = (h * a + b) & 0xFFFFFFFF
        a = (a * 378551) & 0xFFFFFFFF
    return h - (1 << 32) if h >= (1 << 31) else h


def local_name(qname):
    return qname.split(":", 1)[1] if ":" in qname else qname


def using_runtime(ns):
    """Generated sources use the runtime of xpgQELCommon unqualified. (In
    headers the unit's hand-written base header, included first, makes the
    runtime names it needs visible with using-declarations, so that a unit's
    own copies, such as its TXPGReader, never clash with the runtime's.)"""
    return "" if ns == "xpgQELCommon" else "using namespace xpgQELCommon;\n\n"


def read_lines(path):
    with open(path, "rb") as f:
        data = f.read()
    lines = []
    for no, raw in enumerate(data.decode("utf-8").splitlines(), 1):
        text = raw.split("#", 1)[0].strip()
        if text:
            lines.append((no, text))
    return data, lines


def include_path(desc):
    """The #include form of <output>.h: its path below Src/ or Tests/."""
    outdir = (desc.outdir or OUT_DIR).replace(os.sep, "/")
    parts = outdir.split("/", 1)
    base = parts[1] if len(parts) == 2 and parts[0] in ("Src", "Tests") else outdir
    return base + "/" + desc.output + ".h"


def header_comment(relpath, data):
    digest = hashlib.sha256(data).hexdigest()
    return ("// Generated by `%s` from %s (sha256 %s).\n"
            "// Do not edit: change the description and run the command again.\n"
            % (COMMAND, relpath, digest))


# ---------------------------------------------------------------------------
# Enumerations


class EnumType:
    def __init__(self, name, abbr, unit):
        self.name = name
        self.abbr = abbr
        self.unit = unit
        self.values = []
        self.idents = []
        self.on_missing = "raise"
        self.no_text = None  # name of an ordinal 0 that has no XML text

    @property
    def prefix(self):
        return "st" + self.abbr


class EnumFile:
    def __init__(self, path):
        self.path = path
        self.unit = None
        self.output = None
        self.outdir = None
        self.table = None
        self.register = None
        self.on_missing = "raise"
        self.types = []
        self.entries = []  # (identifier, ordinal)
        self.expect = None
        self.data, lines = read_lines(path)
        cur = None
        for no, text in lines:
            parts = text.split()
            key = parts[0]
            if key in ("unit", "output", "outdir", "table", "register", "onmissing", "expect-count"):
                if len(parts) != 2:
                    raise GenError("%s:%d: %s takes one value" % (path, no, key))
                cur = None
                if key == "expect-count":
                    self.expect = int(parts[1])
                elif key == "onmissing":
                    if parts[1] not in ("raise", "first"):
                        raise GenError("%s:%d: onmissing raise|first" % (path, no))
                    self.on_missing = parts[1]
                else:
                    setattr(self, key, parts[1])
            elif key == "enum":
                if len(parts) not in (3, 4) or (len(parts) == 4 and not parts[3].startswith("notext=")):
                    raise GenError("%s:%d: enum <TST_Type> <abbr> [notext=<Name>]" % (path, no))
                cur = EnumType(parts[1], parts[2], self.unit)
                cur.on_missing = self.on_missing
                if len(parts) == 4:
                    cur.no_text = parts[3][len("notext="):]
                    if not cur.no_text.isalnum():
                        raise GenError("%s:%d: notext=<Name>" % (path, no))
                    cur.values.append("")
                self.types.append(cur)
                self.entries.append(("__type__", cur))
            elif key == "ids":
                cur = None
                if len(parts) < 3:
                    raise GenError("%s:%d: ids <prefix> <names...>" % (path, no))
                for i, name in enumerate(parts[2:]):
                    self.entries.append((parts[1] + name, i))
            elif cur is not None:
                cur.values.extend(parts)
            else:
                raise GenError("%s:%d: unexpected %r" % (path, no, text))
        for k in ("unit", "output", "table", "register"):
            if not getattr(self, k):
                raise GenError("%s: missing '%s'" % (path, k))
        # Identifiers in registration order; a type whose identifier is
        # already there (types sharing an abbreviation) gets the suffix 1.
        flat = []
        seen = set()
        for ident, val in self.entries:
            if ident == "__type__":
                t = val
                lower_vals = [v.lower() for v in t.values]
                if len(set(lower_vals)) != len(lower_vals):
                    raise GenError("%s: %s has values that differ only by case" % (path, t.name))
                for i, v in enumerate(t.values):
                    name = t.prefix + cap(t.no_text if i == 0 and t.no_text else v)
                    if name.lower() in seen:
                        name += "1"
                    if name.lower() in seen:
                        raise GenError("%s: identifier %s occurs twice" % (path, name))
                    seen.add(name.lower())
                    t.idents.append(name)
                    flat.append((name, i))
            else:
                if ident.lower() in seen:
                    raise GenError("%s: identifier %s occurs twice" % (path, ident))
                seen.add(ident.lower())
                flat.append((ident, val))
        self.flat = flat
        if self.expect is not None and self.expect != len(flat):
            raise GenError("%s: %d identifiers, expected %d" % (path, len(flat), self.expect))

    def generate(self, relpath):
        hc = header_comment(relpath, self.data)
        ns = self.unit
        h = [hc, "#pragma once\n\n#include <cstdint>\n#include <string_view>\n\n",
             '#include "QEL/xml/xpgQELCommon.h"\n\n', "namespace %s {\n\n" % ns,
             "" if ns == "xpgQELCommon" else "using xpgQELCommon::TXPGEnumTable;\n\n"]
        c = [hc, '#include "%s"\n\n' % include_path(self), "namespace %s {\n\n" % ns, using_runtime(ns)]
        for t in self.types:
            n = len(t.values)
            h.append("// %s: %d values, identifiers \"%s...\".\n" % (t.name, n, t.prefix))
            h.append("enum %s : int16_t {\n" % t.name)
            for i, ident in enumerate(t.idents):
                h.append("  %s = %d,\n" % (ident, i))
            h.append("};\n")
            h.append("inline constexpr int32_t %s_Count = %d;\n" % (t.name, n))
            h.append("// XML texts in ordinal order (what a writer writes).\n")
            if t.no_text:
                h.append("// Ordinal 0 (%s) has no text and is never written.\n" % t.no_text)
            h.append("extern const std::u16string_view Str%s[%d];\n" % (t.name, n))
            h.append("// The same for the writer (checked when compiled).\n")
            h.append("extern const TXpgText Str8%s[%d];\n" % (t.name, n))
            h.append("// The value whose text equals AText without regard to case; False\n"
                     "// (AValue unchanged) when the type has no such value.\n")
            h.append("bool TryStrTo%s(std::u16string_view AText, %s& AValue);\n" % (t.name[4:], t.name))
            if t.on_missing == "raise":
                h.append("// As TryStrTo%s; raises \"Can not find enum \\\"%s<AText>\\\"\" when missing.\n"
                         % (t.name[4:], t.prefix))
            else:
                h.append("// As TryStrTo%s; the first value when missing.\n" % t.name[4:])
            h.append("%s StrTo%s(std::u16string_view AText);\n" % (t.name, t.name[4:]))
            h.append("// True when AValue is one of the type's ordinals.\n")
            h.append("inline bool Valid%s(int32_t AValue) { return AValue >= 0 && AValue < %d; }\n\n"
                     % (t.name[4:], n))

            c.append("const std::u16string_view Str%s[%d] = {\n" % (t.name, n))
            for v in t.values:
                c.append("    %s,\n" % u16(v))
            c.append("};\n\n")
            c.append("const TXpgText Str8%s[%d] = {\n" % (t.name, n))
            for v in t.values:
                c.append("    %s,\n" % u16(v)[1:])
            c.append("};\n\n")
            c.append("bool TryStrTo%s(std::u16string_view AText, %s& AValue) {\n" % (t.name[4:], t.name))
            if t.no_text:
                c.append("  // Ordinal 0 has no text: only the others are matched.\n")
                c.append("  const int32_t i = XPGFindEnumText(Str%s + 1, %d, AText);\n" % (t.name, n - 1))
                c.append("  if (i < 0) return false;\n")
                c.append("  AValue = static_cast<%s>(i + 1);\n  return true;\n}\n\n" % t.name)
            else:
                c.append("  const int32_t i = XPGFindEnumText(Str%s, %d, AText);\n" % (t.name, n))
                c.append("  if (i < 0) return false;\n")
                c.append("  AValue = static_cast<%s>(i);\n  return true;\n}\n\n" % t.name)
            c.append("%s StrTo%s(std::u16string_view AText) {\n" % (t.name, t.name[4:]))
            c.append("  %s v = static_cast<%s>(0);\n" % (t.name, t.name))
            if t.on_missing == "raise":
                c.append("  if (!TryStrTo%s(AText, v)) XPGEnumNotFound(%s, AText);\n" % (t.name[4:], u16(t.prefix)))
            else:
                c.append("  TryStrTo%s(AText, v);\n" % t.name[4:])
            c.append("  return v;\n}\n\n")
        h.append("// Adds the %d identifiers of this table, in registration order.\n" % len(self.flat))
        h.append("void %s(TXPGEnumTable& ATable);\n\n" % self.register)
        h.append("}  // namespace %s\n" % ns)

        c.append("namespace {\n\nstruct TEntry {\n  const char16_t* Name;\n  int16_t Ordinal;\n};\n\n")
        c.append("const TEntry cEntries[%d] = {\n" % len(self.flat))
        for ident, ordinal in self.flat:
            c.append("    {%s, %d},\n" % (u16(ident), ordinal))
        c.append("};\n\n}  // namespace\n\n")
        c.append("void %s(TXPGEnumTable& ATable) {\n" % self.register)
        c.append("  for (const TEntry& e : cEntries) ATable.Add(e.Name, e.Ordinal);\n}\n\n")
        c.append("}  // namespace %s\n" % ns)
        return {self.output + ".h": "".join(h), self.output + ".cpp": "".join(c)}


# ---------------------------------------------------------------------------
# Schema classes


class Kind:
    def __init__(self, ctype, notset, read, write, isset):
        self.ctype = ctype
        self.notset = notset   # C++ expression of the not-set value
        self.read = read       # format with {v} (the value text) and {f} (field)
        self.write = write     # expression of the text, {f}
        self.isset = isset     # condition, {f} and {d} (the not-set value)


def kind_of(spec, enum_types, default, unit, digits=6):
    if spec == "int":
        notset = default if default is not None else "0x7FFFFFF0"
        return Kind("int32_t", notset, "{f} = XmlStrToIntDef({v}, 0);", "XmlIntToStr({f})", "{f} != {d}")
    if spec == "hex":
        notset = default if default is not None else "xpgQELCommon::XPGHexNotSet"
        return Kind("int32_t", notset, "{f} = XPGReadHex({v});", "XmlIntToHexStr({f}, %d)" % digits, "{f} != {d}")
    if spec == "string":
        notset = ("std::u16string(%s)" % u16(default)) if default is not None else "std::u16string()"
        return Kind("std::u16string", notset, "{f} = {v};", "{f}",
                    "!{f}.empty()" if default is None else "{f} != {d}")
    if spec == "bool3":
        return Kind("uint8_t", "2", "{f} = XPGReadBool3({v}, 0);", "XmlBoolToStr({f} != 0)", "{f} != 2")
    if spec == "bool":
        d = "true" if default in ("true", "1") else "false"
        return Kind("bool", d, "{f} = XPGReadBool3({v}, %s ? 1 : 0) != 0;" % d, "XmlBoolToStr({f})", "{f} != {d}")
    if spec == "double":
        return Kind("double", "xpgQELCommon::XPGDoubleNotSet()", "{f} = XmlStrToFloatDef({v}, 0);", "XmlFloatToStr({f})",
                    "!std::isnan({f})")
    if spec.startswith("enum:"):
        t = spec[5:]
        if t not in enum_types:
            raise GenError("unknown enumeration %s" % t)
        et = enum_types[t]
        q = "" if et.unit == unit else et.unit + "::"  # another unit's enumeration
        if default is not None and default not in et.values:
            raise GenError("%s has no value %s" % (t, default))
        notset = ("static_cast<%s%s>(-1)" % (q, t) if default is None
                  else q + et.idents[et.values.index(default)])
        return Kind(q + t, notset, "{f} = %sStrTo%s({v});" % (q, t[4:]), "%sStr%s[{f}]" % (q, t),
                    ("%sValid%s({f})" % (q, t[4:])) if default is None
                    else "%sValid%s({f}) && {f} != {d}" % (q, t[4:]))
    if spec == "datetime":
        return Kind("TDateTime", "0", "{f} = XmlStrToDateTime({v});", "XmlDateTimeToStr({f})", "{f} != {d}")
    if spec.startswith("union:"):
        t = spec[6:]
        # The union record's own default state is "not set" (nVal -1).
        return Kind(t, "%s()" % t, "ReadUnion%s({v}, {f});" % t, "WriteUnion%s({f})" % t,
                    "({f}.nVal == 0 || {f}.nVal == 1)")
    raise GenError("unknown attribute kind %r" % spec)


class Attr:
    def __init__(self, name, kind_spec, opts, enum_types, unit):
        self.name = name
        self.local = local_name(name)
        self.required = "required" in opts
        self.default = opts.get("default")
        self.field = opts.get("field") or "F" + "_".join(cap(p) for p in name.split(":"))
        # When the attribute is written: "set" (differs from not set),
        # "always" (enumerations only with a valid value), "nonneg" (>= 0).
        self.write = opts.get("write", "set")
        self.parse = opts.get("parse")  # value of a text that does not parse
        if opts.get("notset") is not None:
            kind_spec_default = opts["notset"]
        else:
            kind_spec_default = self.default
        digits = int(opts.get("digits", 6))
        if digits != 6 and kind_spec != "hex":
            raise GenError("digits only for a hexadecimal attribute")
        self.kind = kind_of(kind_spec, enum_types, kind_spec_default, unit, digits)
        self.kind_spec = kind_spec
        # Value from construction when it differs from not set (an
        # enumeration names its XML text).
        self.init = opts.get("init")
        if self.init is not None and kind_spec.startswith("enum:"):
            et = enum_types[kind_spec[5:]]
            if self.init not in et.values:
                raise GenError("%s has no value %s" % (et.name, self.init))
            self.init = et.idents[et.values.index(self.init)]
        # What CheckAssigned counts: True (when set), False, "always".
        self.count = opts.get("count", True)
        # Whether Clear sets the attribute back to not set.
        self.clear = opts.get("clear", True)


class Child:
    def __init__(self, what, qname, cls, opts, prefix):
        self.what = what        # child, group, list, text, any
        self.qname = qname
        self.cls = cls
        self.opts = opts
        self.local = local_name(qname) if qname else None
        if "field" in opts:
            self.field = opts["field"]
        elif what == "group":
            self.field = "F%s_EG_%s" % (cap(prefix), cls[4:]) if prefix else "FEG_" + cls[4:]
        elif what == "any":
            self.field = "FAnyElements"
        elif what == "list":
            self.field = self.elem_field_base(qname) + "XpgList"
        else:
            self.field = self.elem_field_base(qname)
        self.create = opts.get("create", "get")
        # Suffix of Create_/Free_ (default: the local name, capitalised).
        self.opname = opts.get("name") or (cap(self.local) if self.local else None)
        self.free = "free" in opts
        self.always = "always" in opts
        self.required = what == "child" and "required" in opts

    @staticmethod
    def elem_field_base(qname):
        if ":" in qname:
            p, n = qname.split(":", 1)
            return "F%s_%s" % (cap(p), cap(n))
        return "F" + cap(qname)

    @property
    def prop(self):
        return self.field[1:]


class SchemaClass:
    def __init__(self, name, flags):
        self.name = name
        self.is_group = "group" in flags
        self.choice = "choice" in flags
        self.attr_form = flags.get("attrs", "all")
        self.unknown = flags.get("unknown", "nil" if self.is_group else "report")
        self.counts = flags.get("counts")
        self.hash = flags.get("hash", "A")
        # Keeps the child elements it has no class for (TXPGForeignHolder).
        self.foreign = bool(flags.get("foreign"))
        # Copies itself as written and read back (CopyTo).
        self.copy = bool(flags.get("copy"))
        # Name of the "creates a new child" operations (TOML units: Create_).
        self.new_op = "Create_A_"
        self.attrs = []
        self.children = []
        self.hand = set()
        self.members = []   # (comment lines, declaration)
        self.doc = []       # comment lines of the class
        self.pending = []


def check_members(c):
    """Fails on two generated members of one name."""
    names = [a.field for a in c.attrs] + [ch.field for ch in c.children]
    for ch in c.children:
        if ch.what == "child" and ch.create == "get":
            names.append("Create_" + ch.opname)
        elif ch.what == "child" and ch.create == "new":
            names.append(c.new_op + ch.opname)
        if ch.what == "child" and ch.free:
            names.append("Free_" + ch.opname)
    dup = sorted(set(n for n in names if names.count(n) > 1))
    if dup:
        raise GenError("class %s: %s declared twice (use field= or name=)" % (c.name, ", ".join(dup)))


def parse_opts(parts):
    opts = {}
    for p in parts:
        if "=" in p:
            k, v = p.split("=", 1)
            opts[k] = v
        else:
            opts[p] = True
    return opts


class SchemaFile:
    def __init__(self, path, enum_types):
        self.path = path
        self.unit = None
        self.output = None
        self.outdir = None
        self.prefix = None
        self.includes = []
        self.classes = []
        self.lists = []
        self.data, lines = read_lines(path)
        cur = None
        for no, text in lines:
            parts = text.split()
            key = parts[0]
            where = "%s:%d" % (path, no)
            try:
                if cur is None:
                    if key in ("unit", "output", "prefix", "outdir"):
                        setattr(self, key, parts[1])
                    elif key == "include":
                        self.includes.append(parts[1])
                    elif key == "class":
                        cur = SchemaClass(parts[1], parse_opts(parts[2:]))
                    elif key == "list":
                        self.lists.append((parts[1], parts[2]))
                    else:
                        raise GenError("unexpected %r" % text)
                    continue
                if key == "end":
                    if cur.pending:
                        raise GenError("doc lines without a member to describe")
                    check_members(cur)
                    self.classes.append(cur)
                    cur = None
                elif key == "attr":
                    if not self.unit:
                        raise GenError("unit must come before the classes")
                    cur.attrs.append(Attr(parts[1], parts[2], parse_opts(parts[3:]), enum_types, self.unit))
                elif key == "child":
                    cur.children.append(Child("child", parts[1], parts[2], parse_opts(parts[3:]), self.prefix))
                elif key == "group":
                    cur.children.append(Child("group", None, parts[1], parse_opts(parts[2:]), self.prefix))
                elif key == "list":
                    cur.children.append(Child("list", parts[1], parts[2], parse_opts(parts[3:]), self.prefix))
                elif key == "text":
                    cur.children.append(Child("text", parts[1], None, parse_opts(parts[2:]), self.prefix))
                elif key == "any":
                    cur.children.append(Child("any", None, None, parse_opts(parts[1:]), self.prefix))
                elif key == "hand":
                    cur.hand.update(parts[1:])
                elif key == "doc":
                    line = text[len("doc"):].strip()
                    if cur.attrs or cur.children or cur.members or cur.hand or cur.pending:
                        cur.pending.append(line)
                    else:
                        cur.doc.append(line)
                elif key == "member":
                    cur.members.append((cur.pending, text[len("member"):].strip()))
                    cur.pending = []
                else:
                    raise GenError("unexpected %r" % text)
            except (IndexError, GenError) as e:
                raise GenError("%s: %s" % (where, e))
        if cur is not None:
            raise GenError("%s: class %s has no end" % (path, cur.name))
        if not self.unit or not self.output:
            raise GenError("%s: unit and output are required" % path)

    # -- header ------------------------------------------------------------

    def gen_header(self, hc):
        o = [hc, "#pragma once\n\n#include <cmath>\n#include <cstdint>\n#include <memory>\n"
             "#include <string>\n#include <string_view>\n\n"]
        for inc in self.includes:
            o.append('#include "%s"\n' % inc)
        o.append("\nnamespace %s {\n\n" % self.unit)
        for c in self.classes:
            o.append("class %s;\n" % c.name)
        for ln, _ in self.lists:
            o.append("class %s;\n" % ln)
        o.append("\n")
        for c in self.classes:
            o.append(self.gen_class_decl(c))
        for ln, item in self.lists:
            o.append(self.gen_list_decl(ln, item))
        o.append("}  // namespace %s\n" % self.unit)
        return "".join(o)

    def gen_class_decl(self, c):
        o = []
        kind = "element group" if c.is_group else "complex type"
        o.append("// Schema %s%s.\n" % (kind, " (choice: at most one member is created through Create_)"
                                            if c.choice else ""))
        for line in c.doc:
            o.append("// %s\n" % line)
        # Leaves (final): deleting a child or asking its CheckAssigned through
        # a typed member needs no virtual dispatch and can be inlined.
        o.append("class %s final : public TXPGBase%s {\n public:\n"
                 % (c.name, ", public TXPGForeignHolder" if c.foreign else ""))
        o.append("  explicit %s(TXPGDocBase* AOwner);\n" % c.name)
        o.append("  ~%s() override;\n" % c.name)
        o.append("  %s(const %s&) = delete;\n  %s& operator=(const %s&) = delete;\n\n"
                 % (c.name, c.name, c.name, c.name))
        o.append("  int32_t CheckAssigned() override;\n")
        o.append("  TXPGBase* HandleElement(TXpgReadXML& AReader) override;\n")
        if c.attrs:
            o.append("  void AssignAttributes(TXpgXMLAttributeList& AAttributes) override;\n")
        o.append("  // Writes the children; the holder writes this element's own tag.\n")
        o.append("  void Write(TXpgWriteXML& AWriter);\n")
        o.append("  // Hands the set attributes to the writer, in declaration order.\n")
        o.append("  void WriteAttributes(TXpgWriteXML& AWriter);\n")
        o.append("  void Clear();\n")
        o.append("  void Assign(%s* AItem) { (void)AItem; }\n" % c.name)
        if c.copy:
            o.append("  // Gives AItem, a new object, what writing this one (after CheckAssigned)\n"
                     "  // and reading the writing back would give it.\n")
            o.append("  void CopyTo(%s* AItem) const;\n" % c.name)
            if self.copies_attributes(c):
                o.append("  // The attributes part of CopyTo.\n")
                o.append("  void CopyAttributesTo(%s* AItem) const;\n" % c.name)
            o.append("\n")
        else:
            o.append("  void CopyTo(%s* AItem) { (void)AItem; }\n\n" % c.name)
        for a in c.attrs:
            o.append("  %s Get%s() const { return %s; }\n" % (a.kind.ctype, a.field[1:], a.field))
            o.append("  void Set%s(const %s& AValue) { %s = AValue; }\n" % (a.field[1:], a.kind.ctype, a.field))
        for ch in c.children:
            if ch.what in ("child", "group"):
                o.append("  %s* Get%s() const { return %s.get(); }\n" % (ch.cls, ch.prop, ch.field))
            elif ch.what == "list":
                o.append("  %s* Get%s() const { return %s.get(); }\n" % (ch.cls, ch.prop, ch.field))
            elif ch.what == "text":
                o.append("  const std::u16string& Get%s() const { return %s; }\n" % (ch.prop, ch.field))
                o.append("  void Set%s(const std::u16string& AValue) { %s = AValue; }\n" % (ch.prop, ch.field))
            elif ch.what == "any":
                o.append("  TXPGAnyElements* Get%s() const { return %s.get(); }\n" % (ch.prop, ch.field))
        for ch in c.children:
            if ch.what == "child":
                if ch.create == "get":
                    o.append("  // Returns the child, creating it when missing%s.\n"
                             % (" (clears the group first)" if c.choice else ""))
                    o.append("  %s* Create_%s();\n" % (ch.cls, ch.opname))
                elif ch.create == "new":
                    o.append("  // Makes a new child (any child there is freed).\n")
                    o.append("  %s* %s%s();\n" % (ch.cls, c.new_op, ch.opname))
                if ch.free:
                    o.append("  // Frees the child.\n")
                    o.append("  void Free_%s();\n" % ch.opname)
            elif ch.what == "list":
                o.append("  // Returns the list, creating it when missing.\n")
                o.append("  %s* Create_%s();\n" % (ch.cls, ch.prop))
        for doc, m in c.members:
            for line in doc:
                o.append("  // %s\n" % line)
            o.append("  %s\n" % m)
        o.append("\n")
        for a in c.attrs:
            init = " = %s" % a.kind.notset if a.kind.notset is not None else ""
            if getattr(a, "init", None) is not None:
                init = " = %s" % a.init
            o.append("  %s %s%s;\n" % (a.kind.ctype, a.field, init))
        for ch in c.children:
            if self.embeds(c, ch):
                o.append("  xpgQELCommon::TXPGGroupField<%s> %s;\n" % (ch.cls, ch.field))
            elif ch.what in ("child", "group", "list"):
                o.append("  std::unique_ptr<%s> %s;\n" % (ch.cls, ch.field))
            elif ch.what == "text":
                o.append("  std::u16string %s;\n" % ch.field)
            elif ch.what == "any":
                o.append("  std::unique_ptr<TXPGAnyElements> %s;\n" % ch.field)
        o.append("};\n\n")
        return "".join(o)

    def embeds(self, c, ch):
        """A group whose class this file declares before c is part of c
        (no object of its own); others are held through a pointer."""
        if ch.what != "group":
            return False
        if not hasattr(self, "_order"):
            self._order = {k.name: i for i, k in enumerate(self.classes)}
        at = self._order.get(ch.cls)
        return at is not None and at < self._order[c.name]

    def gen_list_decl(self, ln, item):
        return (
            "// Owning list of %s.\n"
            "class %s : public TXPGBaseObjectList {\n public:\n"
            "  explicit %s(TXPGDocBase* AOwner) : TXPGBaseObjectList(AOwner) {}\n"
            "  %s* GetItems(int32_t AIndex) const;\n"
            "  %s* operator[](int32_t AIndex) const { return GetItems(AIndex); }\n"
            "  // Creates an item with the list's owner, appends and returns it.\n"
            "  %s* Add();\n"
            "  // Sum of the items' counts; FAssigned := sum > 0.\n"
            "  int32_t CheckAssigned();\n"
            "  // Each item as element AName (attributes, content when it has any).\n"
            "  void Write(TXpgWriteXML& AWriter, std::u16string_view AName);\n"
            "  void Write(TXpgWriteXML& AWriter, TXpgName AName);\n"
            "  void Assign(%s* AItem) { (void)AItem; }\n"
            "  void CopyTo(%s* AItem) { (void)AItem; }\n"
            "};\n\n" % (item, ln, ln, item, item, item, ln, ln))

    # -- source ------------------------------------------------------------

    def gen_source(self, hc):
        classes = {c.name: c for c in self.classes}
        for c in self.classes:
            self.check_copy(c, classes)
        o = [hc, '#include "%s"\n\n' % include_path(self),
             '#include "QEL/xml/xpgQELPUtils.h"\n\n',
             "namespace %s {\n\n" % self.unit, using_runtime(self.unit)]
        for c in self.classes:
            o.append(self.gen_class_impl(c))
        for ln, item in self.lists:
            o.append(self.gen_list_impl(ln, item))
        o.append("}  // namespace %s\n" % self.unit)
        return "".join(o)

    def gen_class_impl(self, c):
        n = c.name
        o = ["// ---- %s\n\n" % n]
        ecount = len(c.children)
        acount = len(c.attrs)
        if c.counts:
            ecount, acount = (int(x) for x in c.counts.split(","))
        inits = "".join(", %s(AOwner)" % ch.field for ch in c.children if self.embeds(c, ch))
        o.append("%s::%s(TXPGDocBase* AOwner) : TXPGBase(AOwner)%s {\n" % (n, n, inits))
        o.append("  FElementCount = %d;\n  FAttributeCount = %d;\n" % (ecount, acount))
        for ch in c.children:
            if self.embeds(c, ch):
                continue
            if ch.what == "group" or (ch.what == "list" and ch.always):
                o.append("  %s = std::make_unique<%s>(AOwner);\n" % (ch.field, ch.cls))
            elif ch.what == "any":
                o.append("  %s = std::make_unique<TXPGAnyElements>();\n" % ch.field)
        o.append("}\n\n%s::~%s() = default;\n\n" % (n, n))

        # Create_ operations
        for ch in c.children:
            if ch.what == "child" and ch.create in ("get", "new"):
                if ch.create == "get":
                    o.append("%s* %s::Create_%s() {\n" % (ch.cls, n, ch.opname))
                    o.append("  if (!%s) {\n" % ch.field)
                    if c.choice:
                        o.append("    Clear();\n")
                    o.append("    %s = std::make_unique<%s>(FOwner);\n  }\n" % (ch.field, ch.cls))
                else:
                    o.append("%s* %s::%s%s() {\n" % (ch.cls, n, c.new_op, ch.opname))
                    o.append("  %s = std::make_unique<%s>(FOwner);\n" % (ch.field, ch.cls))
                o.append("  return %s.get();\n}\n\n" % ch.field)
            if ch.what == "child" and ch.free:
                o.append("void %s::Free_%s() { %s.reset(); }\n\n" % (n, ch.opname, ch.field))
            if ch.what == "list":
                o.append("%s* %s::Create_%s() {\n" % (ch.cls, n, ch.prop))
                o.append("  if (!%s) %s = std::make_unique<%s>(FOwner);\n" % (ch.field, ch.field, ch.cls))
                o.append("  return %s.get();\n}\n\n" % ch.field)

        if "Clear" not in c.hand:
            o.append("void %s::Clear() {\n  FAssigneds = {};\n" % n)
            for a in c.attrs:
                if a.kind.notset is not None and a.clear:
                    o.append("  %s = %s;\n" % (a.field, a.kind.notset))
            for ch in c.children:
                if ch.what == "child" or (ch.what == "list" and not ch.always):
                    o.append("  %s.reset();\n" % ch.field)
                elif ch.what in ("group", "any") or (ch.what == "list" and ch.always):
                    o.append("  %s->Clear();\n" % ch.field)
                elif ch.what == "text":
                    o.append("  %s.clear();\n" % ch.field)
            if c.foreign:
                o.append("  ClearForeign();\n")
            o.append("}\n\n")

        if "CheckAssigned" not in c.hand:
            o.append(self.gen_check_assigned(c))
        if "HandleElement" not in c.hand:
            o.append(self.gen_handle_element(c))
        if c.attrs and "AssignAttributes" not in c.hand:
            o.append(self.gen_assign_attributes(c))
        if "Write" not in c.hand:
            o.append(self.gen_write(c))
        if "WriteAttributes" not in c.hand:
            o.append(self.gen_write_attributes(c))
        if self.copies_attributes(c):
            o.append(self.gen_copy_attributes(c))
        if c.copy and "CopyTo" not in c.hand:
            o.append(self.gen_copy(c))
        return "".join(o)

    @staticmethod
    def copies_attributes(c):
        return c.copy and bool(c.attrs) and not ({"AssignAttributes", "WriteAttributes"} & c.hand)

    def check_copy(self, c, classes):
        """A copied class's generated CopyTo must mirror its writing and
        reading exactly; what it cannot mirror is refused."""
        if not c.copy:
            return
        if "CopyTo" in c.hand:
            return
        if {"Write", "AssignAttributes", "WriteAttributes", "HandleElement"} & c.hand:
            raise GenError("class %s: copy with hand-written writing or reading needs a hand-written CopyTo" % c.name)
        if c.attr_form == "single" and len(c.attrs) > 1:
            raise GenError("class %s: copy of a class that reads one attribute of several" % c.name)
        for ch in c.children:
            if ch.what not in ("child", "group") or "digits" in ch.opts or ch.required:
                raise GenError("class %s: copy of a %s member written in its own way" % (c.name, ch.what))
            if ch.cls in classes and not classes[ch.cls].copy:
                raise GenError("class %s: copy of child class %s, which has none" % (c.name, ch.cls))

    def copy_value(self, a):
        """The statement giving AItem's field what reading the written text gives."""
        f, t = a.field, "AItem->" + a.field
        spec = a.kind_spec
        if spec in ("int", "hex", "bool3", "bool") or spec.startswith("enum:"):
            return "%s = %s;" % (t, f)  # the text reads back as the value
        if spec == "string":
            return "%s = XmlWritableText(%s);" % (t, f)
        if spec.startswith("union:"):
            text = "XmlWritableText(%s)" % a.kind.write.format(f=f)
            return a.kind.read.format(v=text, f=t)
        # datetime, double: the text may hold less than the value
        return a.kind.read.format(v=a.kind.write.format(f=f), f=t)

    def gen_copy_attributes(self, c):
        o = ["void %s::CopyAttributesTo(%s* AItem) const {\n" % (c.name, c.name)]
        for a in c.attrs:
            stmt = self.copy_value(a)
            # Only what WriteAttributes writes reaches the copy.
            if a.write == "always" and a.kind_spec.startswith("enum:"):
                cond = a.kind.isset.format(f=a.field, d=a.kind.notset).split(" && ")[0]
            elif a.write == "always":
                cond = None
            elif a.write == "nonneg":
                cond = "%s >= 0" % a.field
            else:
                cond = self.isset(a)
            o.append("  %s\n" % stmt if cond is None else "  if (%s) %s\n" % (cond, stmt))
        o.append("}\n\n")
        return "".join(o)

    def gen_copy(self, c):
        o = ["void %s::CopyTo(%s* AItem) const {\n" % (c.name, c.name)]
        if self.copies_attributes(c):
            o.append("  CopyAttributesTo(AItem);\n")
        for ch in c.children:
            if ch.what == "group":
                o.append("  %s->CopyTo(AItem->%s.get());\n" % (ch.field, ch.field))
                continue
            cond = ch.field if ch.opts.get("write") == "exists" else "%s && %s->Assigned()" % (ch.field, ch.field)
            o.append("  if (%s) {\n" % cond)
            o.append("    AItem->%s = std::make_unique<%s>(AItem->FOwner);\n" % (ch.field, ch.cls))
            o.append("    %s->CopyTo(AItem->%s.get());\n" % (ch.field, ch.field))
            o.append("    AItem->%s->FAssigneds = {xaRead};\n  }\n" % ch.field)
        if c.foreign:
            o.append("  CopyForeignTo(*AItem);\n")
        if not c.children and not c.foreign and not self.copies_attributes(c):
            o.append("  (void)AItem;\n")
        o.append("}\n\n")
        return "".join(o)

    def isset(self, a):
        return a.kind.isset.format(f=a.field, d=a.kind.notset)

    def gen_check_assigned(self, c):
        o = ["int32_t %s::CheckAssigned() {\n  FAssigneds = {};\n" % c.name]
        if c.attrs and not c.is_group:
            if any(a.required for a in c.attrs):
                o.append("  const int32_t attrs = 1;  // a required attribute: always written\n")
            else:
                terms = ["(%s ? 1 : 0)" % self.isset(a) if a.count is True else "1"
                         for a in c.attrs if a.count is not False]
                if not terms:
                    terms = ["0"]
                o.append("  const int32_t attrs = %s;\n" % "\n      + ".join(terms))
        else:
            o.append("  const int32_t attrs = 0;\n")
        o.append("  int32_t elems = 0;\n")
        for ch in c.children:
            if ch.required:
                o.append("  {  // required: always written, empty while missing\n")
                o.append("    const int32_t n = %s ? %s->CheckAssigned() : 0;\n" % (ch.field, ch.field))
                o.append("    elems += n > 0 ? n : 1;\n  }\n")
            elif ch.what in ("child", "list"):
                o.append("  if (%s) elems += %s->CheckAssigned();\n" % (ch.field, ch.field))
            elif ch.what == "group":
                o.append("  elems += %s->CheckAssigned();\n" % ch.field)
            elif ch.what == "text":
                o.append("  if (!%s.empty()) ++elems;\n" % ch.field)
            elif ch.what == "any":
                o.append("  elems += %s->CheckAssigned();\n" % ch.field)
        if c.foreign:
            o.append("  elems += CheckForeign();\n")
        o.append("  if (attrs > 0) FAssigneds.Include(xaAttributes);\n")
        o.append("  if (elems > 0) FAssigneds.Include(xaElements);\n")
        o.append("  return attrs + elems;\n}\n\n")
        return "".join(o)

    def gen_handle_element(self, c):
        o = ["TXPGBase* %s::HandleElement(TXpgReadXML& AReader) {\n" % c.name]
        named = [ch for ch in c.children if ch.what in ("child", "list", "text")]
        groups = [ch for ch in c.children if ch.what == "group"]
        anys = [ch for ch in c.children if ch.what == "any"]
        o.append("  TXPGBase* result = nullptr;\n")
        shared = {}
        for ch in named:
            shared[ch.local] = shared.get(ch.local, 0) + 1

        def check(ch, pad):
            if shared[ch.local] > 1:  # two children share the local name: the prefix decides
                o.append(pad + "if (!result && AReader.CmpQName(%s)) {\n" % u16(ch.qname))
            elif ch.local.isascii() and ch.local.isidentifier():  # the bytes as read are the name
                o.append(pad + "if (!result && XPGTagIs(AReader, \"%s\")) {\n" % ch.local)
            else:
                o.append(pad + "if (!result && AReader.CmpTag(%s)) {\n" % u16(ch.local))
            if ch.what == "child":
                o.append(pad + "  if (!%s) %s = std::make_unique<%s>(FOwner);\n" % (ch.field, ch.field, ch.cls))
                o.append(pad + "  result = %s.get();\n" % ch.field)
            elif ch.what == "list":
                o.append(pad + "  result = Create_%s()->Add();\n" % ch.prop)
            elif ch.what == "text":
                o.append(pad + "  %s = AReader.Text();\n%s  return this;\n" % (ch.field, pad))
            o.append(pad + "}\n")

        if named and c.hash != "B" and len(named) <= 2:
            # One or two names: asked directly (a name check fails on its
            # length at once), the same answer the sum would select.
            for ch in named:
                check(ch, "  ")
        elif named:
            o.append("  // The byte sum of the local name picks the candidates; the name decides.\n")
            hash_of = byte_sum
            if c.hash == "B":
                o.append("  switch (AReader.QNameHashB()) {\n")
                hash_of = mult_hash
            else:
                o.append("  switch (XPGTagSum(AReader)) {\n")
            by_hash = {}
            for ch in named:
                by_hash.setdefault(hash_of(ch.local), []).append(ch)
            for h in sorted(by_hash):
                o.append("    case %d:\n" % h)
                for ch in by_hash[h]:
                    check(ch, "      ")
                o.append("      break;\n")
            o.append("    default:\n      break;\n  }\n")
        for g in groups:
            o.append("  if (!result) result = %s->HandleElement(AReader);\n" % g.field)
        for a in anys:
            o.append("  if (!result) result = %s->Add(AReader.QName(), AReader.Text());\n" % a.field)
        o.append("  if (!result) {\n")
        if c.foreign:
            o.append("    // Reported, and kept verbatim where it stands.\n")
            o.append("    XPGReportUnknownElement(FOwner, AReader.QName());\n    return KeepForeign(AReader);\n")
        elif c.unknown == "report":
            o.append("    XPGReportUnknownElement(FOwner, AReader.QName());\n    return this;\n")
        elif c.unknown == "skip":
            o.append("    XPGReportUnknownElement(FOwner, AReader.QName());\n    return XPGSkippingSink();\n")
        else:
            o.append("    return nullptr;  // the caller reports it\n")
        o.append("  }\n")
        o.append("  if (result != this) result->FAssigneds = XPGAssignedRead;\n  return result;\n}\n\n")
        return "".join(o)

    def gen_assign_attributes(self, c):
        o = ["void %s::AssignAttributes(TXpgXMLAttributeList& AAttributes) {\n" % c.name]
        o.append("  const int32_t n = AAttributes.Count();\n")
        o.append("  for (int32_t i = 0; i < n; ++i) {\n")
        # Names and values through the list's own accessors: a list that
        # shows the tokenizer's records under their local names is read as
        # it is, without copies of its records or names.
        o.append("    const std::u16string_view name = AAttributes.NameView(i);\n")
        o.append("    if (XPGIsNamespaceDecl(name)) continue;\n")
        o.append("    const std::u16string_view local = XPGLocalName(name);\n")
        o.append("    const std::u16string& value = AAttributes.GetValues(i);\n")
        o.append("    bool known = false;\n")
        o.append("    switch (XPGNameSum(local)) {\n")
        by_hash = {}
        shared = {}
        for a in c.attrs:
            shared[a.local] = shared.get(a.local, 0) + 1
        for a in c.attrs:
            by_hash.setdefault(byte_sum(a.local), []).append(a)
        for h in sorted(by_hash):
            o.append("      case %d:\n" % h)
            for a in by_hash[h]:
                if shared[a.local] > 1:  # two attributes share the local name: the prefix decides
                    o.append("        if (!known && XPGNameIs(name, %s)) {\n" % u16(a.name))
                else:
                    o.append("        if (!known && XPGNameIs(local, %s)) {\n" % u16(a.local))
                read = a.kind.read
                if a.parse is not None and a.kind_spec == "int":
                    read = "{f} = XmlStrToIntDef({v}, %s);" % a.parse
                o.append("          %s\n" % read.format(v="value", f=a.field))
                o.append("          known = true;\n        }\n")
            o.append("        break;\n")
        o.append("      default:\n        break;\n    }\n")
        o.append("    if (!known) XPGReportUnknownAttribute(FOwner, AAttributes.GetAttributes(i));\n")
        if c.attr_form == "single":
            o.append("    break;  // only the first attribute is looked at\n")
        o.append("  }\n}\n\n")
        return "".join(o)

    def gen_write(self, c):
        o = ["void %s::Write(TXpgWriteXML& AWriter) {\n" % c.name]
        used = False
        for ch in c.children:
            if ch.what == "child" and "digits" in ch.opts:
                used = True  # the one hexadecimal val with the schema's width
                o.append("  if (%s && %s->Assigned()) {\n" % (ch.field, ch.field))
                o.append("    if (%s->FVal != xpgQELCommon::XPGHexNotSet)\n" % ch.field)
                o.append("      AWriter.AddAttribute(\"val\", TXpgNumber::Hex(%s->FVal, %d));\n"
                         % (ch.field, int(ch.opts["digits"])))
                o.append("    AWriter.SimpleTag(%s);\n  }\n" % name8(ch.qname))
            elif ch.what == "child" and ch.opts.get("write") == "exists":
                used = True  # written whenever it exists, whatever its flags
                o.append("  if (%s) XPGWriteChild(AWriter, *%s, %s);\n" % (ch.field, ch.field, name8(ch.qname)))
            elif ch.what == "child":
                used = True
                o.append("  if (%s && %s->Assigned()) XPGWriteChild(AWriter, *%s, %s);\n"
                         % (ch.field, ch.field, ch.field, name8(ch.qname)))
            elif ch.what == "group":
                used = True
                o.append("  %s->Write(AWriter);\n" % ch.field)
            elif ch.what == "list":
                used = True
                o.append("  if (%s) %s->Write(AWriter, %s);\n" % (ch.field, ch.field, name8(ch.qname)))
            elif ch.what == "text":
                used = True
                o.append("  if (!%s.empty()) AWriter.SimpleTextTag(%s, %s);\n" % (ch.field, name8(ch.qname), ch.field))
            elif ch.what == "any":
                used = True
                o.append("  %s->Write(AWriter);\n" % ch.field)
        if c.foreign:
            used = True
            o.append("  WriteForeign(AWriter);\n")
        if not used:
            o.append("  (void)AWriter;\n")
        o.append("}\n\n")
        return "".join(o)

    def gen_write_attributes(self, c):
        o = ["void %s::WriteAttributes(TXpgWriteXML& AWriter) {\n" % c.name]
        if not c.attrs:
            o.append("  (void)AWriter;\n")
        for a in c.attrs:
            # Unset values (not-set markers) never reach the output, required
            # attributes included.
            text = a.kind.write.format(f=a.field)
            # Numbers go to the writer as digits, without a string.
            text = text.replace("XmlIntToStr(", "TXpgNumber::Dec(").replace("XmlIntToHexStr(", "TXpgNumber::Hex(")
            if a.kind_spec.startswith("enum:"):
                text = text.replace("StrT", "Str8T", 1)  # the enumeration's texts for the writer
            if a.write == "always" and a.kind_spec.startswith("enum:"):
                # a text only for a valid ordinal: a not-set value has none
                cond = a.kind.isset.format(f=a.field, d=a.kind.notset).split(" && ")[0]
                o.append("  if (%s) AWriter.AddAttribute(%s, %s);\n" % (cond, name8(a.name), text))
            elif a.write == "always":
                o.append("  AWriter.AddAttribute(%s, %s);\n" % (name8(a.name), text))
            elif a.write == "nonneg":
                o.append("  if (%s >= 0) AWriter.AddAttribute(%s, %s);\n" % (a.field, name8(a.name), text))
            else:
                o.append("  if (%s) AWriter.AddAttribute(%s, %s);\n"
                         % (self.isset(a), name8(a.name), text))
        o.append("}\n\n")
        return "".join(o)

    def gen_list_impl(self, ln, item):
        return (
            "// ---- %(ln)s\n\n"
            "%(item)s* %(ln)s::GetItems(int32_t AIndex) const {\n"
            "  return static_cast<%(item)s*>(TXPGBaseObjectList::GetItems(AIndex));\n}\n\n"
            "%(item)s* %(ln)s::Add() {\n"
            "  auto* item = new %(item)s(FOwner);\n"
            "  TXPGBaseObjectList::Add(item);\n"
            "  return item;\n}\n\n"
            "int32_t %(ln)s::CheckAssigned() {\n"
            "  int32_t sum = 0;\n"
            "  for (int32_t i = 0; i < Count(); ++i) sum += GetItems(i)->CheckAssigned();\n"
            "  FAssigned = sum > 0;\n"
            "  return sum;\n}\n\n"
            "void %(ln)s::Write(TXpgWriteXML& AWriter, std::u16string_view AName) {\n"
            "  for (int32_t i = 0; i < Count(); ++i) XPGWriteChild(AWriter, *GetItems(i), AName);\n"
            "}\n\n"
            "void %(ln)s::Write(TXpgWriteXML& AWriter, TXpgName AName) {\n"
            "  for (int32_t i = 0; i < Count(); ++i) XPGWriteChild(AWriter, *GetItems(i), AName);\n"
            "}\n\n" % {"ln": ln, "item": item})

    def generate(self, relpath):
        hc = header_comment(relpath, self.data)
        return {self.output + ".h": self.gen_header(hc), self.output + ".cpp": self.gen_source(hc)}




# ---------------------------------------------------------------------------
# TOML descriptions (one file per unit: enumerations and classes together)


def _toml_where(path, what):
    return "%s: %s" % (path, what)


class TomlEnumFile(EnumFile):
    def generate(self, relpath):
        """The EnumFile outputs plus a table of the unit's types (name,
        identifier prefix, texts), for code that walks every enumeration."""
        files = EnumFile.generate(self, relpath)
        hname, cname = self.output + ".h", self.output + ".cpp"
        end_h = "}  // namespace %s\n" % self.unit
        h = files[hname]
        h = h[: h.rindex(end_h)] + (
            "// One entry per enumeration type of the unit, in description order.\n"
            "struct TXPGEnumTypeInfo {\n  std::u16string_view Name;\n  std::u16string_view Prefix;\n"
            "  const std::u16string_view* Texts;\n  int32_t Count;\n  bool Registered;\n};\n"
            "inline constexpr int32_t %sEnumTypeCount = %d;\n"
            "extern const TXPGEnumTypeInfo %sEnumTypes[%d];\n\n" % (
                self.unit, len(self.types), self.unit, len(self.types))) + end_h
        c = files[cname]
        reg = set(self.registered_types)
        rows = "".join("    {%s, %s, Str%s, %d, %s},\n" % (u16(t.name), u16(t.prefix), t.name, len(t.values),
                                                          "true" if t.name in reg else "false")
                       for t in self.types)
        c = c[: c.rindex(end_h)] + ("const TXPGEnumTypeInfo %sEnumTypes[%d] = {\n%s};\n\n"
                                    % (self.unit, len(self.types), rows)) + end_h
        files[hname], files[cname] = h, c
        return files

    """The enumerations of a TOML description. Identifiers are "st" + the
    type's prefix + the XML text exactly; they are unique without regard to
    case across the unit (checked), so the shared table's lookup is exact."""

    def __init__(self, path, doc, data):
        self.path = path
        self.data = data
        self.unit = doc["unit"]
        self.output = doc["enum_output"]
        self.outdir = doc.get("outdir")
        self.register = doc["register"]
        self.table = "G_XPG_Enums"
        self.on_missing = "first"
        self.types = []
        self.registered_types = []
        flat = []
        seen = {}
        cxx = set()
        for e in doc.get("enum", []):
            prefix = e["prefix"]
            if not prefix.startswith("st"):
                raise GenError(_toml_where(path, "%s: prefix must start with st" % e["name"]))
            t = EnumType(e["name"], prefix[2:], self.unit)
            t.on_missing = "first"
            t.values = list(e["values"])
            if len(set(v.lower() for v in t.values)) != len(t.values):
                raise GenError(_toml_where(path, "%s has values that differ only by case" % t.name))
            for i, v in enumerate(t.values):
                name = prefix + cap(v)
                if not name.replace("_", "").isalnum():
                    raise GenError(_toml_where(path, "%s: value %r is no C++ name" % (t.name, v)))
                if name in cxx:
                    name += "1"
                if name in cxx:
                    raise GenError(_toml_where(path, "C++ name %s occurs twice" % name))
                cxx.add(name)
                t.idents.append(name)
                ident = prefix + v
                if ident.lower() in seen:
                    raise GenError(_toml_where(path, "identifier %s of %s is also one of %s"
                                               % (ident, t.name, seen[ident.lower()])))
                seen[ident.lower()] = t.name
                if e.get("register", True):
                    flat.append((ident, i))
            if e.get("register", True):
                self.registered_types.append(t.name)
            self.types.append(t)
        self.flat = flat
        expect = doc.get("identifiers")
        if expect is not None and expect != len(flat):
            raise GenError(_toml_where(path, "%d identifiers, expected %d" % (len(flat), expect)))


def check_hashes(path, c):
    """Recomputes the hashes a description states and rejects additive-sum
    collisions in classes that dispatch on the sum."""
    named = [ch for ch in c.children if ch.what in ("child", "list", "text")]
    locals_ = {}
    for ch in named:
        locals_.setdefault(ch.local, ch)
    for name, value in c.stated_hashes.items():
        if name not in locals_:
            raise GenError(_toml_where(path, "class %s: hash of unknown child %s" % (c.name, name)))
        if byte_sum(name) != value:
            raise GenError(_toml_where(path, "class %s: %s sums to %d, not %d"
                                       % (c.name, name, byte_sum(name), value)))
    for name, value in c.stated_attr_hashes.items():
        if name not in [a.local for a in c.attrs]:
            raise GenError(_toml_where(path, "class %s: hash of unknown attribute %s" % (c.name, name)))
        if byte_sum(name) != value:
            raise GenError(_toml_where(path, "class %s: attribute %s sums to %d, not %d"
                                       % (c.name, name, byte_sum(name), value)))
    hash_of = mult_hash if c.hash == "B" else byte_sum
    form = "multiplicative" if c.hash == "B" else "additive"
    by = {}
    for local in locals_:
        by.setdefault(hash_of(local), []).append(local)
    for h, names in sorted(by.items()):
        if len(names) > 1:
            raise GenError(_toml_where(path, "class %s: %s hash %d shared by %s%s"
                                       % (c.name, form, h, ", ".join(names),
                                          "" if c.hash == "B" else " (mark the class hash = \"B\")")))


class TomlSchemaFile(SchemaFile):
    def __init__(self, path, doc, data, enum_types):
        self.path = path
        self.data = data
        self.unit = doc["unit"]
        self.output = doc["output"]
        self.outdir = doc.get("outdir")
        self.prefix = None
        self.includes = list(doc.get("includes", []))
        self.classes = []
        self.lists = [(l["name"], l["item"]) for l in doc.get("list", [])]
        for cd in doc.get("class", []):
            name = cd["name"]
            try:
                flags = {}
                if cd.get("group"):
                    flags["group"] = True
                for k in ("attrs", "unknown", "hash", "foreign", "copy"):
                    if k in cd:
                        flags[k] = cd[k]
                if not cd.get("group") and "unknown" not in flags:
                    # An unknown WordprocessingML element must not hand its
                    # attributes or content to the class that holds it.
                    flags["unknown"] = "skip"
                if "counts" in cd:
                    flags["counts"] = "%d,%d" % tuple(cd["counts"])
                c = SchemaClass(name, flags)
                c.new_op = "Create_"
                if c.hash not in ("A", "B"):
                    raise GenError("hash A|B")
                c.doc = list(cd.get("doc", []))
                c.hand = set(cd.get("hand", []))
                c.members = [([], m) for m in cd.get("members", [])]
                for a in cd.get("attr", []):
                    opts = {k: v for k, v in a.items() if k not in ("name", "kind")}
                    if opts.get("required") is False:
                        del opts["required"]
                    for k in ("notset", "parse", "default", "digits"):
                        if k in opts:
                            opts[k] = str(opts[k])
                    c.attrs.append(Attr(a["name"], a["kind"], opts, enum_types, self.unit))
                for e in cd.get("elems", []):
                    opts = {k: v for k, v in e.items() if k not in ("child", "list", "text", "group", "class")}
                    if "child" in e:
                        c.children.append(Child("child", e["child"], e["class"], opts, None))
                    elif "list" in e:
                        c.children.append(Child("list", e["list"], e["class"], opts, None))
                    elif "text" in e:
                        c.children.append(Child("text", e["text"], None, opts, None))
                    elif "group" in e:
                        c.children.append(Child("group", None, e["group"], opts, None))
                    else:
                        raise GenError("element entry without child/list/text/group")
                c.stated_hashes = dict(cd.get("hashes", {}))
                c.stated_attr_hashes = dict(cd.get("attr_hashes", {}))
                check_hashes(path, c)
                check_members(c)
            except (KeyError, TypeError) as ex:
                raise GenError(_toml_where(path, "class %s: %r" % (name, ex)))
            self.classes.append(c)


def load_toml(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        doc = tomllib.loads(data.decode("utf-8"))
    except tomllib.TOMLDecodeError as ex:
        raise GenError("%s: %s" % (path, ex))
    return doc, data


# ---------------------------------------------------------------------------


def input_files(suffix):
    found = []
    for d in SCHEMA_DIRS:
        if os.path.isdir(d):
            found += [os.path.join(d, n) for n in sorted(os.listdir(d)) if n.endswith(suffix)]
    return found


def place(desc, files):
    """Output paths relative to ROOT."""
    outdir = desc.outdir or OUT_DIR
    return {os.path.join(outdir, name): text for name, text in files.items()}


def generate_all():
    outputs = {}
    enum_files = [EnumFile(p) for p in input_files(".enums")]
    enum_types = {}
    for ef in enum_files:
        for t in ef.types:
            if t.name in enum_types:
                raise GenError("enumeration %s declared twice" % t.name)
            enum_types[t.name] = t
    # A TOML unit's enumerations are its own (names may repeat those of
    # other units, which keep theirs).
    tomls = [(p,) + load_toml(p) for p in input_files(".toml")]
    toml_types = {}
    own_types = {}  # path -> the description's own enumerations
    for p, doc, data in tomls:
        types = dict(enum_types)
        own_types[p] = {}
        if "enum_output" in doc:
            ef = TomlEnumFile(p, doc, data)
            enum_files.append(ef)
            own = set()
            for t in ef.types:
                if t.name in own:
                    raise GenError("enumeration %s declared twice" % t.name)
                own.add(t.name)
                types[t.name] = t
                own_types[p][t.name] = t
        toml_types[p] = types
    # A description may use another one's enumerations (enums_from).
    for p, doc, data in tomls:
        for src in doc.get("enums_from", []):
            srcp = os.path.join(ROOT, src)
            if srcp not in own_types:
                raise GenError("%s: enums_from %s is no description" % (p, src))
            for name, t in own_types[srcp].items():
                toml_types[p].setdefault(name, t)
    for ef in enum_files:
        outputs.update(place(ef, ef.generate(os.path.relpath(ef.path, ROOT))))
    for p in input_files(".schema"):
        sf = SchemaFile(p, enum_types)
        outputs.update(place(sf, sf.generate(os.path.relpath(sf.path, ROOT))))
    for p, doc, data in tomls:
        if "output" in doc:
            sf = TomlSchemaFile(p, doc, data, toml_types[p])
            outputs.update(place(sf, sf.generate(os.path.relpath(sf.path, ROOT))))
    return outputs


def write_atomic(path, text):
    fd, tmp = tempfile.mkstemp(prefix=".gen_schema.", dir=os.path.dirname(path))
    try:
        with os.fdopen(fd, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        os.replace(tmp, path)
    except BaseException:
        if os.path.exists(tmp):
            os.unlink(tmp)
        raise


def validate_file(path):
    """Loads one TOML description and generates it in memory (nothing is
    written): the checks of a description without touching the tree."""
    doc, data = load_toml(path)
    types = {}
    for src in doc.get("enums_from", []):
        sdoc, sdata = load_toml(os.path.join(ROOT, src))
        if "enum_output" not in sdoc:
            raise GenError("%s: enums_from %s has no enumerations" % (path, src))
        for t in TomlEnumFile(os.path.join(ROOT, src), sdoc, sdata).types:
            types[t.name] = t
    if "enum_output" in doc:
        ef = TomlEnumFile(path, doc, data)
        ef.generate(path)
        for t in ef.types:
            types[t.name] = t
    if "output" in doc:
        TomlSchemaFile(path, doc, data, types).generate(path)


def main(argv):
    if len(argv) == 3 and argv[1] == "--validate":
        try:
            validate_file(argv[2])
        except (GenError, OSError) as e:
            print("gen_schema: %s" % e, file=sys.stderr)
            return 2
        print("gen_schema: %s is valid" % argv[2])
        return 0
    check = "--check" in argv[1:]
    unknown = [a for a in argv[1:] if a != "--check"]
    if unknown:
        print("usage: %s [--check] | --validate <file.toml>" % COMMAND, file=sys.stderr)
        return 2
    try:
        outputs = generate_all()
    except GenError as e:
        print("gen_schema: %s" % e, file=sys.stderr)
        return 2
    drift = []
    for name in sorted(outputs):
        path = os.path.join(ROOT, name)
        try:
            with open(path, encoding="utf-8", newline="") as f:
                old = f.read()
        except FileNotFoundError:
            old = None
        if old == outputs[name]:
            continue
        if check:
            drift.append(name)
        else:
            write_atomic(path, outputs[name])
            print("wrote %s" % name)
    if drift:
        for name in drift:
            print("gen_schema: %s differs from its description; run %s" % (name, COMMAND),
                  file=sys.stderr)
        return 1
    if check:
        print("gen_schema: %d generated files up to date" % len(outputs))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
