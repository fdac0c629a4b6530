// The tag reference stays complete and true: every tag the engine
// registers, every var function and every system.ini key has a "### name"
// entry in docs/reference/, and every entry names something that exists.
// The names come from the engine's own tables, never from its sources.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/startup_config.h"
#include "engine/korvane.h"
#include "engine/vars/var_call.h"
#include "markdown_doc.h"

namespace korvane {

namespace {

// Tags a script can write: the compiled jump (first byte 0x0B) is the
// parser's own and has no entry.
std::set<std::string> RegisteredTags() {
    CKorvane engine{SEngineConfig{}};
    std::set<std::string> names;
    for (const std::string& name : engine.CommandNames()) {
        if (!name.empty() && name[0] != '\v') names.insert(name);
    }
    return names;
}

std::set<std::string> RegisteredVarFunctions() {
    std::set<std::string> names;
    for (auto group : {VarTextFunctions(), VarEncodingFunctions(), VarSystemFunctions(), VarDisplayFunctions(),
                       VarFileFunctions()}) {
        for (const SVarFunction& function : group) names.insert(std::string(function.name));
    }
    return names;
}

std::set<std::string> SystemIniKeys() {
    std::set<std::string> names;
    for (const SConfigKey& key : StartupConfigKeys()) names.insert(key.iniKey);
    return names;
}

std::set<std::string> EntryNames(const std::string& page) {
    std::set<std::string> names;
    for (const SDocEntry& entry : ReadMarkdownFile(DocsFolder() + "/reference/" + page).entries) {
        names.insert(entry.name);
    }
    return names;
}

std::string Missing(const std::set<std::string>& wanted, const std::set<std::string>& present) {
    std::string missing;
    for (const std::string& name : wanted) {
        if (!present.contains(name)) missing += " " + name;
    }
    return missing;
}

struct SReferencePage {
    const char* page;
    std::set<std::string> (*registered)();
};

void PrintTo(const SReferencePage& page, std::ostream* out) { *out << page.page; }

class CReferencePage : public testing::TestWithParam<SReferencePage> {};

TEST_P(CReferencePage, EveryRegisteredNameHasAnEntry) {
    const std::set<std::string> registered = GetParam().registered();
    ASSERT_FALSE(registered.empty());
    EXPECT_EQ(Missing(registered, EntryNames(GetParam().page)), "")
        << "registered but not documented in docs/reference/" << GetParam().page;
}

TEST_P(CReferencePage, EveryEntryNamesSomethingRegistered) {
    const std::set<std::string> entries = EntryNames(GetParam().page);
    ASSERT_FALSE(entries.empty()) << "docs/reference/" << GetParam().page << " has no entries";
    EXPECT_EQ(Missing(entries, GetParam().registered()), "")
        << "documented in docs/reference/" << GetParam().page << " but not registered";
}

// "var-functions.md" → "varfunctions".
std::string PageTestName(const testing::TestParamInfo<SReferencePage>& page) {
    std::string name;
    for (const char* c = page.param.page; *c && *c != '.'; ++c) {
        if (*c != '-') name += *c;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Reference, CReferencePage,
                         testing::Values(SReferencePage{"tags.md", RegisteredTags},
                                         SReferencePage{"var-functions.md", RegisteredVarFunctions},
                                         SReferencePage{"system-ini.md", SystemIniKeys}),
                         PageTestName);

// A tag entry says what the tag does and shows it: a runnable example.
TEST(TagReference, EveryTagEntryHasAnExample) {
    std::string without;
    for (const SDocEntry& entry : ReadMarkdownFile(DocsFolder() + "/reference/tags.md").entries) {
        bool example = false;
        for (const SCodeBlock& block : entry.blocks) example = example || InfoLanguage(block.info) == "iet";
        if (!example) without += " " + entry.name;
    }
    EXPECT_EQ(without, "");
}

}  // namespace
}  // namespace korvane
