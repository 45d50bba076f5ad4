#!/usr/bin/python3
"""Writes the fuzz_doc inputs of nested fields without a result.

  seeds/fuzz_doc/made-nested-fields.bin
      300 EQ fields, each inside the instruction of the one before
      (beyond the DocFieldDepth limit of 256), so that the fuzzer starts
      from nesting, drawings handed outwards and fields read as plain text.
  crashes/fuzz_doc/slow-16000-nested-eq-fields.bin
      16,000 of them: read in time growing with the square of the nesting
      until every drawing was read once only.

Both are in the target's two-stream form (a 32-bit little-endian length n,
n bytes of "WordDocument", then the table stream): a minimal FIB, the text
as one compressed chunk, one character property page and the chunk table.
Run it from any folder: the files are written below this script's folder.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
TEXT_START = 0x400


def streams(text):
    data = text.encode('cp1252')
    doc = bytearray(TEXT_START)
    doc += data
    doc += bytes(-len(doc) % 512)
    # One character property page: a single run over the whole text.
    pn = len(doc) // 512
    page = bytearray(512)
    struct.pack_into('<II', page, 0, TEXT_START, TEXT_START + len(data))
    page[511] = 1
    doc += page
    # The table stream: the chunk table, then the character bin table.
    tbl = bytearray()
    clx_fc = len(tbl)
    tbl += b'\x02' + struct.pack('<I', 4 + 12)
    tbl += struct.pack('<II', 0, len(data))
    tbl += struct.pack('<HIH', 0, (TEXT_START * 2) | 0x40000000, 0)
    clx_lcb = len(tbl) - clx_fc
    bin_fc = len(tbl)
    tbl += struct.pack('<III', TEXT_START, TEXT_START + len(data), pn)
    # The FIB: identifier, version, the counts of its parts, and the
    # offsets of the bin table and the chunk table.
    struct.pack_into('<H', doc, 0, 0xA5EC)
    struct.pack_into('<H', doc, 2, 0x00C1)
    struct.pack_into('<H', doc, 32, 14)
    struct.pack_into('<H', doc, 62, 22)
    struct.pack_into('<H', doc, 152, 93)
    struct.pack_into('<II', doc, 154 + 96, bin_fc, 12)
    struct.pack_into('<II', doc, 154 + 264, clx_fc, clx_lcb)
    return struct.pack('<I', len(doc)) + bytes(doc) + bytes(tbl)


def nested(count):
    return '\x13 EQ a' * count + 'x' + '\x15' * count + '\r'


def write(rel, content):
    path = os.path.join(HERE, rel)
    with open(path, 'wb') as f:
        f.write(content)
    print(path, len(content))


if __name__ == '__main__':
    write('seeds/fuzz_doc/made-nested-fields.bin', streams(nested(300)))
    write('crashes/fuzz_doc/slow-16000-nested-eq-fields.bin', streams(nested(16000)))
