// Tests of the save forms of CKorvaneVariables: the game-save object with its scopes and the prefixed maps.
#include "engine/expr/korvane_variables.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "save/serializer.h"

namespace korvane {
namespace {

using CTextMap = std::map<std::string, std::string>;

// Serializes a root object in the save-file layout and returns its bytes, failing the test if the
// writer reports an error.
std::vector<uint8_t> Write(const ISerializable& root) {
    CSerializer writer(ESerialLayout::SaveFile, 64);
    root.Serialize(writer);
    EXPECT_FALSE(writer.Failed()) << writer.Error();
    return writer.Finish();
}

// Reads the bytes into a root object and returns the reader's error text, empty on success.
std::string Read(const std::vector<uint8_t>& payload, ISerializable& root) {
    CSerializer reader(payload, ESerialLayout::SaveFile);
    root.Deserialize(reader);
    return reader.Error();
}

// Reads the fields of a saved store the way a reader that knows only the
// layout would.
struct SSavedStore : ISerializable {
    std::vector<uint8_t> quotes;
    CTextMap variables;
    std::vector<SSavedStore> scopes;
    void Serialize(CSerializer&) const override {}
    // Field 1 holds the quote characters, field 2 the variable texts and field 3 the scopes, each
    // scope a nested store of the same shape.
    void Deserialize(CSerializer& s) override {
        s.ReadField(1, quotes);
        s.ReadField(2, variables);
        s.ReadField(3, scopes);
    }
};

// Only names with the f. prefix or none are saved; g., s. and t. names stay out, and numbers are
// saved as text.
TEST(CKorvaneVariables, GameSaveFieldsHoldQuotesGameVariablesAndScopes) {
    CKorvaneVariables store;
    store.AddQuoteCharacter('\'');
    store.SetInt("f.count", 5);
    store.SetString("f.name", "Ann");
    store.SetString("plain", "p");
    for (const char* skipped : {"g.global", "s.system", "t.temporary"}) store.SetInt(skipped, 1);
    store.PushScope();
    store.TopScope()->SetString("arg", "outer");
    store.PushScope();
    store.TopScope()->SetInt("arg", 2);
    store.TopScope()->PushScope();  // a scope of a scope is saved too
    store.TopScope()->TopScope()->SetString("deep", "d");

    SSavedStore saved;
    // Scopes are saved in the order they were pushed, each nested scope inside its own parent.
    ASSERT_EQ(Read(Write(store), saved), "");
    EXPECT_EQ(saved.quotes, std::vector<uint8_t>{'\''});
    EXPECT_EQ(saved.variables, (CTextMap{{"f.count", "5"}, {"f.name", "Ann"}, {"plain", "p"}}));
    ASSERT_EQ(saved.scopes.size(), 2u);
    EXPECT_EQ(saved.scopes[0].variables, (CTextMap{{"arg", "outer"}}));
    EXPECT_EQ(saved.scopes[1].variables, (CTextMap{{"arg", "2"}}));
    ASSERT_EQ(saved.scopes[1].scopes.size(), 1u);
    EXPECT_EQ(saved.scopes[1].scopes[0].variables, (CTextMap{{"deep", "d"}}));
}

// Loading drops the f. and t. variables and the scopes already held, keeps g. and s. ones, and
// does not mark globals dirty.
TEST(CKorvaneVariables, LoadingReplacesGameVariablesAndScopesAsTexts) {
    CKorvaneVariables saved;
    saved.AddQuoteCharacter('\'');
    saved.SetInt("f.count", 5);
    saved.SetString("g.ignored", "not in a game save");
    saved.PushScope();
    saved.TopScope()->SetString("arg", "a");
    saved.PushScope();
    saved.TopScope()->SetString("arg", "b");
    std::vector<uint8_t> payload = Write(saved);

    CKorvaneVariables store;
    store.SetString("f.old", "dropped");
    store.SetString("t.old", "dropped");
    store.SetString("g.kept", "g");
    store.SetString("s.kept", "s");
    store.PushScope();
    store.TopScope()->SetString("stale", "x");
    store.ClearGlobalsDirty();

    ASSERT_EQ(Read(payload, store), "");
    EXPECT_EQ(store.Find("f.old"), nullptr);
    EXPECT_EQ(store.Find("t.old"), nullptr);
    EXPECT_EQ(store.GetString("g.kept"), "g");
    EXPECT_EQ(store.GetString("s.kept"), "s");
    EXPECT_EQ(store.Find("g.ignored"), nullptr);
    ASSERT_NE(store.Find("f.count"), nullptr);
    EXPECT_TRUE(store.Find("f.count")->IsString()) << "every game variable loads as text";
    EXPECT_EQ(store.GetString("f.count"), "5");
    EXPECT_TRUE(store.IsQuoteCharacter('\''));
    EXPECT_FALSE(store.IsGlobalsDirty());

    ASSERT_EQ(store.ScopeCount(), 2u);
    // The saved scopes come back in order, with the last pushed on top.
    EXPECT_EQ(store.GetString("arg"), "b");
    EXPECT_EQ(store.Find("stale"), nullptr);
    store.PopScope();
    EXPECT_EQ(store.GetString("arg"), "a");
}

// SerializePrefixed writes only names with the given prefix into the given field; f.game appears
// in neither map.
TEST(CKorvaneVariables, PrefixedMapsCarryOneNameSpace) {
    CKorvaneVariables store;
    store.SetInt("g.clear", 1);
    store.SetString("g.name", "x");
    store.SetInt("s.bgmvol", 1000);
    store.SetInt("f.game", 3);

    struct SFiles : ISerializable {
        const CKorvaneVariables* store = nullptr;
        CTextMap globals;
        CTextMap system;
        void Serialize(CSerializer& s) const override {
            store->SerializePrefixed(s, 2, kGlobalPrefix);
            store->SerializePrefixed(s, 1, kSystemPrefix);
        }
        void Deserialize(CSerializer& s) override {
            s.ReadField(2, globals);
            s.ReadField(1, system);
        }
    } files;
    files.store = &store;
    std::vector<uint8_t> payload = Write(files);
    ASSERT_EQ(Read(payload, files), "");
    EXPECT_EQ(files.globals, (CTextMap{{"g.clear", "1"}, {"g.name", "x"}}));
    EXPECT_EQ(files.system, (CTextMap{{"s.bgmvol", "1000"}}));

    // Reading stores the texts straight into the main map, marking nothing.
    struct SReader : ISerializable {
        CKorvaneVariables* store = nullptr;
        void Serialize(CSerializer&) const override {}
        void Deserialize(CSerializer& s) override { store->DeserializePrefixed(s, 2); }
    } reader;
    CKorvaneVariables loaded;
    loaded.SetInt("g.clear", 7);
    loaded.ClearGlobalsDirty();
    // A scope is open while reading; after it is popped the values are visible, so they went into
    // the main map rather than the top scope.
    loaded.PushScope();
    reader.store = &loaded;
    ASSERT_EQ(Read(payload, reader), "");
    EXPECT_FALSE(loaded.IsGlobalsDirty());
    loaded.PopScope();
    EXPECT_TRUE(loaded.Find("g.clear")->IsString());
    // The loaded text replaces the integer 7 and stays a string.
    EXPECT_EQ(loaded.GetString("g.clear"), "1");
    EXPECT_EQ(loaded.GetString("g.name"), "x");
}

}  // namespace
}  // namespace korvane
