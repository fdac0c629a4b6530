#!/usr/bin/env python3
"""Generates src/fs/generated/encoding_tables.cpp: code page 932 in both
directions and the EUC-JP mapping of JIS X 0208 plus half-width katakana,
as glibc's iconv ("CP932", "EUC-JP") maps them.

Run from anywhere: python3 tools/gen/gen_encoding_tables.py
The build never runs this; its output is committed.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import glibc_iconv  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUTPUT = os.path.join(ROOT, "src", "fs", "generated", "encoding_tables.cpp")

CP932_LEADS = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
CP932_TRAIL_FIRST, CP932_TRAIL_COUNT = 0x40, 0xFC - 0x40 + 1
EUC_FIRST, EUC_COUNT = 0xA1, 94


def cp932_forward():
    dec = glibc_iconv.Converter("UTF-32LE", "CP932")
    table = []
    for lead in CP932_LEADS:
        row = []
        for trail in range(CP932_TRAIL_FIRST, CP932_TRAIL_FIRST + CP932_TRAIL_COUNT):
            points = None if trail == 0x7F else glibc_iconv.to_unicode(dec, bytes([lead, trail]))
            if points and len(points) == 1 and 0 < points[0] < 0x10000:
                row.append(points[0])
            else:
                row.append(0)
        table.append(row)
    # The single bytes must be what the converter assumes: half-width katakana
    # by arithmetic, ASCII as itself.
    for byte in range(0xA1, 0xE0):
        assert glibc_iconv.to_unicode(dec, bytes([byte])) == [0xFF61 + byte - 0xA1], hex(byte)
    for byte in range(0x80):
        assert glibc_iconv.to_unicode(dec, bytes([byte])) == [byte], hex(byte)
    return table


def euc_forward():
    dec = glibc_iconv.Converter("UTF-32LE", "EUC-JP")
    table = []
    for row in range(EUC_FIRST, EUC_FIRST + EUC_COUNT):
        cells = []
        for cell in range(EUC_FIRST, EUC_FIRST + EUC_COUNT):
            points = glibc_iconv.to_unicode(dec, bytes([row, cell]))
            cells.append(points[0] if points and len(points) == 1 and 0 < points[0] < 0x10000 else 0)
        table.append(cells)
    for byte in range(0xA1, 0xE0):
        assert glibc_iconv.to_unicode(dec, bytes([0x8E, byte])) == [0xFF61 + byte - 0xA1], hex(byte)
    return table


def reverse(encoder_name, accept):
    """Unicode unit (0x80..0xFFFF, no surrogates) -> code as glibc writes it,
    kept when `accept(bytes)` says the target form is one we store."""
    enc = glibc_iconv.Converter(encoder_name, "UTF-32LE")
    result = {}
    for unit in range(0x80, 0x10000):
        if 0xD800 <= unit <= 0xDFFF:
            continue
        out = enc.convert(unit.to_bytes(4, "little"))
        if out and accept(out):
            result[unit] = int.from_bytes(out, "big")
    return result


def cp932_accept(out):
    return len(out) == 1 or (len(out) == 2 and out[0] in CP932_LEADS)


def euc_accept(out):
    if len(out) == 1:
        return out[0] < 0x80
    return len(out) == 2 and (out[0] == 0x8E or out[0] >= 0xA1)


def cp932_preference(code):
    """Lower is preferred: JIS X 0208 rows, then the NEC row 13, then the IBM
    extension, then the NEC-selected IBM extension (rows 89..92)."""
    if 0x8740 <= code <= 0x879C:
        return 1
    if code >= 0xFA40:
        return 2
    if 0xED40 <= code <= 0xEEFC:
        return 3
    return 0


def check_cp932(forward, back):
    seen = {}
    for li, lead in enumerate(CP932_LEADS):
        for ti, unit in enumerate(forward[li]):
            if unit:
                seen.setdefault(unit, []).append(lead * 256 + CP932_TRAIL_FIRST + ti)
    for unit, codes in seen.items():
        assert unit in back, "U+%04X has no reverse mapping" % unit
        assert back[unit] in codes, "U+%04X reverses to a foreign code" % unit
        if len(codes) > 1:
            best = min(codes, key=lambda c: (cp932_preference(c), c))
            assert back[unit] == best, "U+%04X: %X, expected %X" % (unit, back[unit], best)
    # Spot checks of the duplicated codes' best-fit choices.
    expected = {0x2252: 0x81E0, 0x2160: 0x8754, 0x2170: 0xFA40, 0xFFE2: 0x81CA,
                0x2235: 0x81E6, 0x7E8A: 0xFA5C, 0xFFE4: 0xFA55, 0x3231: 0x878A}
    for unit, code in expected.items():
        assert back[unit] == code, "U+%04X -> %X" % (unit, back[unit])


def emit_array(out, ctype, name, values, per_line=16):
    out.write("extern const %s %s[%d] = {\n" % (ctype, name, len(values)))
    for i in range(0, len(values), per_line):
        out.write("    " + ", ".join("0x%04X" % v for v in values[i:i + per_line]) + ",\n")
    out.write("};\n\n")


def paged(mapping):
    """Two-level form of a unit -> code map: a page index per high byte
    (0 = the empty page) and 256-entry pages."""
    pages = [[0] * 256]
    index = [0] * 256
    for high in range(256):
        page = [mapping.get(high * 256 + low, 0) for low in range(256)]
        if any(page):
            index[high] = len(pages)
            pages.append(page)
    assert len(pages) < 256
    return index, [v for page in pages for v in page], len(pages)


def main():
    cp932 = cp932_forward()
    cp932_back = reverse("CP932", cp932_accept)
    check_cp932(cp932, cp932_back)
    # The engine decodes the bytes 0x80, 0xA0 and 0xFD..0xFF (which hold no
    # character in code page 932) as the code points of the same value; map
    # those back so every byte survives a round trip through UTF-16.
    for byte in (0x80, 0xA0, 0xFD, 0xFE, 0xFF):
        assert byte not in cp932_back
        cp932_back[byte] = byte
    euc = euc_forward()
    euc_back = reverse("EUC-JP", euc_accept)
    for ri, row in enumerate(euc):
        for ci, unit in enumerate(row):
            if unit:
                assert euc_back.get(unit) == (EUC_FIRST + ri) * 256 + EUC_FIRST + ci, hex(unit)

    cp_index, cp_pages, cp_count = paged(cp932_back)
    euc_index, euc_pages, euc_count = paged(euc_back)
    with open(OUTPUT, "w", encoding="utf-8") as out:
        out.write("// Generated by tools/gen/gen_encoding_tables.py from glibc iconv; do not edit.\n")
        out.write("// Code page 932 and EUC-JP (JIS X 0208 + half-width katakana) mappings.\n")
        out.write('#include "fs/encoding_tables.h"\n\nnamespace korvane {\n\n')
        out.write("// [lead index][trail - 0x40]; 0 = unmapped.\n")
        emit_array(out, "uint16_t", "kCp932ToUnicode", [v for row in cp932 for v in row])
        out.write("// Pages of the reverse map; a byte below 0x100 is a single-byte code.\n")
        emit_array(out, "uint8_t", "kCp932FromUnicodeIndex", cp_index)
        emit_array(out, "uint16_t", "kCp932FromUnicodePages", cp_pages)
        out.write("// [row - 0xA1][cell - 0xA1]; 0 = unmapped.\n")
        emit_array(out, "uint16_t", "kEucToUnicode", [v for row in euc for v in row])
        out.write("// Pages of the reverse map: two-byte codes (0x8Exx for half-width\n")
        out.write("// katakana) or an ASCII byte glibc picks as the best fit.\n")
        emit_array(out, "uint8_t", "kEucFromUnicodeIndex", euc_index)
        emit_array(out, "uint16_t", "kEucFromUnicodePages", euc_pages)
        out.write("}  // namespace korvane\n")
    print("wrote %s: cp932 %d reverse pages, euc %d reverse pages" % (OUTPUT, cp_count, euc_count))
    return cp_count, euc_count


if __name__ == "__main__":
    main()
