#!/usr/bin/env bash
# Rebuilds the seed corpora in fuzz/corpus/<target>/: images with ImageMagick, texts by hand,
# and everything the program writes itself with make_fuzz_seeds (built in the fuzz build).
#   fuzz/tools/make_seeds.sh [build folder, default build-fuzz]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-fuzz}
corpus=$root/fuzz/corpus
seeds=$build/fuzz/make_fuzz_seeds
[ -x "$seeds" ] || cmake --build "$build" --target make_fuzz_seeds
rm -rf "$corpus"
mkdir -p "$corpus"
"$seeds" "$corpus"

# ImageMagick without time stamps or profiles; small pictures with some structure.
im() { convert -size 16x12 "$@"; }
src=(gradient:red-blue -swirl 90)
plain="-strip -define png:exclude-chunks=date,time +set date:create +set date:modify"

d=$corpus/png_reader_fuzz
mkdir -p "$d"
for depth in 1 2 4 8 16; do
  im "${src[@]}" -colorspace Gray $plain -define png:bit-depth=$depth \
    -define png:color-type=0 "$d/grey$depth.png"
done
im "${src[@]}" $plain -define png:color-type=2 -depth 8 "$d/rgb8.png"
im "${src[@]}" $plain -define png:color-type=2 -depth 16 "$d/rgb16.png"
im "${src[@]}" -alpha set -channel A -evaluate set 60% +channel $plain \
  -define png:color-type=6 -depth 8 "$d/rgba8.png"
im "${src[@]}" -alpha set -channel A -evaluate set 60% +channel $plain \
  -define png:color-type=6 -depth 16 "$d/rgba16.png"
im "${src[@]}" -colorspace Gray -alpha set -channel A -evaluate set 30% +channel $plain \
  -define png:color-type=4 -depth 8 "$d/grey_alpha8.png"
im "${src[@]}" -colors 6 -transparent-color white $plain -define png:color-type=3 "PNG8:$d/palette.png"
im "${src[@]}" $plain -interlace PNG -define png:color-type=2 -depth 8 "$d/interlaced.png"
# Ancillary chunks declaring almost 2 GiB in a file of 49 bytes, and a small colour file with
# text and transparency chunks.
python3 - "$d" <<'EOF'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
sig = b'\x89PNG\r\n\x1a\n'
for kind in (b'tEXt', b'zTXt', b'iTXt', b'sPLT', b'pCAL', b'sCAL'):
    b = sig + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 0, 0, 0, 0))
    b += struct.pack('>I', 0x7FFFFFFF) + kind + b'x' * 8
    open(f'{sys.argv[1]}/huge_{kind.decode()}.png', 'wb').write(b)
rows = b''.join(b'\0' + b''.join(bytes((x * 40, y * 60, 200 - x * 30)) for x in range(4))
                for y in range(3))
b = sig + chunk(b'IHDR', struct.pack('>IIBBBBB', 4, 3, 8, 2, 0, 0, 0))
b += chunk(b'tEXt', b'Comment\0Aufnahme') + chunk(b'zTXt', b'Title\0\0' + zlib.compress(b'M 42' * 20))
b += chunk(b'tRNS', struct.pack('>HHH', 0, 0, 200)) + chunk(b'IDAT', zlib.compress(rows))
b += chunk(b'IEND', b'')
open(f'{sys.argv[1]}/rgb8_text_trns.png', 'wb').write(b)
EOF

d=$corpus/jpeg_reader_fuzz
mkdir -p "$d"
im "${src[@]}" -strip -colorspace Gray -quality 80 "$d/grey.jpg"
im "${src[@]}" -strip -sampling-factor 2x2 -quality 75 "$d/ycc420.jpg"
im "${src[@]}" -strip -sampling-factor 1x1 -quality 90 "$d/ycc444.jpg"
im "${src[@]}" -strip -interlace JPEG -quality 70 "$d/progressive.jpg"
im "${src[@]}" -strip -define jpeg:restart-interval=1 -quality 60 "$d/restart.jpg"
im "${src[@]}" -strip -colorspace CMYK -quality 70 "$d/cmyk.jpg"
im "${src[@]}" -quality 85 -set comment "Aufnahme" "$d/exif_comment.jpg"

d=$corpus/bmp_reader_fuzz
mkdir -p "$d"
im "${src[@]}" -strip -type Bilevel "BMP3:$d/bilevel1.bmp"
im "${src[@]}" -strip -colors 12 -depth 4 "BMP3:$d/pal4.bmp"
im "${src[@]}" -strip +dither -colors 200 -type Palette -compress None "BMP3:$d/pal8.bmp"
im "${src[@]}" -strip -colors 40 -type Palette -compress RLE "BMP3:$d/rle8.bmp"
im "${src[@]}" -strip -type TrueColor "BMP3:$d/rgb24.bmp"
im "${src[@]}" -strip -define bmp:subtype=RGB565 "BMP:$d/rgb565.bmp"
im "${src[@]}" -strip -alpha set -channel A -evaluate set 50% +channel "BMP:$d/bgra32.bmp"
# Top-down rows: the height of the info header negated.
cp "$d/rgb24.bmp" "$d/rgb24_topdown.bmp"
printf '\xf4\xff\xff\xff' | dd of="$d/rgb24_topdown.bmp" bs=1 seek=22 conv=notrunc status=none
# 4-bit run lengths (not written by ImageMagick): the 4-bit file with its pixels as runs.
python3 - "$d/pal4.bmp" "$d/rle4.bmp" <<'EOF'
import struct, sys
b = bytearray(open(sys.argv[1], 'rb').read())
offset = struct.unpack_from('<I', b, 10)[0]
runs = bytearray()
for row in range(12):
    runs += bytes([10, 0x12, 0, 3, 0x34, 0x50, 0, 0]) if row % 2 else bytes([16, 0x21, 0, 0])
runs += bytes([0, 2, 1, 1, 0, 1])  # a delta, then the end of the picture
b = b[:offset] + runs
struct.pack_into('<I', b, 2, len(b))
struct.pack_into('<I', b, 30, 2)
struct.pack_into('<I', b, 34, len(runs))
open(sys.argv[2], 'wb').write(b)
EOF
# Bit fields other than the plain layouts (after the 40-byte header, or inside the later ones),
# and 8-bit run lengths with every kind of code.
python3 - "$d" <<'EOF'
import struct, sys
def bmp(name, header, bits, compression, masks, pixels, palette=b'', height=12):
    info = struct.pack('<IiiHHIIiiII', header, 16, height, 1, bits, compression, len(pixels),
                       2835, 2835, len(palette) // 4, 0)
    info += b''.join(struct.pack('<I', m) for m in masks)
    if header > 40:
        info = info.ljust(header, b'\0')
    off = 14 + len(info) + len(palette)
    head = struct.pack('<2sIHHI', b'BM', off + len(pixels), 0, 0, off)
    open(f'{sys.argv[1]}/{name}', 'wb').write(head + info + palette + pixels)
def rows(bits, value):
    out = b''
    for y in range(12):
        row = b''.join(struct.pack('<I' if bits == 32 else '<H', value(x, y) & (2**bits - 1))
                       for x in range(16))
        out += row.ljust((len(row) + 3) // 4 * 4, b'\0')
    return out
bmp('rgba32_bitfields.bmp', 40, 32, 3, (0xFF000000, 0xFF0000, 0xFF00, 0xFF),
    rows(32, lambda x, y: (x * 16) << 24 | (y * 20) << 16 | (255 - x * 16) << 8 | 0x80))
bmp('abgr32_v5.bmp', 124, 32, 3, (0xFF, 0xFF00, 0xFF0000, 0xFF000000),
    rows(32, lambda x, y: 0x40 << 24 | (x * 16) << 16 | (y * 20) << 8 | (255 - y * 20)))
bmp('rgb101010_v3.bmp', 56, 32, 3, (0x3FF00000, 0xFFC00, 0x3FF, 0),
    rows(32, lambda x, y: (x * 64) << 20 | (y * 80) << 10 | (1023 - x * 60)))
bmp('argb4444_alphabitfields.bmp', 40, 16, 6, (0xF00, 0xF0, 0xF, 0xF000),
    rows(16, lambda x, y: 0xF000 | x << 8 | y << 4 | (15 - x)))
grey = b''.join(struct.pack('<I', i * 0x010101) for i in range(256))
codes = bytearray()
for y in range(12):
    if y % 3 == 0:
        codes += bytes([5, y, 0, 3, 1, 2, 3, 0, 8, 200, 0, 0])  # run, odd absolute, run, line end
    elif y % 3 == 1:
        codes += bytes([4, 9, 0, 2, 6, 0, 6, 10, 0, 0])  # run, move right, run, line end
    else:
        codes += bytes([0, 4, 7, 8, 9, 10, 12, 50, 0, 0])  # even absolute, run, line end
codes += bytes([0, 2, 3, 0, 2, 60, 0, 1])  # on the last line a move, a run, the end
bmp('rle8_codes.bmp', 40, 8, 1, (), bytes(codes), grey, height=13)
# Rows coded as runs of the width rounded up, each with a line end: 16 pixels as 18.
codes = bytearray()
for y in range(12):
    codes += bytes([10, y * 20, 8, 255 - y * 20, 0, 0])
codes += bytes([0, 1])
bmp('rle8_row_overrun.bmp', 40, 8, 1, (), bytes(codes), grey)
# A palette bitmap with the 124-byte info header.
bmp('pal8_v5.bmp', 124, 8, 0, (), bytes((x * 16 + y) & 255 for y in range(12) for x in range(16)),
    grey)
EOF

d=$corpus/tiff_reader_fuzz
mkdir -p "$d"
im "${src[@]}" -strip -colorspace Gray -depth 8 -compress None "$d/grey8.tif"
im "${src[@]}" -strip -depth 16 -compress LZW "$d/rgb16_lzw.tif"
im "${src[@]}" -strip -depth 16 -compress Zip -define tiff:predictor=2 "$d/rgb16_zip_pred.tif"
im "${src[@]}" -strip -depth 8 -compress RLE "$d/rgb8_packbits.tif"
im "${src[@]}" -strip -colorspace Gray -depth 32 -define quantum:format=floating-point -compress Zip \
  "$d/grey_float32.tif"
im "${src[@]}" -strip -depth 8 -define tiff:tile-geometry=16x16 "$d/rgb8_tiled.tif"
# Partial tiles at the right and bottom edges.
convert -size 40x28 "${src[@]}" -strip -colorspace Gray -depth 16 -define tiff:tile-geometry=16x16 \
  "$d/grey16_tiled_partial.tif"
convert -size 40x28 "${src[@]}" -strip -depth 16 -interlace Plane -define tiff:tile-geometry=16x16 \
  "$d/rgb16_tiled_planar.tif"
im "${src[@]}" -strip -depth 8 -interlace Plane "$d/rgb8_planar.tif"
im "${src[@]}" -strip -depth 16 -define tiff:endian=msb "$d/rgb16_bigendian.tif"
im "${src[@]}" -strip -colors 16 -type Palette "$d/palette.tif"
im "${src[@]}" -strip -type Bilevel -compress Group4 "$d/bilevel_g4.tif"
im "${src[@]}" -strip -alpha set -channel A -evaluate set 50% +channel -depth 8 "$d/rgba8.tif"
im "${src[@]}" -strip -depth 8 -compress JPEG "$d/rgb8_jpeg.tif"
convert -size 8x6 gradient:white-black gradient:red-green -strip -depth 16 "$d/two_pages.tif"

d=$corpus/text_image_reader_fuzz
mkdir -p "$d"
printf '#TSG Lock-In data consisting of 2 lines with 3 columns\n1,5 2 70000\n-4 300,9 5\n' \
  >"$d/lockin.txt"
printf '#TSG Lock-In data consisting of 3 lines with 2 columns\r\n1\t2\r\n3\t4\r\n5\t6\r\n' \
  >"$d/lockin_crlf.txt"
printf 'x consisting of 99999 lines with 99999 columns\n1 2\n3 4\n\n5 6\n' >"$d/short.txt"
printf 'Messung\n0,25;1,5;2e3\n-1;nan;7\n' >"$d/no_sizes.txt"

d=$corpus/ascii_file_fuzz
mkdir -p "$d"
printf '\x00x y\n1 2\n3.5 -4e2\n5 6 7\n' >"$d/columns.txt"
printf '\x01a;b\r\n1,5;2,25\r\n3;n/a\r\n' >"$d/decimal_comma.txt"
printf '\x13 1 * 3\n--* 5 6\n\n# Kommentar\n7 8 9\n' >"$d/missing_tokens.txt"
printf '\x80DATA          \xff\xff\xff\xff\x01\x00\x02\x00' >"$d/data_header.bin"
printf '\x60#TSG Lock-In data consisting of 1 lines with 2 columns\n1 2\n' >"$d/lockin.txt"
printf '\x41##Morvek_Image_List_Version_1_1\r\n#Num_Images=1\r\n"/a.png", 0\r\n' >"$d/list.txt"
printf '\x22\xbe\xda\x00\x01\x02\x03' >"$d/magic_dabe.bin"
printf '\xf0%s\n' "$(printf 'x%.0s' $(seq 1 300))" >"$d/long_line.txt"

d=$corpus/text_import_fuzz
mkdir -p "$d"
# Eight option bytes (layout, X, Y, Z, series, decimal and comment lines, probe, reader), then
# the text.
printf '\x01\x03\x04\x05\x05\x10\x01\x01t;U1;U2;U3\n0;1,5;2;3\n1;4;5;6\n' >"$d/columns.txt"
printf '\x00\x03\x02\x05\x04\x00\x00\x01x 1 2 3\n4 5 6\n7 8 9\n' >"$d/rows.txt"
printf '\x02\x03\x04\x05\x03\x00\x00\x00 10 20\n1 5 6\n2 7 8\n3\n' >"$d/matrix_xy.txt"
printf '\x03\x04\x04\x05\x03\x00\x00\x00 9 1 2 3\n9 4 5\n9\n' >"$d/matrix.txt"
printf '\x05\x03\x04\x05\xc1\x00\x01\x00 0 0 1 5\n1 0 2 #NV\n' >"$d/triples.txt"
printf '\x06\x04\x04\x05\x03\x00\x00\x01kopf\n1 2\n3\n' >"$d/free.txt"
printf '\x01\x03\xe4\x05\xff\x00\x00\x01 1 2 3\n4 5 6\n' >"$d/huge_counts.txt"
printf '\x07\x03\x04\x05\xc1\x8b\x00\x01\x00 0 0 1 521\n    #NV\n' >"$d/huge_count_short_line.txt"

d=$corpus/bad_pixel_file_fuzz
mkdir -p "$d"
printf '10, 20\n10 20 r\n# a comment 1 2\ncrop 4 4 2 2\nheight 2000\n' >"$d/mixed.txt"
printf '  CROP 1 2 3 4\r\nHeight 3000\r\n3 5 g\r\n3 6 b\r\n-1 0\r\n' >"$d/crop_crlf.txt"
printf '0 0\n1 0\n2 0\n3 0\n4 0\n0 1\n0 2\n5 5 rgb\n16 12\n' >"$d/rows_columns.txt"

d=$corpus/image_list_fuzz
mkdir -p "$d"
{
  printf '\x00##Morvek_Image_List_Version_1_1\r\n#Comment=Zeile 1\r\n#Num_Images=3\r\n'
  printf '#Is_Active=1\r\n#Master_Index=0\r\n#StackOptions=10244\r\n#MixWeight=0.125\r\n'
  printf '#Sub_Field_0_X=10, 100, 2\r\n#Rows=11: Imagefile, Frameindex, X, Y, Angle\r\n'
  printf '"/d/plain.png", 0, -0, -0, -0, 1, 1, 1, 0, 0, 0\r\n'
  printf '"/d/mit, Komma.png", 12, 1.5, -4, 2, 1.25, 1, 0.5, 17, -32767, 2.5\r\n'
  printf '"/d/z.png", 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '
  printf '0, 0, 0, 9, 0, 0, 0, 0, 0, 55, 0, 3.25, 0, 0, 0, 0\r\n'
} >"$d/text_full.txt"
printf '\x00#Master_Index=0\r\n"/q/a,b""c"".png", 1, 2\r\n"/q/nur Anfang, 3, 4, 5\n/q/ohne.png, 7\r"/q/zwei.png" 2\n/q/caf\xe9.png\n' \
  >"$d/text_rows.txt"
printf '\x00#Master_Index=99999999999999\n#RangeLast=-5\n#MixWeight=nan\n/w/a.png, nan, 1e300, -inf\n' \
  >"$d/text_hostile.txt"

d=$corpus/script_line_fuzz
mkdir -p "$d"
printf 'VAR NUM = 2.5, TXT = "Hallo", ARR' >"$d/declare.txt"
printf 'A = MATRIX(2, 1, 2, 3, 4, 5, 6), V1 = A[1, 0] * 2 + SIN(PI / 4)' >"$d/matrix.txt"
printf 'A = VECTOR(1, VECTOR(2, 3), 4), A.MEDIAN(1), V2 = MEAN(A, 1)' >"$d/vector_methods.txt"
printf 'S = "text""q"  "r", V5 = "aXb", V5.REPLACE("X", "-"), V5 += "y"' >"$d/texts.txt"
printf 'V9 = SCAN("101 x1F 7.5", "%%o x%%x%%*d%%g", V1, V2, V3)' >"$d/scan.txt"
printf 'V8 = EVAL("V9 = ("), V0 = (VAR A = 1, B, CC(2)), V3 = ISDEF "A"' >"$d/eval_isdef.txt"
printf 'A = VALIDIDX(VECTOR(1/0, 5, 0/0, 2)), V4 = -2 ^ 0.5 %% 3' >"$d/numbers.txt"

d=$corpus/help_page_fuzz
mkdir -p "$d"
# Pages of the shipped book (the largest, a dialog's, the contents, the language reference's),
# its style sheet, and pages past the bounds of a page in size, spans, style rules, pictures and
# accents, and tags spelled as few pages spell them.
help=$root/share/orvalis/help
for page in menues_bildfenster.html menues_hauptfenster.html 5020.html 28107.html index.html \
  hilfe.css; do
  cp "$help/$page" "$d/$page"
done
cp "$help/sprache/mathematik.html" "$d/sprache_mathematik.html"
python3 - "$d" <<'EOF'
import sys
pages = {
    'tall_pictures.html': '<img src="bild.png" width="10" height="5000000"><br>' * 2,
    'spans.html': '<table>' + '<tr><td colspan="20000" rowspan="3">x</td></tr>' * 300,
    'style_rules.html': '<style>' + '*{color:red}' * 2000 + '</style>' + '<p>Absatz</p>' * 100,
    'linked_rules.html': '<link rel="stylesheet" type="text/css" href="regeln.css">' + '*{color:red}' * 2000,
    'pictures.html': '<img src="bild.png" width="20000" height="20000">' * 200,
    'accents.html': '<title>Seite</title><p>a' + '\u0301' * 10000 + '&#769;' * 100 + '</p>',
    'line_height.html': '<p style="line-height:5000000px">a<br>b</p><p>c</p>',
    'tags.html': '<title>Seite</title>< td colspan=99999><t&#97;ble><img alt=">" height=9e9>'
                 '<!-- <style> --><style><!-- *{} --></style>',
}
for name, text in pages.items():
    open(f'{sys.argv[1]}/{name}', 'w', encoding='utf-8').write(text)
EOF

echo "seeds:"
for t in "$corpus"/*/; do
  printf '  %-24s %3d files %7d bytes\n' "$(basename "$t")" "$(ls "$t" | wc -l)" \
    "$(cat "$t"/* | wc -c)"
done
