// pluto: plain values to bytes and back, bytes written by hand, refusals.
#include <gtest/gtest.h>

#include <string>

#include "lua/pluto.h"

namespace korvane {
namespace {

// Each test gets a fresh state with the standard libraries loaded, and the destructor closes it.
class CPlutoTest : public testing::Test {
protected:
    CPlutoTest() : state(luaL_newstate()) { luaL_openlibs(state); }
    ~CPlutoTest() override { lua_close(state); }
    // Persists the value of the Lua expression.
    std::string Persist(const std::string& expression, std::string* error = nullptr) {
        EXPECT_EQ(luaL_dostring(state, ("value = " + expression).c_str()), 0);
        lua_getglobal(state, "value");
        std::string bytes, message;
        // A true result means failure. Index 0 is passed here because no permanents table is used,
        // and -1 points at the value.
        bool failed = PlutoPersist(state, 0, -1, bytes, message);
        lua_pop(state, 1);
        if (error) *error = failed ? message : std::string();
        EXPECT_EQ(lua_gettop(state), 0);
        return bytes;
    }
    lua_State* state;
};

TEST_F(CPlutoTest, ScalarsHaveTheirBytes) {
    // The expected bytes pin the encoding exactly, so any change to the format fails this test.
    EXPECT_EQ(Persist("nil"), std::string("\1\0", 2));
    EXPECT_EQ(Persist("false"), "\1\1");
    EXPECT_EQ(Persist("true"), "\1\2");
    EXPECT_EQ(Persist("1.5"), std::string("\1\3\0\0\0\0\0\0\xF8\x3F", 10));
    EXPECT_EQ(Persist("'ab'"), std::string("\1\4\2\0\0\0ab", 8));
    EXPECT_EQ(Persist("{}"), std::string("\1\5\0", 3));
}

TEST_F(CPlutoTest, CyclesAndSharedTablesComeBackAsOneTable) {
    // The table refers to itself through t.me and holds one subtable under two keys. Unpersisting
    // must restore both identities rather than produce copies.
    std::string bytes = Persist("(function() local t = {n = 1, s = 'x'} t.me = t t.pair = {{}, 0} "
                                "t.pair[2] = t.pair[1] return t end)()");
    std::string error;
    // On success the result is left on the stack, and lua_setglobal pops it into "copy".
    ASSERT_FALSE(PlutoUnpersist(state, 0, bytes, error)) << error;
    lua_setglobal(state, "copy");
    EXPECT_EQ(luaL_dostring(state, "assert(copy.me == copy and copy.n == 1 and copy.s == 'x' "
                                   "and copy.pair[1] == copy.pair[2] and copy.pair[1] ~= nil)"),
              0)
        << lua_tostring(state, -1);
}

TEST_F(CPlutoTest, FunctionsUserdataAndThreadsAreRefused) {
    // The refused values are a function, a function nested inside a table (so the check goes into
    // tables), a userdata and a thread.
    for (const char* expression : {"print", "{f = print}", "io.stdout", "coroutine.create(function() end)"}) {
        std::string error;
        Persist(expression, &error);
        EXPECT_NE(error.find("cannot be persisted"), std::string::npos) << expression << ": " << error;
    }
}

TEST_F(CPlutoTest, PermanentsStandForObjects) {
    // perms maps each object to a name when persisting, and back maps the name to the object when
    // unpersisting, so print is written as a name instead of a refused function.
    ASSERT_EQ(luaL_dostring(state, "perms = {[print] = 'print'} back = {print = print} value = {p = print}"), 0);
    lua_getglobal(state, "perms");
    lua_getglobal(state, "value");
    std::string bytes, error;
    // The permanents table is at index 1 and the value at index 2.
    ASSERT_FALSE(PlutoPersist(state, 1, 2, bytes, error)) << error;
    lua_settop(state, 0);
    lua_getglobal(state, "back");
    ASSERT_FALSE(PlutoUnpersist(state, 1, bytes, error)) << error;
    lua_getfield(state, -1, "p");
    lua_getglobal(state, "print");
    // The unpersisted p must be the very same print function, compared by raw identity.
    EXPECT_TRUE(lua_rawequal(state, -1, -2));
}

TEST_F(CPlutoTest, HostileBytesFailCleanly) {
    const std::string cases[] = {
        std::string(),                                 // empty
        std::string("\2\0", 2),                        // unknown version
        std::string("\1", 1),                          // no value
        std::string("\1\3\0\0", 4),                    // number cut short
        std::string("\1\4\xFF\xFF\xFF\xFF", 6),        // string longer than the data
        std::string("\1\5\2", 3),                      // table not ended
        std::string("\1\6\0\0\0\0", 6),                // reference before any table
        std::string("\1\5\6\1\0\0\0\0\0", 9),          // reference past the tables
        std::string("\1\5\3\0\0\0\0\0\0\xF8\x7F\2\0", 13),  // NaN key
        std::string("\1\7\4\1\0\0\0x", 8),             // permanent without a table
        std::string("\1\2\2", 3),                      // bytes after the value
        std::string("\1\x09", 2),                      // unknown tag
        std::string(1, '\1') + std::string(300, '\5'),  // nested too deeply
    };
    // Every malformed input must fail with a message and leave the stack empty, so nothing partly
    // built is left behind.
    for (const std::string& bytes : cases) {
        std::string error;
        EXPECT_TRUE(PlutoUnpersist(state, 0, bytes, error)) << testing::PrintToString(bytes);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(lua_gettop(state), 0);
    }
}

}  // namespace
}  // namespace korvane
