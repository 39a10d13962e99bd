#!/usr/bin/python3
"""Writes the settings fuzz target's seed corpus (tests/fuzz/corpus/settings).

Each seed is the target's input: a separator byte, an edit count with its
edits, then a settings file. The files cover every line ending, every
byte-order mark, UTF-16 cut to an odd length, hex and out-of-range integers,
NaN and infinity texts, and the separators a locale uses.

    tests/fuzz/make_seeds.py [OUTDIR]
"""
import pathlib
import struct
import sys

OUT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                   pathlib.Path(__file__).parent / "corpus" / "settings")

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

OUT.mkdir(parents=True, exist_ok=True)
for name, data in seeds.items():
    (OUT / name).write_bytes(data)
print(f"wrote {len(seeds)} seeds to {OUT}")
