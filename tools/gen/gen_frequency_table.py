#!/usr/bin/env python3
"""Generates src/fs/generated/frequency_table.cpp: the character-frequency
weights of the encoding detector, keyed by Shift_JIS code, EUC-JP code and
Unicode code point.

Corpus: the Japanese manual pages of the Debian package "manpages-ja"
(every regular /usr/share/man/ja/*.gz file that `dpkg -L manpages-ja`
lists; symbolic links are not counted twice). Install it to regenerate (`apt-get install manpages-ja`); the
build never runs this script.

The table holds 1691 characters: the ideographic space, the hiragana and
katakana, Japanese punctuation and common symbols, the full-width Latin
letters and digits, 62 half-width katakana (0xA2..0xDF; 0xA1 is left out
because it is also the EUC-JP lead byte of the commonest punctuation and
would credit EUC-JP text to Shift_JIS) and the commonest kanji of the corpus
to fill the rest. A few rows have fixed weights; the others follow a power
law of the corpus count fitted to those rows, so weights grow with frequency
and stay within 100..395577 (the ideographic space alone carries 395578, the
penalty of an invalid byte).
"""

import collections
import gzip
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import glibc_iconv  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUTPUT = os.path.join(ROOT, "src", "fs", "generated", "frequency_table.cpp")

TABLE_SIZE = 1691
MIN_WEIGHT, MAX_WEIGHT = 100, 395578
FIXED = {
    0x3000: 395578, ord("の"): 150324, ord("ー"): 122124, ord("い"): 109859, ord("し"): 102815,
    ord("。"): 91442, ord("で"): 90858, ord("、"): 84908, ord("イ"): 37388, ord("日"): 29567,
    ord("あ"): 27572, ord("ア"): 22537, ord("本"): 8590, ord("Ａ"): 2303,
}
PUNCTUATION = ("、。，．・：；？！゛゜ヽヾゝゞ々〆〇ー―‐／…‥‘’“”（）〔〕［］｛｝〈〉《》「」『』【】"
               "＋±×÷＝＜＞∞∴℃￥＄％＃＆＊＠§☆★○●◎◇◆□■△▲▽▼※〒→←↑↓")


def corpus_counts():
    files = subprocess.run(["dpkg", "-L", "manpages-ja"], check=True, capture_output=True,
                           text=True).stdout.split()
    counts = collections.Counter()
    used = 0
    for path in sorted(files):
        if not (path.startswith("/usr/share/man/ja/") and path.endswith(".gz")) or os.path.islink(path) or not os.path.isfile(path):
            continue
        with gzip.open(path, "rb") as page:
            data = page.read()
        try:
            text = data.decode("utf-8")
        except UnicodeDecodeError:
            text = data.decode("euc-jp", errors="ignore")
        counts.update(ch for ch in text if ord(ch) >= 0x80)
        used += 1
    if used == 0:
        sys.exit("no pages of manpages-ja found: install the package first")
    return counts, used


class Keys:
    """A character's Shift_JIS and EUC-JP codes as glibc maps them, when both
    forms hold it as the same JIS X 0208 character (or half-width katakana)."""

    def __init__(self):
        self._sjis = glibc_iconv.Converter("CP932", "UTF-32LE")
        self._euc = glibc_iconv.Converter("EUC-JP", "UTF-32LE")
        self._sjis_back = glibc_iconv.Converter("UTF-32LE", "CP932")
        self._euc_back = glibc_iconv.Converter("UTF-32LE", "EUC-JP")

    def of(self, point):
        raw = point.to_bytes(4, "little")
        sjis, euc = self._sjis.convert(raw), self._euc.convert(raw)
        if not sjis or not euc or len(euc) > 2:
            return None
        # Both must decode back to the same character (no best-fit mappings).
        if glibc_iconv.to_unicode(self._sjis_back, sjis) != [point]:
            return None
        if glibc_iconv.to_unicode(self._euc_back, euc) != [point]:
            return None
        if len(sjis) == 1:
            if len(euc) != 2 or euc[0] != 0x8E:
                return None
        elif len(euc) != 2 or euc[0] < 0xA1 or sjis[0] > 0xEF:
            return None  # only the JIS X 0208 rows both forms share
        return int.from_bytes(sjis, "big"), int.from_bytes(euc, "big")


def choose_characters(counts, keys):
    chosen = []
    def add(point):
        if point not in chosen:
            assert keys.of(point) is not None, "U+%04X is not in both forms" % point
            chosen.append(point)
    add(0x3000)
    for point in range(0x3041, 0x3094):
        add(point)
    for point in range(0x30A1, 0x30F7):
        add(point)
    for ch in PUNCTUATION:
        add(ord(ch))
    for first, last in ((ord("Ａ"), ord("Ｚ")), (ord("ａ"), ord("ｚ")), (ord("０"), ord("９"))):
        for point in range(first, last + 1):
            add(point)
    for point in range(0xFF62, 0xFFA0):
        add(point)
    for point in FIXED:
        add(point)
    kanji = sorted((p for p in (ord(ch) for ch in counts) if 0x4E00 <= p <= 0x9FFF and keys.of(p)),
                   key=lambda p: (-counts[chr(p)], p))
    for point in kanji:
        if len(chosen) == TABLE_SIZE:
            break
        add(point)
    assert len(chosen) == TABLE_SIZE, len(chosen)
    return chosen


def fit_power_law(counts):
    """Least squares of log weight on log count over the fixed rows the
    corpus contains (the ideographic space is left out: it is pinned to the
    maximum whatever its count)."""
    pairs = [(math.log(counts[chr(p)]), math.log(w)) for p, w in FIXED.items()
             if p != 0x3000 and counts[chr(p)] > 0]
    n = len(pairs)
    mean_x = sum(x for x, _ in pairs) / n
    mean_y = sum(y for _, y in pairs) / n
    slope = sum((x - mean_x) * (y - mean_y) for x, y in pairs) / sum((x - mean_x) ** 2 for x, _ in pairs)
    return mean_y - slope * mean_x, slope


def weights(chosen, counts):
    intercept, slope = fit_power_law(counts)
    result = {}
    for point in chosen:
        if point in FIXED:
            result[point] = FIXED[point]
            continue
        count = counts[chr(point)]
        weight = math.exp(intercept + slope * math.log(count)) if count else MIN_WEIGHT
        result[point] = int(min(max(round(weight), MIN_WEIGHT), MAX_WEIGHT - 1))
    return result, intercept, slope


def emit_table(out, name, table):
    """Three levels by high byte, next three bits and low five bits; group 0
    and block 0 are empty so a lookup never branches."""
    level1 = [0] * 256
    level2 = [[0] * 8]
    level3 = [[0] * 32]
    for high in range(256):
        groups = []
        for mid in range(8):
            block = [table.get(high << 8 | mid << 5 | low, 0) for low in range(32)]
            if any(block):
                level3.append(block)
                groups.append(len(level3) - 1)
            else:
                groups.append(0)
        if any(groups):
            level2.append(groups)
            level1[high] = len(level2) - 1
    out.write("const uint16_t k%sLevel1[256] = {\n" % name)
    for i in range(0, 256, 16):
        out.write("    " + ", ".join(str(v) for v in level1[i:i + 16]) + ",\n")
    out.write("};\n")
    out.write("const uint16_t k%sLevel2[%d][8] = {\n" % (name, len(level2)))
    for group in level2:
        out.write("    {" + ", ".join(str(v) for v in group) + "},\n")
    out.write("};\n")
    out.write("const uint32_t k%sLevel3[%d][32] = {\n" % (name, len(level3)))
    for block in level3:
        out.write("    {" + ", ".join(str(v) for v in block) + "},\n")
    out.write("};\n\n")


def main():
    counts, pages = corpus_counts()
    keys = Keys()
    chosen = choose_characters(counts, keys)
    weight, intercept, slope = weights(chosen, counts)
    by_sjis, by_euc, by_unicode = {}, {}, {}
    for point in chosen:
        sjis, euc = keys.of(point)
        by_sjis[sjis] = by_euc[euc] = by_unicode[point] = weight[point]
    assert max(weight.values()) == MAX_WEIGHT and list(weight.values()).count(MAX_WEIGHT) == 1
    with open(OUTPUT, "w", encoding="utf-8") as out:
        out.write("// Generated by tools/gen/gen_frequency_table.py from the pages of manpages-ja; do not edit.\n")
        out.write("// %d characters; weight = exp(%.4f) * count^%.4f outside the fixed rows.\n"
                  % (TABLE_SIZE, intercept, slope))
        out.write('#include "fs/encoding_frequency.h"\n\nnamespace korvane {\n\n')
        out.write("// Keyed by Shift_JIS code (lead * 256 + trail, or the half-width byte).\n")
        emit_table(out, "Sjis", by_sjis)
        out.write("// Keyed by EUC-JP code (lead * 256 + trail; half-width as 0x8E * 256 + byte).\n")
        emit_table(out, "Euc", by_euc)
        out.write("// Keyed by Unicode code point.\n")
        emit_table(out, "Unicode", by_unicode)
        out.write("extern const CFrequencyTable kSjisFrequency = {kSjisLevel1, kSjisLevel2, kSjisLevel3};\n")
        out.write("extern const CFrequencyTable kEucFrequency = {kEucLevel1, kEucLevel2, kEucLevel3};\n")
        out.write("extern const CFrequencyTable kUnicodeFrequency = {kUnicodeLevel1, kUnicodeLevel2, kUnicodeLevel3};\n\n")
        out.write("}  // namespace korvane\n")
    print("counted %d pages, %d distinct characters; fit exp(%.3f) * count^%.3f; wrote %s"
          % (pages, len(counts), intercept, slope, OUTPUT))
    for point in list(FIXED)[:14]:
        print("  U+%04X %s count %d weight %d" % (point, chr(point), counts[chr(point)], weight[point]))


if __name__ == "__main__":
    main()
