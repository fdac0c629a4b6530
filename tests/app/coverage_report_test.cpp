// Tests of route-coverage reports: merging runs, outlines of parsed
// scripts, and what is listed as never reached.
#include "app/coverage_report.h"

#include <gtest/gtest.h>

#include "fs/charset.h"
#include "script/korvane_parser.h"

namespace korvane {
namespace {

// Merging takes the union of every set and keys choices by line, tag, file and label, so three
// runs give labels {start, a} ∪ {start, b}, lines {1, 2} ∪ {1, 3} and three distinct choice keys;
// merging run a a second time finds each entry already present and adds nothing.
TEST(MergeCoverage, AnythingReachedInAnyRunCounts) {
    SRunCoverage a;
    a.files["main.iet"].labels = {"start", "a"};
    a.files["main.iet"].lines = {1, 2};
    // The key is {line, tag, file, label} and the value is {offered, taken targets}, each target
    // being a file and label pair.
    a.files["main.iet"].choices[{4, "link", "", "a"}] = {true, {{"main.iet", "a"}}};
    // Offered but taken nowhere in run a; run b later supplies the target, and the merged targets
    // are the union of both runs.
    a.files["main.iet"].choices[{5, "link", "", "b"}] = {true, {}};
    SRunCoverage b;
    b.files["main.iet"].labels = {"start", "b"};
    b.files["main.iet"].lines = {1, 3};
    b.files["main.iet"].choices[{5, "link", "", "b"}] = {true, {{"main.iet", "b"}}};
    // A choice recorded as taken but not offered, which the merge must not turn into offered.
    b.files["main.iet"].choices[{9, "setonpush", "", "$f.k"}] = {false, {{"x.iet", "k1"}}};
    b.files["sub.iet"].labels = {"s"};

    SRunCoverage merged;
    MergeCoverage(merged, a);
    MergeCoverage(merged, b);
    MergeCoverage(merged, a);  // again: nothing doubles
    const SFileCoverage& main = merged.files.at("main.iet");
    EXPECT_EQ(main.labels, (std::set<std::string>{"a", "b", "start"}));
    EXPECT_EQ(main.lines, (std::set<int32_t>{1, 2, 3}));
    // ASSERT rather than EXPECT, so the at() lookups below never run against a missing key and
    // throw.
    ASSERT_EQ(main.choices.size(), 3u);
    EXPECT_EQ(main.choices.at({4, "link", "", "a"}).taken, (std::set<SChoiceTarget>{{"main.iet", "a"}}));
    EXPECT_EQ(main.choices.at({5, "link", "", "b"}).taken, (std::set<SChoiceTarget>{{"main.iet", "b"}}));
    EXPECT_TRUE(main.choices.at({5, "link", "", "b"}).offered);
    // Offered in no run stays not offered, though taken (a restored page).
    EXPECT_FALSE(main.choices.at({9, "setonpush", "", "$f.k"}).offered);
    // sub.iet exists only in run b, so merging also adds whole files the target has not seen.
    EXPECT_EQ(merged.files.at("sub.iet").labels, (std::set<std::string>{"s"}));
}

// Parses the text with the engine charset set to UTF-8 while the scope object lives, then reduces
// the parsed script to its outline.
SScriptOutline Outline(const std::string& text) {
    CEngineCharsetScope charset(ECharset::Utf8);
    return OutlineOf(CKorvaneParser().Parse(text));
}

TEST(OutlineOf, LabelsLinesAndChoicesAsWritten) {
    const SScriptOutline outline = Outline(
        "; a comment\n"
        "*start\n"
        "[lyevent id=a type=click mode=init label=go]\n"
        "[link file=other.iet label=$f.where]Go[/link][link]plain[/link]@\n"
        "[lytween id=a param=alpha from=0 to=255 time=10 label=go]\n"
        "\n"
        "*go\n"
        "[setonpush key=13 call=1 file=x.iet]\n");
    EXPECT_EQ(outline.labels, (std::set<std::string>{"go", "start"}));
    EXPECT_EQ(outline.lines, (std::set<int32_t>{3, 4, 5, 8}));
    EXPECT_EQ(outline.choices, (std::set<SChoiceKey>{{3, "lyevent", "", "go"},
                                                     {4, "link", "other.iet", "$f.where"},
                                                     {8, "setonpush", "x.iet", ""}}));
}

TEST(CompareCoverage, ListsWhatNoRunReached) {
    CGameOutline game;
    // Each outline entry is {labels, lines, choices}.
    game["main.iet"] = {{"start", "a", "b"}, {1, 2, 3, 4}, {{2, "link", "", "a"}, {3, "link", "", "b"}}};
    game["Scene\\Park.iet"] = {{"walk"}, {1, 2}, {{1, "setonpush", "", "walk"}}};
    game["unvisited.iet"] = {{"u"}, {1}, {}};

    SRunCoverage run;
    SFileCoverage& main = run.files["main.iet"];
    main.labels = {"start", "a"};
    main.lines = {1, 2, 4, 99};  // 99: a line the script no longer has
    main.choices[{2, "link", "", "a"}] = {true, {{"main.iet", "a"}}};
    main.choices[{3, "link", "", "b"}] = {true, {}};
    main.choices[{7, "link", "", "gone"}] = {true, {{"main.iet", "gone"}}};  // edited away since
    // Named as a script wrote it: another case, `/` for `\`.
    run.files["scene/park.IET"].labels = {"walk"};
    run.files["scene/park.IET"].lines = {2};
    run.files["removed.iet"].labels = {"r"};

    const SCoverageReport report = CompareCoverage(game, run);
    // Counts the outline's files, including unvisited.iet, which the run never touched.
    EXPECT_EQ(report.files, 3u);
    ASSERT_EQ(report.unreachedLabels.size(), 2u);
    EXPECT_EQ(report.unreachedLabels[0].file, "main.iet");
    EXPECT_EQ(report.unreachedLabels[0].label, "b");
    EXPECT_EQ(report.unreachedLabels[1].file, "unvisited.iet");
    EXPECT_EQ(report.unreachedLabels[1].label, "u");
    ASSERT_EQ(report.untakenChoices.size(), 2u);
    // Both lists come out in byte order of file name, which puts Scene\\Park.iet before main.iet.
    EXPECT_EQ(report.untakenChoices[0].file, "Scene\\Park.iet");
    EXPECT_EQ(report.untakenChoices[0].choice, (SChoiceKey{1, "setonpush", "", "walk"}));
    // Not offered because the run holds no record of this choice at all.
    EXPECT_FALSE(report.untakenChoices[0].offered);
    EXPECT_EQ(report.untakenChoices[1].file, "main.iet");
    EXPECT_EQ(report.untakenChoices[1].choice, (SChoiceKey{3, "link", "", "b"}));
    EXPECT_TRUE(report.untakenChoices[1].offered);
    EXPECT_EQ(report.labels.reached, 3);
    EXPECT_EQ(report.labels.total, 5);
    EXPECT_EQ(report.choices.reached, 1);
    EXPECT_EQ(report.choices.total, 3);
    EXPECT_EQ(report.lines.reached, 4);  // 1, 2, 4 of main.iet and 2 of the park
    EXPECT_EQ(report.lines.total, 7);
    // The park file matches despite its spelling, so only the file no outline has is reported.
    EXPECT_EQ(report.unknownFiles, (std::vector<std::string>{"removed.iet"}));
}

// A run's file under two spellings counts once, merged.
TEST(CompareCoverage, SpellingsOfOneFileAddUp) {
    // Both spellings fold onto main.iet, and their label sets are joined before comparing, so a
    // and b both count as reached.
    CGameOutline game;
    game["main.iet"] = {{"a", "b"}, {}, {}};
    SRunCoverage run;
    run.files["MAIN.iet"].labels = {"a"};
    run.files["main.IET"].labels = {"b"};
    const SCoverageReport report = CompareCoverage(game, run);
    EXPECT_TRUE(report.unreachedLabels.empty());
    EXPECT_EQ(report.labels.reached, 2);
}

TEST(DescribeChoice, AsTheAuthorWroteIt) {
    // The tag comes first, then file= and label= only when non-empty; the line number never
    // appears.
    EXPECT_EQ(DescribeChoice({3, "link", "", "a"}), "[link label=a]");
    EXPECT_EQ(DescribeChoice({3, "lyevent", "b.iet", "$f.x"}), "[lyevent file=b.iet label=$f.x]");
    EXPECT_EQ(DescribeChoice({3, "setonpush", "c.iet", ""}), "[setonpush file=c.iet]");
}

}  // namespace
}  // namespace korvane
