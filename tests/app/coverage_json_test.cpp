// Tests of the route-coverage file: what is written reads back the same,
// and the reader refuses every broken or hostile file with a reason.
#include "app/coverage_json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fs/charset.h"

namespace korvane {
namespace {

// Builds coverage that reaches the edges: the largest accepted line number, a choice with no taken
// targets, one with two, a choice not offered, an empty label, and a file with nothing recorded.
SRunCoverage SampleCoverage() {
    SRunCoverage coverage;
    // coverage.files is keyed by script file name, and operator[] creates each entry on first use.
    SFileCoverage& main = coverage.files["main.iet"];
    main.labels = {"start", "route_a"};
    // 2147483647 is the top of the range the reader accepts for a line number, so it must survive
    // the round trip.
    main.lines = {1, 2, 40, 2147483647};
    main.choices[{5, "lyevent", "", "route_a"}] = {true, {{"main.iet", "route_a"}}};
    main.choices[{6, "lyevent", "", "route_b"}] = {true, {}};
    main.choices[{9, "setonpush", "sub\\b.iet", "$f.go"}] = {true, {{"sub\\b.iet", "one"}, {"sub\\b.iet", "two"}}};
    // Quotes, backslashes, a control character, Japanese, and bytes that
    // are not UTF-8 (a Shift_JIS name read under UTF-8).
    SFileCoverage& odd = coverage.files["sub\\\"odd\"\t\xE7\xAB\xA0.iet"];
    // An empty label is kept as its own entry in the set.
    odd.labels = {"\x83\x65\x83\x58\x83\x67", ""};
    odd.choices[{3, "link", "", "x"}] = {false, {}};
    // operator[] alone creates the entry, so this file is written with no labels, lines or
    // choices.
    coverage.files["empty.iet"];
    return coverage;
}

// Sizes are compared first, so an entry present only in b is caught; then each file's labels and
// lines are compared, along with each choice's offered flag and taken set.
bool SameCoverage(const SRunCoverage& a, const SRunCoverage& b) {
    if (a.files.size() != b.files.size()) return false;
    for (const auto& [name, file] : a.files) {
        auto other = b.files.find(name);
        if (other == b.files.end() || file.labels != other->second.labels || file.lines != other->second.lines) {
            return false;
        }
        if (file.choices.size() != other->second.choices.size()) return false;
        for (const auto& [key, choice] : file.choices) {
            auto found = other->second.choices.find(key);
            if (found == other->second.choices.end() || found->second.offered != choice.offered ||
                found->second.taken != choice.taken) {
                return false;
            }
        }
    }
    return true;
}

TEST(CoverageJson, WhatIsWrittenReadsBackTheSame) {
    const SRunCoverage written = SampleCoverage();
    const std::string json = CoverageToJson(written);
    SRunCoverage read;
    std::string error;
    // The JSON is streamed on failure, so the text that did not read back can be seen.
    ASSERT_TRUE(ReadCoverageJson(json, read, error)) << error << "\n" << json;
    EXPECT_TRUE(SameCoverage(written, read)) << json;
    // The bytes that are not UTF-8 travel as lone surrogates, so the file
    // itself is clean UTF-8.
    EXPECT_NE(json.find("\"\\udc83e\\udc83X\\udc83g\""), std::string::npos) << json;
    EXPECT_NE(json.find("\\\"odd\\\"\\u0009"), std::string::npos) << json;
    // Written again, byte for byte the same: sorted, nothing depends on order.
    EXPECT_EQ(CoverageToJson(read), json);
}

// read starts with a stale entry. A successful read of an empty run must leave no files, so the
// reader replaces what it is given rather than merging into it.
TEST(CoverageJson, AnEmptyRunIsAValidFile) {
    SRunCoverage read;
    read.files["stale.iet"];
    std::string error;
    ASSERT_TRUE(ReadCoverageJson(CoverageToJson(SRunCoverage{}), read, error)) << error;
    EXPECT_TRUE(read.files.empty());
}

TEST(CoverageJson, ReadsWhatOtherWritersMayWrite) {
    // Escapes of every kind, a byte-order mark, absent optional members,
    // members in another order, members the reader does not know.
    const std::string json =
        "\xEF\xBB\xBF { \"files\" : { \"a\\u002fb\\\\c.iet\" : { \"lines\" : [ 3 ] , \"future\" : {\"x\": [null]} ,"
        " \"choices\" : [ { \"tag\" : \"link\" , \"line\" : 7 , \"taken\" : [ { \"file\" : \"\\ud83d\\ude00.iet\" } ] } ] } } ,"
        " \"version\" : 1 , \"format\" : \"korvane-coverage\" , \"written-by\" : 1.5e3 }\r\n";
    SRunCoverage read;
    std::string error;
    ASSERT_TRUE(ReadCoverageJson(json, read, error)) << error;
    // The escaped slash and the doubled backslash decode to the single name a/b\c.iet.
    ASSERT_EQ(read.files.count("a/b\\c.iet"), 1u);
    const SFileCoverage& file = read.files.at("a/b\\c.iet");
    EXPECT_EQ(file.lines, (std::set<int32_t>{3}));
    // The choice gave only line and tag, so the other key fields are empty and offered is false.
    // The taken target without a label gets an empty one, and the escaped surrogate pair becomes
    // one four-byte UTF-8 character.
    const SChoiceKey key{7, "link", "", ""};
    ASSERT_EQ(file.choices.count(key), 1u);
    EXPECT_FALSE(file.choices.at(key).offered);
    EXPECT_EQ(file.choices.at(key).taken, (std::set<SChoiceTarget>{{"\xF0\x9F\x98\x80.iet", ""}}));
}

// Each broken file: the reader says where or which entry, and the
// coverage it was given is left as it was.
TEST(CoverageJson, RefusesBrokenFilesWithTheirCause) {
    // head is 54 characters and columns count from 1, so head + "{}" ends before column 57, and
    // the next two characters stand at columns 57 and 58.
    const std::string head = "{\"format\": \"korvane-coverage\", \"version\": 1, \"files\": ";
    // The syntax rules are strict JSON: no trailing commas, no leading zeros ([01] stops after the
    // 0), no single quotes, no unknown escapes and no repeated member names. A version written
    // with a fraction, or one too large, fails as not a whole number.
    const struct {
        std::string json;
        // The exact message: line and column for syntax errors, and a member path such as
        // files/m.iet/lines[1] for content errors.
        const char* error;
    } kCases[] = {
        {"", "line 1, column 1: the text ends where a value should be"},
        {"   \n  ", "line 2, column 3: the text ends where a value should be"},
        {head + "{}", "line 1, column 57: the text ends inside an object"},
        {head + "{}}}", "line 1, column 58: text after the end of the JSON value"},
        {head + "{},}", "line 1, column 58: expected a member name in double quotes"},
        {"{'format': 1}", "line 1, column 2: expected a member name in double quotes"},
        {"{\"a\" 1}", "line 1, column 6: expected ':' after a member name"},
        {"{\"a\": 1, \"a\": 2}", "line 1, column 10: the member \"a\" appears twice"},
        {"[1 2]", "line 1, column 4: expected ',' or ']' in an array"},
        {"[1,]", "line 1, column 4: unexpected character (expected a JSON value)"},
        {"[01]", "line 1, column 3: expected ',' or ']' in an array"},
        {"[1.]", "line 1, column 4: a number needs digits after '.'"},
        {"[1e+]", "line 1, column 5: a number needs digits in its exponent"},
        {"[-]", "line 1, column 3: unexpected character (expected a JSON value)"},
        {"[tru]", "line 1, column 2: unknown word (expected a JSON value)"},
        {"[\"a", "line 1, column 4: the text ends inside a string"},
        {"[\"a\nb\"]", "line 1, column 4: a control character inside a string (write it as an escape)"},
        {"[\"\\x\"]", "line 1, column 3: unknown escape in a string"},
        {"[\"\\u12G4\"]", "line 1, column 3: a \\u escape needs four hexadecimal digits"},
        {"[\"\\ud800x\"]", "line 1, column 3: a high surrogate without its low surrogate"},
        {"[\"\\udc00\"]", "line 1, column 3: a low surrogate without its high surrogate"},
        {"[\"\xC0\xAF\"]", "line 1, column 3: bytes that are not UTF-8 inside a string"},
        {"[\"\xE7\xAB\"]", "line 1, column 3: bytes that are not UTF-8 inside a string"},
        {std::string(40, '[') + std::string(40, ']'), "line 1, column 34: nested more than 32 levels deep"},
        {"[]", "the file is not a JSON object"},
        {"{}", "format: not a coverage file (\"format\" must be \"korvane-coverage\")"},
        {"{\"format\": \"korvane-coverage\", \"files\": {}}", "version: needs a positive whole number"},
        {"{\"format\": \"korvane-coverage\", \"version\": 1.0, \"files\": {}}", "version: needs a positive whole number"},
        {"{\"format\": \"korvane-coverage\", \"version\": 2, \"files\": {}}",
         "version: version 2 is newer than this program reads (1)"},
        {"{\"format\": \"korvane-coverage\", \"version\": 99999999999999999999, \"files\": {}}",
         "version: needs a positive whole number"},
        {"{\"format\": \"korvane-coverage\", \"version\": 1}", "files: needs an object of script files"},
        {head + "[]}", "files: needs an object of script files"},
        {head + "{\"\": {}}}", "files: a script file without a name"},
        {head + "{\"m.iet\": []}}", "files/m.iet: needs an object"},
        {head + "{\"m.iet\": {\"labels\": {}}}}", "files/m.iet/labels: needs an array"},
        {head + "{\"m.iet\": {\"labels\": [\"a\", 3]}}}", "files/m.iet/labels[1]: needs a string"},
        {head + "{\"m.iet\": {\"lines\": [1, 0]}}}", "files/m.iet/lines[1]: needs a line number from 1 to 2147483647"},
        {head + "{\"m.iet\": {\"lines\": [2147483648]}}}",
         "files/m.iet/lines[0]: needs a line number from 1 to 2147483647"},
        {head + "{\"m.iet\": {\"lines\": [-1]}}}", "files/m.iet/lines[0]: needs a line number from 1 to 2147483647"},
        {head + "{\"m.iet\": {\"lines\": [\"4\"]}}}", "files/m.iet/lines[0]: needs a line number from 1 to 2147483647"},
        {head + "{\"m.iet\": {\"choices\": [{\"tag\": \"link\"}]}}}",
         "files/m.iet/choices[0]/line: needs a line number from 1 to 2147483647"},
        {head + "{\"m.iet\": {\"choices\": [{\"line\": 1, \"tag\": \"\"}]}}}",
         "files/m.iet/choices[0]/tag: needs a tag name"},
        {head + "{\"m.iet\": {\"choices\": [{\"line\": 1, \"tag\": \"link\", \"label\": 5}]}}}",
         "files/m.iet/choices[0]/label: needs a string"},
        {head + "{\"m.iet\": {\"choices\": [{\"line\": 1, \"tag\": \"link\", \"offered\": 1}]}}}",
         "files/m.iet/choices[0]/offered: needs true or false"},
        {head + "{\"m.iet\": {\"choices\": [{\"line\": 1, \"tag\": \"link\", \"taken\": [\"m.iet\"]}]}}}",
         "files/m.iet/choices[0]/taken[0]: needs an object with \"file\" and \"label\""},
        {head + "{\"m.iet\": {\"choices\": [{\"line\": 1, \"tag\": \"link\", \"taken\": [{\"label\": \"a\"}]}]}}}",
         "files/m.iet/choices[0]/taken[0]/file: needs the name of a script file"},
    };
    // Fresh coverage for each case, so one case's partial read cannot carry into the next; the
    // reader may change nothing until the whole file has passed.
    for (const auto& c : kCases) {
        SRunCoverage coverage;
        coverage.files["kept.iet"].labels = {"kept"};
        std::string error;
        EXPECT_FALSE(ReadCoverageJson(c.json, coverage, error)) << c.json;
        // Messages compare as whole strings, so any change in wording or in the column arithmetic
        // shows here.
        EXPECT_EQ(error, c.error) << c.json;
        ASSERT_EQ(coverage.files.size(), 1u) << c.json;
        // The kept labels must also be unchanged, not only the file count.
        EXPECT_EQ(coverage.files.begin()->second.labels, (std::set<std::string>{"kept"})) << c.json;
    }
}

// Deep nesting past the limit is refused without recursing into it.
TEST(CoverageJson, HostileNestingIsRefusedQuickly) {
    // A million nested arrays: the depth limit must stop the parse at 32 levels, so the reader's
    // work does not grow with this nesting.
    const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
    SRunCoverage coverage;
    std::string error;
    EXPECT_FALSE(ReadCoverageJson(deep, coverage, error));
    EXPECT_NE(error.find("nested more than 32 levels deep"), std::string::npos) << error;
}

TEST(CoverageJson, WritesWholeFilesOnly) {
    // The process id keeps parallel test runs from sharing a folder.
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("korvane-coverage-" + std::to_string(::getpid()));
    // create_directories does nothing if the folder is already there.
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "run.json").string();
    // Old contents are written first; afterwards the file must hold only the new JSON.
    std::ofstream(path) << "old contents";
    CEngineCharsetScope charset(ECharset::Utf8);
    std::string error;
    ASSERT_TRUE(WriteCoverageFile(path, SampleCoverage(), error)) << error;
    std::ifstream in(path, std::ios::binary);
    // Read in binary, so the bytes compare without newline translation.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, CoverageToJson(SampleCoverage()));
    size_t entries = 0;
    // Only one regular file may remain, so any temporary file used for the write must be gone.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) entries += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
    // A folder that is not there: an error naming the reason, nothing written.
    const std::string missing = (folder / "no" / "run.json").string();
    // The reused error string must be filled by the failing call, and nothing may be created at
    // the missing path.
    EXPECT_FALSE(WriteCoverageFile(missing, SampleCoverage(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(missing));
    std::filesystem::remove_all(folder);
}

// Under Shift_JIS the engine's names turn into UTF-8 in the file.
TEST(CoverageJson, EngineTextBecomesUtf8) {
    CEngineCharsetScope charset(ECharset::ShiftJis);
    SRunCoverage engine;
    SFileCoverage& file = engine.files["\x8F\xCD.iet"];  // 章.iet
    file.labels = {"\x83\x65\x83\x58\x83\x67"};          // テスト
    file.choices[{2, "link", "", "\x83\x65"}] = {true, {{"\x8F\xCD.iet", "\x83\x65"}}};
    // CoverageInUtf8 converts the file names, labels, choice labels and taken targets from the
    // engine's Shift_JIS, and the empty key field stays empty.
    const SRunCoverage utf8 = CoverageInUtf8(engine);
    ASSERT_EQ(utf8.files.count("\xE7\xAB\xA0.iet"), 1u);
    const SFileCoverage& converted = utf8.files.at("\xE7\xAB\xA0.iet");
    EXPECT_EQ(converted.labels, (std::set<std::string>{"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"}));
    const SChoiceKey key{2, "link", "", "\xE3\x83\x86"};
    ASSERT_EQ(converted.choices.count(key), 1u);
    EXPECT_EQ(converted.choices.at(key).taken, (std::set<SChoiceTarget>{{"\xE7\xAB\xA0.iet", "\xE3\x83\x86"}}));
}

}  // namespace
}  // namespace korvane
