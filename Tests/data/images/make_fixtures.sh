#!/bin/sh
# Regenerates the image fixtures of the bitmap tests with ImageMagick (and
# python3 for the one layout ImageMagick does not write: a top-down BMP).
# 37 x 23 pixels: blue ground, a red block at the top left (x 0-9, y 0-7)
# and a green block at the bottom right (x 30-36, y 17-22), so a test can
# tell rows, columns and colours apart.
set -e
cd "$(dirname "$0")"
draw() {
  convert -size 37x23 'xc:#0000FF' -fill '#FF0000' -draw 'rectangle 0,0 9,7' \
    -fill '#00FF00' -draw 'rectangle 30,17 36,22' "$@"
}
draw -type TrueColor PNG24:sample.png
draw -quality 95 sample.jpg
draw -depth 8 -compress lzw sample.tif
draw -type TrueColor BMP3:sample_24.bmp
draw -type Palette BMP3:sample_4.bmp
# 8 bits per pixel needs more than 16 colours: a grey ramp along the bottom-left row.
draw '(' -size 20x1 gradient:black-white ')' -geometry +0+22 -composite -type Palette -compress none BMP3:sample_8.bmp
draw '(' -size 20x1 gradient:black-white ')' -geometry +0+22 -composite -type Palette -compress RLE \
  BMP3:sample_rle8.bmp
draw -alpha off -define bmp:subtype=RGB565 BMP:sample_565.bmp
draw -colors 2 -type Palette BMP3:sample_1.bmp
draw sample.gif
# GIF as other writers store it: interlaced rows; a transparent colour (the
# green block); an animation of two frames (the first one red all over,
# the second a blue block on it).
draw -interlace GIF sample_interlaced.gif
draw -transparent '#00FF00' sample_transparent.gif
convert -delay 20 -size 37x23 'xc:#FF0000' '(' -size 10x10 'xc:#0000FF' ')' -loop 0 sample_anim.gif
# With transparency: the green block fully transparent, the red one half.
draw -alpha set -channel A -fill '#00FF0000' -draw 'color 33,20 replace' \
  -fill '#FF000080' -draw 'color 4,3 replace' +channel PNG32:sample_alpha.png
convert sample_alpha.png BMP:sample_alpha.bmp
convert sample_alpha.png -compress lzw sample_alpha.tif
# Top-down copy of sample_24.bmp: rows reversed, height negated; and
# sample_565.bmp with the plain 40-byte header and its three colour masks
# after it (ImageMagick's own BMP3 form of it leaves the masks out).
python3 - <<'PY'
import struct
d = open('sample_24.bmp', 'rb').read()
off = struct.unpack_from('<I', d, 10)[0]
w, h = struct.unpack_from('<ii', d, 18)
stride = (w * 3 + 3) // 4 * 4
rows = [d[off + i * stride: off + (i + 1) * stride] for i in range(h)]
out = bytearray(d[:off]) + b''.join(reversed(rows))
struct.pack_into('<i', out, 22, -h)
open('sample_24_topdown.bmp', 'wb').write(bytes(out))
d = open('sample_565.bmp', 'rb').read()
off = struct.unpack_from('<I', d, 10)[0]
masks = d[54:66]
hdr = bytearray(d[14:54])
struct.pack_into('<I', hdr, 0, 40)
body = b'BM' + struct.pack('<III', 14 + 40 + 12 + len(d) - off, 0, 14 + 40 + 12) + bytes(hdr) + masks + d[off:]
open('sample_565_v3.bmp', 'wb').write(body)
PY
