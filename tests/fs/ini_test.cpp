// Tests of the configuration-file reader.
#include "fs/ini.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Takes an explicit charset, so tests do not depend on the global engine charset.
CIni Parsed(std::string_view text, ECharset charset = ECharset::Utf8) {
    CIni ini(charset);
    ini.Parse(text);
    return ini;
}

TEST(CIni, ReadsSectionsKeysAndTrimmedValues) {
    // Space around keys and values is trimmed, including the \r of a CRLF line end. Only the first
    // '=' splits, so "a=b" is the value. Keys before any header go into section "".
    CIni ini = Parsed("top=1\n[WINDOWS]\n  WIDTH = 1024 \r\n\tHEIGHT=768\n[Other]\nkey=a=b\n");
    EXPECT_EQ(ini.GetString("", "top"), "1");
    EXPECT_EQ(ini.GetString("WINDOWS", "WIDTH"), "1024");
    EXPECT_EQ(ini.GetString("WINDOWS", "HEIGHT"), "768");
    EXPECT_EQ(ini.GetString("Other", "key"), "a=b");
    EXPECT_EQ(ini.GetString("windows", "WIDTH"), "");  // names are case-sensitive
}

TEST(CIni, CommentsRunToTheEndOfTheLineOnlyBetweenEntries) {
    // A ';' starts a comment only where a key would begin; inside a value it is kept. Section ""
    // exists even with no keys.
    CIni ini = Parsed("; a comment = not a key\n[S]\nkey=value ; kept\n;other=1\n");
    EXPECT_EQ(ini.GetString("S", "key"), "value ; kept");
    EXPECT_EQ(ini.GetString("S", "other", "absent"), "absent");
    EXPECT_EQ(ini.Sections().at("").size(), 0u);
}

TEST(CIni, ASectionGivenTwiceKeepsOnlyItsLastBlock) {
    // A repeated header replaces the earlier block rather than merging, so WIDTH and BOOT are
    // lost.
    CIni ini = Parsed("[WINDOWS]\nWIDTH=1024\nBOOT=a.iet\n[X]\nk=v\n[WINDOWS]\nHEIGHT=768\n");
    EXPECT_EQ(ini.GetString("WINDOWS", "WIDTH", "none"), "none");
    EXPECT_EQ(ini.GetString("WINDOWS", "BOOT", "none"), "none");
    EXPECT_EQ(ini.GetString("WINDOWS", "HEIGHT"), "768");
    EXPECT_EQ(ini.GetString("X", "k"), "v");
}

TEST(CIni, AKeyWithoutEqualsRunsAcrossLineEnds) {
    CIni ini = Parsed("[WINDOWS]\nWIDTH 1024\nHEIGHT=768\n");
    // Without '=', the key continues over the line end up to the next '=', so "HEIGHT" never
    // becomes a key of its own.
    EXPECT_EQ(ini.GetString("WINDOWS", "WIDTH 1024\nHEIGHT"), "768");
    EXPECT_EQ(ini.GetString("WINDOWS", "HEIGHT", "none"), "none");
    EXPECT_EQ(ini.GetString("WINDOWS", "WIDTH", "none"), "none");
}

TEST(CIni, EscapesInNamesButNotInValues) {
    // A backslash escapes ']' and '=' in names, while values keep backslashes as they are.
    CIni ini = Parsed("[a\\]b]\nk\\=ey=C:\\dir\\file\r\n\r\nlast=tail");
    EXPECT_EQ(ini.GetString("a]b", "k=ey"), "C:\\dir\\file");
    EXPECT_EQ(ini.GetString("a]b", "last"), "tail");  // stored without a final line end
}

TEST(CIni, LaterKeyWinsAndPendingKeyIsStored) {
    CIni ini = Parsed("[S]\nk=1\nk=2\ndangling");
    EXPECT_EQ(ini.GetString("S", "k"), "2");
    // A key with no '=' at the end of input is stored with an empty value, not dropped.
    EXPECT_EQ(ini.GetString("S", "dangling", "absent"), "");
}

TEST(CIni, ShiftJisTrailBytesAreNeverDelimiters) {
    // 0x95 0x5C is a kanji whose trail byte is '\'; 0x83 0x5D one whose trail
    // byte is ']'; 0x82 0x3D has the trail byte '='.
    std::string text = "[\x83\x5D]\nk\x95\x5C=v\x82\x3D\n";
    // Under ShiftJis each lead byte takes the next byte as its trail, so none of these trail bytes
    // acts as a delimiter.
    CIni sjis = Parsed(text, ECharset::ShiftJis);
    EXPECT_EQ(sjis.GetString("\x83\x5D", "k\x95\x5C"), "v\x82\x3D");
    // Read as UTF-8 the same bytes split differently: 0x83 stands alone.
    EXPECT_EQ(Parsed(text, ECharset::Utf8).Sections().count("\x83"), 1u);
    // A lead byte takes the ']' after it as its trail byte.
    CIni misread = Parsed("[\x83]x]\n", ECharset::ShiftJis);
    EXPECT_EQ(misread.Sections().count("\x83]x"), 1u);
}

TEST(CIni, TypedReadsKeepTheDefaultForEmptyValues) {
    CIni ini = Parsed("[W]\nempty=\nnum= 12px\nword=abc\ntwo=2\nzero=0\n");
    // GetInt keeps the default only for a missing or empty value: "12px" gives 12 and "abc" gives
    // 0. GetBool is true for a non-zero number, false for 0 or text, and keeps the default for an
    // empty value.
    EXPECT_EQ(ini.GetInt("W", "empty", 800), 800);
    EXPECT_EQ(ini.GetInt("W", "num", 1), 12);
    EXPECT_EQ(ini.GetInt("W", "word", 5), 0);
    EXPECT_EQ(ini.GetInt("W", "missing", 7), 7);
    EXPECT_TRUE(ini.GetBool("W", "two", false));
    EXPECT_FALSE(ini.GetBool("W", "word", true));
    EXPECT_FALSE(ini.GetBool("W", "zero", true));
    EXPECT_TRUE(ini.GetBool("W", "empty", true));
    EXPECT_EQ(ini.GetString("W", "empty", "default"), "");
}

TEST(CIni, ParseReplacesEarlierContent) {
    CIni ini(ECharset::Utf8);
    ini.Parse("[A]\nx=1\n");
    ini.Parse("[B]\ny=2\n");
    // Parse clears the earlier content before reading.
    EXPECT_EQ(ini.GetString("A", "x", "gone"), "gone");
    EXPECT_EQ(ini.GetString("B", "y"), "2");
}

TEST(CIni, CopiesTheEngineCharsetWhenCreated) {
    CEngineCharsetScope scope(ECharset::ShiftJis);
    CIni ini;
    SetEngineCharset(ECharset::Utf8);
    // The charset is fixed at construction.
    EXPECT_EQ(ini.Charset(), ECharset::ShiftJis);
}

}  // namespace
}  // namespace korvane
