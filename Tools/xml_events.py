#!/usr/bin/env python3
r"""Prints the SAX event stream of an XML file in a fixed text form.

The XML tests compare this with the event stream of the library's own
tokenizer (Tests/QEL/xml/TestXmlTokenizer.cpp), so both must print exactly
the same form:

    S <qualified name>          start of an element
    A <name>=<value>            one line per attribute, in document order
    T <text>                    the character data up to the next start or
                                end tag (adjacent pieces joined; none when
                                empty)
    E <qualified name>          end of an element

Text and values are escaped so that each event is one line: backslash,
CR, LF and TAB are written as \\, \r, \n and \t; characters outside ASCII
as \uXXXX (UTF-16 code units, upper-case hex).

Usage: xml_events.py FILE...
With several files, each stream is preceded by a line "# <file>" as given.
"""
import sys
import xml.sax
import xml.sax.handler


def esc(s):
    out = []
    for ch in s:
        c = ord(ch)
        if ch == '\\':
            out.append('\\\\')
        elif ch == '\r':
            out.append('\\r')
        elif ch == '\n':
            out.append('\\n')
        elif ch == '\t':
            out.append('\\t')
        elif c < 0x20 or c > 0x7E:
            if c > 0xFFFF:
                c -= 0x10000
                out.append('\\u%04X\\u%04X' % (0xD800 + (c >> 10), 0xDC00 + (c & 0x3FF)))
            else:
                out.append('\\u%04X' % c)
        else:
            out.append(ch)
    return ''.join(out)


class Printer(xml.sax.handler.ContentHandler):
    def __init__(self, out):
        super().__init__()
        self.out = out
        self.text = []

    def flush(self):
        t = ''.join(self.text)
        self.text = []
        if t:
            self.out.append('T ' + esc(t))

    def startElement(self, name, attrs):
        self.flush()
        self.out.append('S ' + name)
        for n in attrs.getNames():
            self.out.append('A ' + esc(n) + '=' + esc(attrs.getValue(n)))

    def endElement(self, name):
        self.flush()
        self.out.append('E ' + name)

    def characters(self, content):
        self.text.append(content)

    def endDocument(self):
        self.flush()


def events(path):
    lines = []
    parser = xml.sax.make_parser()
    parser.setFeature(xml.sax.handler.feature_namespaces, False)
    parser.setFeature(xml.sax.handler.feature_external_ges, False)
    parser.setContentHandler(Printer(lines))
    with open(path, 'rb') as f:
        parser.parse(f)
    return ''.join(line + '\n' for line in lines)


def main():
    files = sys.argv[1:]
    for path in files:
        if len(files) > 1:
            sys.stdout.write('# ' + path + '\n')
        sys.stdout.write(events(path))


if __name__ == '__main__':
    main()
