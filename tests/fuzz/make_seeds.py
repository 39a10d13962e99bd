#!/usr/bin/python3
"""Writes the hand-made seed corpora of the fuzz targets (tests/fuzz/corpus/).

settings: each seed is the target's input: a separator byte, an edit count
with its edits, then a settings file. The files cover every line ending,
every byte-order mark, UTF-16 cut to an odd length, hex and out-of-range
integers, NaN and infinity texts, and the separators a locale uses.

reader: small hostile DXF files (NaN, infinite and huge numbers, every line
ending and byte-order mark, UTF-16, a code page, huge counts and arrays,
blocks that insert themselves), text and binary. The reader's fixtures
(tests/fixtures/dxf) seed the target as they are.

dwg_container: LZ77 streams of each opcode form and a cut R2018 file.

dwg2007: the R2007 sample's first bytes (its file header alone, then with
its page map), and streams for the decompressor alone (two bytes of output
size, then the stream) with every kind of copy and literal length.

dwg_reader: the DWG samples (tests/fixtures/dwg) as they are, and a small
styled R2000 city plan, whose objects lie uncompressed in the file:
    make_city_dwg tests/fuzz/corpus/dwg_reader/city-r2000-styled.dwg --segments 40 --styled
(this script leaves that folder alone).

tokenizer: text line ends, byte-order mark, runs of NUL bytes, long lines,
bad codes and truncated pairs; binary files in both code widths with every
value type, truncated values and a version that names the code width.

    tests/fuzz/make_seeds.py
"""
import pathlib
import struct
import sys

CORPUS = pathlib.Path(__file__).parent / "corpus"

# Index of the separator byte (see fuzz_settings.cpp).
DOT, COMMA, ARABIC, MIDDOT, APOS, SPACE, DOUBLECOLON = range(7)


def custom_sep(text: bytes) -> bytes:
    return bytes([7, len(text) - 1]) + text


def edits(*items) -> bytes:
    """Each item (kind, key, value bytes): kind 0 int, 1 small int, 2 double, 3 float."""
    out = bytes([len(items)])
    for kind, key, value in items:
        out += bytes([kind, key]) + value.ljust(8, b"\0")
    return out


def i32(v):
    return struct.pack("<i", v)


def f64(v):
    return struct.pack("<d", v)


def f32(v):
    return struct.pack("<f", v)


WINDOW = "[Form]\nF1_X=10\nF1_Y=20\nF1_W=640\nF1_H=480\nF1_P2H=40.5\n"
ODD = ("; comment\n[Form]\nF1_X = $1F\nF1_Y=0x7FFFFFFF\nF1_W=-$80000000\n"
       "F1_H=2147483648\nF1_P2H=NAN\nfree text\n[form]\nF1_X=dup\n[]\n=anon\n"
       "[Other]\nk=INF\nm=-INF\nn=1e999\no=1e-999\np=-0\nq=nan\nr=1E308\ns=.5\nt=5.\n")


def utf16(text, little):
    return text.encode("utf-16-le" if little else "utf-16-be")


seeds = {
    "lf": bytes([DOT, 0]) + WINDOW.encode(),
    "cr": bytes([DOT, 0]) + WINDOW.replace("\n", "\r").encode(),
    "crlf": bytes([DOT, 0]) + WINDOW.replace("\n", "\r\n").encode(),
    "mixed-endings": bytes([DOT, 0]) + b"[Form]\r\nF1_X=1\rF1_Y=2\n\n\r\rF1_W=3",
    "bom-utf8": bytes([DOT, 0]) + b"\xEF\xBB\xBF" + WINDOW.encode(),
    "bom-utf16le": bytes([DOT, 0]) + b"\xFF\xFE" + utf16(WINDOW, True),
    "bom-utf16be": bytes([DOT, 0]) + b"\xFE\xFF" + utf16(WINDOW, False),
    "utf16le-odd": bytes([DOT, 0]) + b"\xFF\xFE" + utf16(WINDOW, True) + b"\x41",
    "utf16be-odd": bytes([DOT, 0]) + b"\xFE\xFF" + utf16(WINDOW, False)[:-1],
    "utf16-surrogates": bytes([DOT, 0]) + b"\xFF\xFE" + utf16("[S]\nk=", True)
                        + b"\x00\xD8\x41\x00\x00\xDC\x3D\xD8\x00\xDE\n\x00",
    "bom-only": bytes([DOT, 0]) + b"\xEF\xBB\xBF",
    "empty": bytes([DOT, 0]),
    "hex-nan": bytes([DOT, 0]) + ODD.encode(),
    "hex-nan-utf16": bytes([DOT, 0]) + b"\xFF\xFE" + utf16(ODD, True),
    "comma": bytes([COMMA, 0]) + WINDOW.replace("40.5", "40,5").encode(),
    "arabic": bytes([ARABIC, 0]) + WINDOW.replace("40.5", "40\u066b5").encode(),
    "middot-utf16": bytes([MIDDOT, 0]) + b"\xFE\xFF" + utf16(WINDOW.replace("40.5", "40\u00b75"), False),
    "apostrophe": bytes([APOS, 0]) + WINDOW.replace("40.5", "40'5").encode(),
    "space": bytes([SPACE, 0]) + WINDOW.replace("40.5", "40 5").encode(),
    "double-colon": bytes([DOUBLECOLON, 0]) + WINDOW.replace("40.5", "40::5").encode(),
    "custom-sep": custom_sep("\u2396".encode()) + bytes([0]) + WINDOW.encode(),
    "invalid-utf8": bytes([DOT, 0]) + b"[S\xff]\nk\xc0\xaf=\xed\xa0\x80\xf4\x90\x80\x80\n",
    "edits-window": bytes([COMMA]) + edits((0, 0, i32(-32000)), (1, 1, i32(123456)),
                                            (0, 2, i32(2**31 - 1)), (0, 3, i32(-2**31)),
                                            (3, 4, f32(40.25)), (2, 5, f64(float("nan")))) + WINDOW.encode(),
    "edits-extremes": bytes([DOT]) + edits((2, 4, f64(1e-320)), (2, 4, f64(-1.7976931348623157e308)),
                                           (2, 6, f64(float("inf"))), (3, 7, f32(3.4028235e38)),
                                           (2, 8, f64(-0.0)), (2, 9, f64(1e15)),
                                           (2, 10, f64(9.999999999999995e14))) + ODD.encode(),
    "edits-utf16": bytes([ARABIC]) + edits((2, 4, f64(0.1)), (0, 7, i32(-1))) + b"\xFF\xFE" + utf16(ODD, True),
}



def dxf(*pairs, end=True):
    """A DXF text from (code, value) pairs; `end` appends the closing EOF."""
    out = "".join(f"{code:>3}\n{value}\n" for code, value in pairs)
    return out + ("  0\nEOF\n" if end else "")


def entities(*pairs):
    return dxf((0, "SECTION"), (2, "ENTITIES"), *pairs, (0, "ENDSEC"))


def line(x1, y1, x2, y2, layer="0"):
    return [(0, "LINE"), (8, layer), (10, x1), (20, y1), (30, 0), (11, x2), (21, y2), (31, 0)]


HEADER_932 = [(0, "SECTION"), (2, "HEADER"), (9, "$ACADVER"), (1, "AC1009"),
              (9, "$DWGCODEPAGE"), (3, "ANSI_932"), (0, "ENDSEC")]
BLOCKS_SELF = [(0, "SECTION"), (2, "BLOCKS"), (0, "BLOCK"), (8, "0"), (2, "B"), (70, 0),
               (10, 0), (20, 0), (0, "INSERT"), (8, "0"), (2, "B"), (10, 1), (20, 1),
               (0, "ENDBLK"), (8, "0"), (0, "ENDSEC")]
PLAIN = entities(*line(0, 0, 10, 10), (0, "CIRCLE"), (8, "0"), (10, 5), (20, 5), (40, 2))

reader_seeds = {
    "line-lf": PLAIN.encode(),
    "line-crlf": PLAIN.replace("\n", "\r\n").encode(),
    "line-cr": PLAIN.replace("\n", "\r").encode(),
    "line-bom-utf8": b"\xEF\xBB\xBF" + PLAIN.encode(),
    "line-utf16le": b"\xFF\xFE" + PLAIN.encode("utf-16-le"),
    "line-utf16be-odd": b"\xFE\xFF" + PLAIN.encode("utf-16-be")[:-1],
    "nan-inf": entities(*line("nan", "NaN", "inf", "-inf"), *line("1e309", "-1e400", "0x10", "1,5"),
                        (0, "CIRCLE"), (8, "0"), (10, 0), (20, 0), (40, "nan")).encode(),
    "huge": entities(*line("1e308", "-1e308", "-1.7976931348623157e308", "1.7976931348623157e308"),
                     (0, "CIRCLE"), (8, "0"), (10, "1e308"), (20, 0), (40, "1e308"),
                     (0, "ARC"), (8, "0"), (10, 0), (20, 0), (40, 1), (50, "1e300"), (51, "-1e300"),
                     (0, "ELLIPSE"), (8, "0"), (10, 0), (20, 0), (11, "1e-320"), (21, 0),
                     (40, "1e300"), (41, 0), (42, "1e20")).encode(),
    "insert-array": dxf(*BLOCKS_SELF[:-1], (0, "BLOCK"), (8, "0"), (2, "C"), (70, 0), (10, 0), (20, 0),
                        *line(0, 0, 1, 1), (0, "ENDBLK"), (8, "0"), (0, "ENDSEC"),
                        (0, "SECTION"), (2, "ENTITIES"), (0, "INSERT"), (8, "0"), (2, "C"),
                        (10, 0), (20, 0), (41, "1e200"), (42, "-1e200"), (50, 45),
                        (70, 32767), (71, 32767), (44, "1e300"), (45, "1e300"),
                        (0, "INSERT"), (8, "0"), (2, "B"), (10, 0), (20, 0), (0, "ENDSEC")).encode(),
    "lwpolyline-counts": entities((0, "LWPOLYLINE"), (8, "0"), (90, 1000000), (70, 1),
                                  (10, 0), (20, 0), (42, "1e300"), (10, 1), (20, "nan"), (42, "inf"),
                                  (0, "POLYLINE"), (8, "0"), (66, 1), (70, 1),
                                  (0, "VERTEX"), (8, "0"), (10, 0), (20, 0), (42, -1),
                                  (0, "VERTEX"), (8, "0"), (10, 5), (20, 5)).encode(),
    "spline-hatch": entities((0, "SPLINE"), (8, "0"), (71, 30), (72, 2), (73, 9999), (40, 0), (40, "nan"),
                             (10, 0), (20, 0),
                             (0, "HATCH"), (8, "0"), (70, 1), (91, 2), (92, 2), (72, 1), (93, 999999),
                             (10, 0), (20, 0), (42, 1), (73, 1)).encode(),
    "text-codepage": dxf(*HEADER_932, (0, "SECTION"), (2, "ENTITIES"),
                         (0, "TEXT"), (8, "0"), (10, 0), (20, 0), (40, "1e300"), (50, "nan"),
                         (1, "\x83\x65\x83\x58\x83"), (72, 9), (73, 9),
                         (0, "MTEXT"), (8, "0"), (10, 0), (20, 0), (40, 2.5),
                         (1, "{\\fArial|b1;x\\P\\U+0041\\S1^2;}\\"), (0, "ENDSEC")).encode("latin-1"),
    "layers-colours": dxf((0, "SECTION"), (2, "TABLES"), (0, "TABLE"), (2, "LAYER"), (70, 2),
                          (0, "LAYER"), (2, "L"), (70, 1), (62, -300), (6, "CONTINUOUS"),
                          (0, "LAYER"), (2, ""), (70, 0), (62, 0), (420, -1),
                          (0, "ENDTAB"), (0, "ENDSEC"),
                          (0, "SECTION"), (2, "ENTITIES"), *line(0, 0, 1, 1, layer="missing"),
                          (62, 256), (420, 16777216), (0, "ENDSEC")).encode(),
    "truncated": PLAIN[:len(PLAIN) // 2].encode(),
    "no-eof": entities(*line(0, 0, 1, 1)).replace("  0\nEOF\n", "").encode(),
    "binary-sentinel": b"AutoCAD Binary DXF\r\n\x1a\x00" + bytes(range(256)),
    "garbage-codes": b"  0\nSECTION\n  2\nENTITIES\nx\nLINE\n-5\n\n999999999999\n1\n  0\nEOF\n",
}



def binary(wide, *groups):
    """Binary DXF: groups of (code, kind, value), kind one of s (string), d
    (double), h (16-bit), i (32-bit), q (64-bit), b (boolean byte), c (chunk)."""
    out = b"AutoCAD Binary DXF\r\n\x1a\x00"
    for code, kind, value in groups:
        if wide:
            out += struct.pack("<H", code)
        elif code < 255:
            out += bytes([code])
        else:
            out += b"\xff" + struct.pack("<H", code)
        if kind == "s":
            out += value.encode("latin-1") + b"\0"
        elif kind == "c":
            out += bytes([len(value)]) + value
        else:
            out += struct.pack("<" + kind.replace("b", "B"), value)
    return out


BIN_LINE = [(0, "s", "SECTION"), (2, "s", "ENTITIES"), (0, "s", "LINE"), (8, "s", "0"),
            (10, "d", 1.5), (20, "d", -2.0), (11, "d", 4.0), (21, "d", 6.0), (62, "h", 1),
            (0, "s", "ENDSEC"), (0, "s", "EOF")]
BIN_ODD = [(0, "s", "SECTION"), (2, "s", "ENTITIES"), (0, "s", "CIRCLE"), (8, "s", "0"),
           (10, "d", float("nan")), (20, "d", float("inf")), (40, "d", -1.0), (90, "i", -1),
           (160, "q", 1 << 62), (290, "b", 1), (310, "c", b"\0\xff"), (1001, "s", "APP"),
           (1004, "c", b""), (1070, "h", -32768), (1071, "i", 2 ** 31 - 1), (999, "s", "x" * 300),
           (0, "s", "ENDSEC"), (0, "s", "EOF")]

tokenizer_seeds = {
    "text-every-line-end": b"  0\nSECTION\r\n  2\rENTITIES\r\n\r\n  0\nEOF",
    "text-bom-blanks": b"\xef\xbb\xbf \t10 \t\n +1.5e3 \n 70\n1.0\n",
    "text-nul-run": b"  0\nSECTION\n" + b"\0" * 5000 + b"\n  0\nEOF\n",
    "text-long-line": b"  1\n" + b"a" * 5000 + b"\x01\n",
    "text-bad-code": b"  0\nSECTION\n1x\nA\n",
    "text-truncated-pair": b"  0\nSECTION\n  2\n",
    "binary-wide": binary(True, *BIN_LINE),
    "binary-narrow": binary(False, *BIN_LINE),
    "binary-odd-values": binary(True, *BIN_ODD),
    "binary-narrow-odd-values": binary(False, *BIN_ODD),
    "binary-truncated-double": binary(True, *BIN_LINE)[:60],
    "binary-version-only": binary(False, (999, "s", "first"), (9, "s", "$ACADVER"), (1, "s", "AC1009"),
                                  (0, "s", "EOF")),
}
# Binary files for the whole reader too.
reader_seeds["binary-wide-line"] = binary(True, *BIN_LINE)
reader_seeds["binary-narrow-line"] = binary(False, *BIN_LINE)
reader_seeds["binary-odd-values"] = binary(True, *BIN_ODD)

# The DWG container: LZ77 streams of each opcode form (the target reads
# every input as a page too) and the start of an R2018 file cut after its
# header. The sample drawings (tests/fixtures/dwg) seed it as they are.
DWG = pathlib.Path(__file__).parent.parent / "fixtures" / "dwg"
dwg_seeds = {
    "lz77-literals": b"\x02abcde\x11",
    "lz77-short-copy": b"\x01abcd\x4d\x00x\x11",
    "lz77-overlapping-copy": b"\x01abcd\x25\x00\x00\x11",
    "lz77-long-count": b"\x01abcd\x20\x00\x00\x05\x0c\x00\x11",
    "lz77-far-copy": b"\x00" + b"\x00" * 64 + b"\x2e" + bytes(range(256)) * 64 + b"\x10\x03\x02\x00yz\x11",
    "r2018-header-only": (DWG / "empty.dwg").read_bytes()[:0x100],
}

for name, corpus in (("settings", seeds), ("reader", reader_seeds), ("tokenizer", tokenizer_seeds),
                     ("dwg_container", dwg_seeds)):
    out = CORPUS / name
    out.mkdir(parents=True, exist_ok=True)
    for seed, data in corpus.items():
        (out / seed).write_bytes(data)
    print(f"wrote {len(corpus)} seeds to {out}")


# The R2007 container: the sample cut after its file header and after its
# page map (the CRCs keep a fuzzer from making valid maps on its own), and
# decompressor streams: a literal of 8 (opcode 0x00), then copies.
sample = (pathlib.Path(__file__).parent.parent / "fixtures" / "dwg" / "sample_AC1021.dwg").read_bytes()
eight = bytes([0x00]) + bytes(range(1, 9))


def stream(size: int, data: bytes) -> bytes:
    return struct.pack("<H", size) + data


dwg2007_seeds = {
    "file-header-only": sample[:0x480],
    "maps-only": sample[:0x480 + 0x600],
    "literal-and-copies": stream(30, eight + bytes([0x37, 0x00, 0xF0, 0x00, 0x00])),
    "long-copy": stream(264, eight + bytes([0x28, 0x07, 0x00, 0x00, 0x00])),
    "extended-literal": stream(0x117, bytes([0x0F, 0xFF, 0x01, 0x00]) + bytes(range(256)) + bytes(range(0x17))),
    "opening-empty-copy": stream(2, bytes([0x20, 0x00, 0x00, 0x02, 1, 2])),
}
out = CORPUS / "dwg2007"
out.mkdir(parents=True, exist_ok=True)
for seed, data in dwg2007_seeds.items():
    (out / seed).write_bytes(data)
print(f"wrote {len(dwg2007_seeds)} seeds to {out}")
