// Tests of CVariables and CKorvaneVariables: lookups, erase rules, name spaces, globals-dirty and scopes.
#include "engine/expr/variables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/expr/korvane_variables.h"
#include "engine/script_limits.h"

namespace korvane {
namespace {

// Sorted because the map's iteration order is not fixed, while the expected lists are.
std::vector<std::string> Names(const CVariables& store) {
    std::vector<std::string> names;
    for (const auto& entry : store.Map()) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
}

// Reads of a missing name give 0 or "" without inserting it, so the map stays empty.
TEST(CVariables, MissingVariablesReadAsZeroAndEmptyWithoutBeingCreated) {
    CVariables store;
    EXPECT_EQ(store.Find("f.x"), nullptr);
    EXPECT_EQ(store.GetInt("f.x"), 0);
    EXPECT_EQ(store.GetString("f.x"), "");
    EXPECT_TRUE(store.Map().empty());
}

// Names compare byte for byte: case matters and a trailing space makes a different name.
TEST(CVariables, NamesAreExactBytes) {
    CVariables store;
    store.SetInt("f.A", 1);
    store.SetString("f.a", "two");
    EXPECT_EQ(store.GetInt("f.A"), 1);
    EXPECT_EQ(store.GetString("f.a"), "two");
    EXPECT_EQ(store.Find("f.a "), nullptr);
}

// On a plain CVariables an empty name erases everything, s. variables included.
TEST(CVariables, EraseRules) {
    const struct {
        const char* erased;
        std::vector<std::string> left;
    } cases[] = {
        // An existing name goes alone, its dotted children stay.
        {"f.arr", {"f.arr.0", "f.arr.size", "f.arr.x.y", "f.arrow", "s.k"}},
        {"f.arr.0", {"f.arr", "f.arr.size", "f.arr.x.y", "f.arrow", "s.k"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        CVariables store;
        for (const char* name : {"f.arr", "f.arr.0", "f.arr.size", "f.arr.x.y", "f.arrow", "s.k"}) store.SetInt(name, 1);
        store.Erase(c.erased);
        EXPECT_EQ(Names(store), c.left) << c.erased;
    }
    CVariables store;
    for (const char* name : {"f.arr.0", "f.arr.size", "f.arr.x.y", "f.arrow", "f.arr"}) store.SetInt(name, 1);
    store.Erase("f.arr");
    // The first call removes f.arr alone. The second finds it missing and removes every name that
    // begins with "f.arr.", so f.arrow, which lacks the dot, remains.
    store.Erase("f.arr");  // now missing: its dotted children go, f.arrow stays
    EXPECT_EQ(Names(store), (std::vector<std::string>{"f.arrow"}));
}

// A pointer returned by Find must stay valid while thousands of other names are inserted.
TEST(CVariables, FoundVariablesStayPutWhileOthersAreCreated) {
    CVariables store;
    store.SetString("f.kept", "value");
    CVariant* kept = store.Find("f.kept");
    for (int i = 0; i < 5000; ++i) store.SetInt("f.n" + std::to_string(i), i);  // forces rehashing
    EXPECT_EQ(store.Find("f.kept"), kept);
    EXPECT_EQ(kept->GetString(), "value");
}

// SetInt(5) on "05" counts as equal, because "05" is numeric with value 5, so the text and the
// flag are untouched. Writing the same text is also no change, but "5" differs from "05" as text
// and marks the globals dirty.
TEST(CKorvaneVariables, EqualWritesChangeNothingAndMarkNothingDirty) {
    CKorvaneVariables store;
    store.SetString("g.x", "05");
    EXPECT_TRUE(store.IsGlobalsDirty());
    store.ClearGlobalsDirty();
    store.SetInt("g.x", 5);
    EXPECT_TRUE(store.Find("g.x")->IsString());
    EXPECT_EQ(store.GetString("g.x"), "05");
    EXPECT_FALSE(store.IsGlobalsDirty());
    store.SetString("g.x", "05");
    EXPECT_FALSE(store.IsGlobalsDirty());
    store.SetString("g.x", "5");
    EXPECT_TRUE(store.IsGlobalsDirty());
}

// Only names with the exact prefix "g." mark dirty: "xg.a" and a bare "g" do not.
TEST(CKorvaneVariables, OnlyGlobalWritesMarkDirty) {
    const struct {
        const char* name;
        bool dirty;
    } cases[] = {{"g.a", true}, {"s.a", false}, {"t.a", false}, {"f.a", false}, {"xg.a", false}, {"g", false}};
    for (const auto& c : cases) {
        CKorvaneVariables store;
        store.SetInt(c.name, 3);
        EXPECT_EQ(store.IsGlobalsDirty(), c.dirty) << c.name;
    }
}

// Erase("") keeps only names that begin with "s.", so "xs.a" goes, and pushed scopes are left
// alone. ClearForLoad additionally keeps "g." names.
TEST(CKorvaneVariables, EraseAllKeepsSystemVariablesAndClearForLoadKeepsGlobalsToo) {
    CKorvaneVariables store;
    for (const char* name : {"s.a", "g.a", "t.a", "f.a", "other", "xs.a"}) store.SetInt(name, 1);
    store.PushScope();
    store.TopScope()->SetInt("local", 1);

    CKorvaneVariables* scope = store.TopScope();
    store.Erase("");
    EXPECT_EQ(Names(store), (std::vector<std::string>{"s.a"}));
    EXPECT_EQ(scope->GetInt("local"), 1) << "scopes are never touched";

    for (const char* name : {"g.a", "t.a", "f.a", "other", "xs.a"}) store.SetInt(name, 1);
    store.ClearForLoad();
    EXPECT_EQ(Names(store), (std::vector<std::string>{"g.a", "s.a"}));
}

// Reads consult the top scope first and fall back to the main map. SetString and Erase always act
// on the main map, so their effect shows only after PopScope.
TEST(CKorvaneVariables, ReadsAskTheTopScopeWritesGoToTheMainMap) {
    CKorvaneVariables store;
    store.SetInt("x", 2);
    store.PushScope();
    store.TopScope()->SetString("x", "1");

    EXPECT_EQ(store.GetString("x"), "1");
    EXPECT_EQ(store.GetInt("x"), 1);
    store.SetString("x", "3");
    EXPECT_EQ(store.GetString("x"), "1") << "the write stays hidden behind the scope";
    store.Erase("x");
    EXPECT_EQ(store.GetString("x"), "1");
    store.SetString("x", "4");
    store.PopScope();
    EXPECT_EQ(store.GetString("x"), "4");
}

// Lower scopes are never searched. Popping an empty stack does nothing, and then TopScope is
// nullptr.
TEST(CKorvaneVariables, OnlyTheTopScopeIsConsulted) {
    CKorvaneVariables store;
    store.PushScope();
    store.TopScope()->SetInt("lower", 1);
    store.PushScope();
    EXPECT_EQ(store.ScopeCount(), 2u);
    EXPECT_EQ(store.Find("lower"), nullptr);
    store.PopScope();
    EXPECT_EQ(store.GetInt("lower"), 1);
    store.PopScope();
    store.PopScope();  // an empty stack stays empty
    EXPECT_EQ(store.TopScope(), nullptr);
    EXPECT_EQ(store.Find("lower"), nullptr);
}

// A text of exactly kMaxTextBytes is stored, one byte more throws CScriptLimitError. A refused
// write keeps the old value, creates no new name and does not mark globals dirty.
TEST(CKorvaneVariables, TextsPastTheLimitAreRefusedAndLeaveTheVariable) {
    const struct {
        size_t bytes;
        bool stored;
    } cases[] = {{kMaxTextBytes, true}, {kMaxTextBytes + 1, false}};
    for (const auto& c : cases) {
        CKorvaneVariables store;
        store.SetString("g.x", "old");
        store.ClearGlobalsDirty();
        std::string text(c.bytes, 'x');
        if (c.stored) {
            store.SetString("g.x", text);
            EXPECT_EQ(store.GetString("g.x").size(), c.bytes);
        } else {
            EXPECT_THROW(store.SetString("g.x", text), CScriptLimitError);
            EXPECT_THROW(store.SetString("g.new", text), CScriptLimitError);
            EXPECT_EQ(store.GetString("g.x"), "old");
            EXPECT_EQ(store.Find("g.new"), nullptr);
        }
        EXPECT_EQ(store.IsGlobalsDirty(), c.stored) << c.bytes;
    }
}

}  // namespace
}  // namespace korvane
