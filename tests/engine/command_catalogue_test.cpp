// The whole vocabulary: the 147 tag names scripts can write and the
// parser's internal jump, each registered once, and the tools' catalogue
// naming exactly the same set.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/korvane.h"
#include "engine/tags/tag_catalogue.h"

namespace korvane {

namespace {

// The language's tag names, written out here rather than read from the
// engine, so that a name dropped from both the table and the catalogue
// still fails.
const std::vector<std::string> kLanguageTags = {
    "\vgoto",
    // Interpreter and control flow.
    "jump", "call", "return", "exit", "stop", "if", "elseif", "loop", "tag", "macroadd", "macrodel", "reset",
    "debug", "debugprint", "debugreload", "lua", "var",
    // Reading state, waits and event handlers.
    "@", "wait", "automode", "skip", "alreadyread", "hide", "rclick", "avoid", "exec",
    "setonclick", "setonrollover", "setonrollout", "setondragin", "setondrag", "setondragout", "setonpush",
    "setonsoundfinish", "setonautomodein", "setonautomodeout", "setoncommandskipin", "setoncommandskipout",
    "setoncontrolskipin", "setoncontrolskipout", "setonhidein", "setonhideout", "setonbacklogin",
    "setonbacklogout", "setonwindowbutton", "setondirchg",
    "delonclick", "delonrollover", "delonrollout", "delondragin", "delondrag", "delondragout", "delonpush",
    "delonsoundfinish", "delonautomodein", "delonautomodeout", "deloncommandskipin", "deloncommandskipout",
    "deloncontrolskipin", "deloncontrolskipout", "delonhidein", "delonhideout", "delonbacklogin",
    "delonbacklogout", "delonwindowbutton", "delondirchg",
    // Message text and fonts.
    "print", "rt", "rp", "ruby", "/ruby", "prohibit", "indent", "wordparts", "chgmsg", "/chgmsg", "glyph",
    "scetween", "scein", "sceout", "fontdefault", "fontinit", "font", "/font",
    // Backlog and links.
    "backloglayer", "writebacklog", "backlog", "link", "/link", "linkreset", "linkenable", "linkdisable",
    // Layers, tweens, transitions, animation and sliders.
    "lyc", "lydel", "lyrename", "lyprop", "lyevent", "lydrag", "lysave", "lyedit", "lytween", "lytweendel",
    "tweenset", "/tweenset", "flip", "trans", "anime", "animedel", "slider", "uidel",
    // Sound and video.
    "splay", "sfadein", "sfadeout", "sstop", "sxfade", "sfade", "span", "seplay", "sefadein", "sefadeout",
    "sestop", "sefade", "sepan", "voice", "/voice", "video",
    // Save data, Lua, input, network.
    "save", "load", "autosave", "takess", "savess", "calllua", "callnative", "keyconfig", "mouse", "ime",
    "httpget", "httppost", "unison",
    // Window and system.
    "caption", "dialog", "openbrowser", "file", "statusbar", "vibrate", "purchase", "trophy",
};

std::set<std::string> RegisteredNames() {
    CKorvane engine{SEngineConfig{}};
    std::vector<std::string> names = engine.CommandNames();
    return {names.begin(), names.end()};
}

}  // namespace

TEST(CCommandCatalogue, TheLanguageHas147WritableTagsAndTheInternalJump) {
    const std::set<std::string> unique(kLanguageTags.begin(), kLanguageTags.end());
    EXPECT_EQ(unique.size(), kLanguageTags.size()) << "a name is listed twice";
    EXPECT_EQ(kLanguageTags.size(), 148u);
    const auto internal = std::count_if(kLanguageTags.begin(), kLanguageTags.end(),
                                        [](const std::string& name) { return name[0] == '\v'; });
    EXPECT_EQ(internal, 1);
}

TEST(CCommandCatalogue, EveryTagOfTheLanguageIsRegistered) {
    const std::set<std::string> registered = RegisteredNames();
    for (const std::string& name : kLanguageTags) {
        EXPECT_TRUE(registered.contains(name)) << "not registered: " << name;
    }
}

TEST(CCommandCatalogue, NothingIsRegisteredOutsideTheLanguage) {
    const std::set<std::string> language(kLanguageTags.begin(), kLanguageTags.end());
    const std::set<std::string> registered = RegisteredNames();
    for (const std::string& name : registered) EXPECT_TRUE(language.contains(name)) << "unknown name: " << name;
    EXPECT_EQ(registered.size(), 148u);
}

TEST(CCommandCatalogue, ToolsCatalogueNamesExactlyTheLanguage) {
    std::set<std::string> catalogue;
    for (const STagInfo& info : TagCatalogue()) {
        EXPECT_TRUE(catalogue.insert(info.name).second) << "listed twice: " << info.name;
    }
    EXPECT_EQ(catalogue, std::set<std::string>(kLanguageTags.begin(), kLanguageTags.end()));
}

TEST(CCommandCatalogue, EveryRegisteredNameIsInTheToolsCatalogue) {
    for (const std::string& name : RegisteredNames()) EXPECT_NE(FindTagInfo(name), nullptr) << name;
}

}  // namespace korvane
