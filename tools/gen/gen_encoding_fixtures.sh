#!/bin/sh
# Regenerates the encoding test fixtures from prose.utf8.txt with glibc's
# iconv, so the tests compare our converters with an independent one.
set -eu
dir="$(dirname "$0")/../../tests/fs/data/encoding"
cd "$dir"
iconv -f UTF-8 -t CP932 prose.utf8.txt > prose.sjis.txt
iconv -f UTF-8 -t EUC-JP prose.utf8.txt > prose.euc.txt
iconv -f UTF-8 -t ISO-2022-JP prose.utf8.txt > prose.jis.txt
# UTF-16 with a byte-order mark in each byte order.
{ printf '\376\377'; iconv -f UTF-8 -t UTF-16BE prose.utf8.txt; } > prose.utf16be.txt
{ printf '\377\376'; iconv -f UTF-8 -t UTF-16LE prose.utf8.txt; } > prose.utf16le.txt
