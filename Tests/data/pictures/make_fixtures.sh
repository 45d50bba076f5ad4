#!/bin/sh
# Regenerates the picture-store fixtures.
#
# ImageMagick writes the GIF87a file (its GIF writer otherwise says GIF89a);
# no tool on the build machines writes metafiles, so python3 writes them
# field by field from the published record layouts (EMR_HEADER, EMR_RECTANGLE,
# EMR_EOF; the placeable header, META_HEADER, META_SETWINDOWEXT,
# META_RECTANGLE, META_EOF). `file` recognises all three as metafiles.
#
#   rect.emf        EMF, frame 1 x 0.5 inch (2540 x 1270 hundredths of a mm)
#   rect.wmf        placeable WMF, bounding box 1440 x 720 at 1440 units per inch
#   rect_plain.wmf  the same WMF without its placeable header (starts 01 00 09 00)
#   sample87.gif    a 4 x 3 GIF87a
set -e
cd "$(dirname "$0")"
convert -size 4x3 'xc:#3366CC' GIF87:sample87.gif
python3 - <<'PY'
import struct

def emf():
    records = []
    records.append(struct.pack('<II4i', 43, 24, 10, 10, 80, 40))        # EMR_RECTANGLE
    records.append(struct.pack('<IIIII', 14, 20, 0, 16, 20))            # EMR_EOF
    body = b''.join(records)
    header_size = 88
    total = header_size + len(body)
    header = struct.pack('<II4i4iIIIIHHIII2i2i',
                         1, header_size,
                         0, 0, 95, 47,            # rclBounds, device pixels
                         0, 0, 2540, 1270,        # rclFrame, 0.01 mm
                         0x464D4520, 0x10000,     # " EMF", version
                         total, 1 + len(records), # bytes, records
                         1, 0,                    # handles, reserved
                         0, 0, 0,                 # description, palette
                         1920, 1080,              # device size, pixels
                         508, 286)                # device size, mm
    assert len(header) == header_size
    return header + body

def wmf_records():
    recs = [
        struct.pack('<IHhh', 5, 0x020C, 720, 1440),             # META_SETWINDOWEXT (y, x)
        struct.pack('<IHhhhh', 7, 0x041B, 600, 1200, 100, 100), # META_RECTANGLE (b, r, t, l)
        struct.pack('<IH', 3, 0x0000),                          # META_EOF
    ]
    return recs

def wmf_plain():
    recs = wmf_records()
    body = b''.join(recs)
    size_words = (18 + len(body)) // 2
    max_record = max(len(r) // 2 for r in recs)
    header = struct.pack('<HHHIHIH', 1, 9, 0x0300, size_words, 0, max_record, 0)
    assert len(header) == 18
    return header + body

def wmf_placeable():
    words = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, 1440, 720, 1440, 0)
    checksum = 0
    for (w,) in struct.iter_unpack('<H', words):
        checksum ^= w
    return words + struct.pack('<H', checksum) + wmf_plain()

open('rect.emf', 'wb').write(emf())
open('rect.wmf', 'wb').write(wmf_placeable())
open('rect_plain.wmf', 'wb').write(wmf_plain())
PY
file rect.emf rect.wmf rect_plain.wmf sample87.gif
