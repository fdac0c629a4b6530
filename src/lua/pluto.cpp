// "pluto": persistence of plain Lua values (format in pluto.h).
#include "lua/pluto.h"

#include <cmath>
#include <cstring>

namespace korvane {

namespace {

// Written as the first byte of every result; Version() rejects any other first byte.
constexpr uint8_t kVersion = 1;
// The enumerator values are the tag bytes in the format, 0 through 7. Reordering them would
// misread data written before.
enum ETag : uint8_t { kNil, kFalse, kTrue, kNumber, kString, kTable, kTableRef, kPermanent };
// Reserved with lua_checkstack at every table nesting level before anything is pushed.
constexpr int kStackPerLevel = 8;  // slots one nesting level uses at most

// Little-endian: 0x01020304 is written as bytes 04 03 02 01.
void PutU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

// Copies the raw IEEE bits, so -0.0, infinities and NaN payloads come back bit for bit.
void PutNumber(std::string& out, double number) {
    uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    for (int i = 0; i < 8; ++i) out.push_back(char((bits >> (8 * i)) & 0xFF));
}

// Turns a negative index into an absolute one so later pushes do not shift it. With 5 values on
// the stack, -1 becomes 5.
int Absolute(lua_State* state, int index) { return index > 0 ? index : lua_gettop(state) + index + 1; }

class CPersister {
public:
    CPersister(lua_State* state, int permanents, std::string& out, std::string& error)
        : m_state(state), m_permanents(permanents), m_out(out), m_error(error) {}

    // `seen` is the index of a table from table to its number.
    bool Write(int index, int seen, int depth) {
        // Nil, booleans, numbers and strings are written inline. Tables recurse, and every other
        // type needs an entry in the permanents table.
        switch (lua_type(m_state, index)) {
        case LUA_TNIL: m_out.push_back(char(kNil)); return true;
        case LUA_TBOOLEAN: m_out.push_back(char(lua_toboolean(m_state, index) ? kTrue : kFalse)); return true;
        case LUA_TNUMBER:
            m_out.push_back(char(kNumber));
            PutNumber(m_out, lua_tonumber(m_state, index));
            return true;
        case LUA_TSTRING: {
            size_t size = 0;
            const char* bytes = lua_tolstring(m_state, index, &size);
            // The length field is 32 bits, so a longer string cannot be encoded.
            if (size > UINT32_MAX) return Fail("a string is too long");
            m_out.push_back(char(kString));
            PutU32(m_out, uint32_t(size));
            m_out.append(bytes, size);
            return true;
        }
        case LUA_TTABLE: return WriteTable(index, seen, depth);
        default: return WritePermanent(index, seen, depth);
        }
    }

private:
    bool Fail(const std::string& why) {
        m_error = "pluto.persist: " + why;
        return false;
    }

    bool WriteTable(int index, int seen, int depth) {
        // The depth limit is checked before any recursion, keeping the C stack bounded by
        // kMaxPlutoDepth levels.
        if (depth >= kMaxPlutoDepth) return Fail("tables are nested too deeply");
        if (!lua_checkstack(m_state, kStackPerLevel)) return Fail("tables are nested too deeply");
        lua_pushvalue(m_state, index);
        lua_rawget(m_state, seen);
        // A table already numbered is written as a reference. This is how shared tables and cycles
        // are encoded.
        if (lua_type(m_state, -1) == LUA_TNUMBER) {
            m_out.push_back(char(kTableRef));
            PutU32(m_out, uint32_t(lua_tonumber(m_state, -1)));
            lua_pop(m_state, 1);
            return true;
        }
        lua_pop(m_state, 1);
        lua_pushvalue(m_state, index);
        // The table is numbered before its contents are written. For t.self = t the output is
        // kTable, key "self", kTableRef 0, then the kNil terminator.
        lua_pushnumber(m_state, m_tables++);
        lua_rawset(m_state, seen);
        m_out.push_back(char(kTable));
        lua_pushnil(m_state);
        // lua_next leaves the key at top - 1 and the value at top. Only the value is popped,
        // because lua_next needs the key to continue.
        while (lua_next(m_state, index) != 0) {
            const int top = lua_gettop(m_state);
            if (!Write(top - 1, seen, depth + 1) || !Write(top, seen, depth + 1)) {
                lua_pop(m_state, 2);
                return false;
            }
            lua_pop(m_state, 1);
        }
        // A nil key cannot occur in a Lua table, so a nil tag in key position ends the pairs
        // without ambiguity.
        m_out.push_back(char(kNil));
        return true;
    }

    bool WritePermanent(int index, int seen, int depth) {
        const char* type = lua_typename(m_state, lua_type(m_state, index));
        if (m_permanents != 0) {
            lua_pushvalue(m_state, index);
            // The lookup is by raw identity. The object's name is whatever value the permanents
            // table holds for it.
            lua_rawget(m_state, m_permanents);
            const int kind = lua_type(m_state, -1);
            // Only string, number and boolean names are written. An entry of another type counts
            // as no entry.
            if (kind == LUA_TSTRING || kind == LUA_TNUMBER || kind == LUA_TBOOLEAN) {
                m_out.push_back(char(kPermanent));
                // The name is written through Write right after the kPermanent tag, so
                // ReadPermanent reads it back with an ordinary Read.
                bool written = Write(lua_gettop(m_state), seen, depth + 1);
                lua_pop(m_state, 1);
                return written;
            }
            lua_pop(m_state, 1);
        }
        return Fail(std::string("a ") + type + " cannot be persisted (only nil, booleans, numbers, strings and tables)");
    }

    lua_State* m_state;
    int m_permanents;
    std::string& m_out;
    std::string& m_error;
    // Next table number to hand out, starting at 0.
    uint32_t m_tables = 0;
};

class CUnpersister {
public:
    CUnpersister(lua_State* state, int permanents, const std::string& bytes, std::string& error)
        : m_state(state), m_permanents(permanents), m_bytes(bytes), m_error(error) {}

    // Pushes one value; `tables` is the index of the array of tables met.
    bool Read(int tables, int depth) {
        uint8_t tag = 0;
        if (!Byte(tag)) return false;
        switch (tag) {
        case kNil: lua_pushnil(m_state); return true;
        case kFalse: lua_pushboolean(m_state, 0); return true;
        case kTrue: lua_pushboolean(m_state, 1); return true;
        case kNumber: {
            double number = 0;
            if (!Number(number)) return false;
            lua_pushnumber(m_state, number);
            return true;
        }
        case kString: {
            uint32_t size = 0;
            if (!U32(size)) return false;
            // The size is compared against the bytes left rather than computing m_pos + size, so a
            // huge length cannot wrap around.
            if (size > m_bytes.size() - m_pos) return Fail("a string runs past the end");
            lua_pushlstring(m_state, m_bytes.data() + m_pos, size);
            m_pos += size;
            return true;
        }
        case kTable: return ReadTable(tables, depth);
        case kTableRef: {
            uint32_t number = 0;
            if (!U32(number)) return false;
            // Only tables already started are valid targets, including the one still being filled,
            // so self-references resolve.
            if (number >= m_tables) return Fail("a table reference names no table read before");
            // The tables array is 1-based, so table number n is stored at n + 1.
            lua_rawgeti(m_state, tables, int(number) + 1);
            return true;
        }
        case kPermanent: return ReadPermanent(tables, depth);
        default: return Fail("unknown value tag " + std::to_string(tag));
        }
    }

    bool AtEnd() const { return m_pos == m_bytes.size(); }
    bool Version() {
        uint8_t version = 0;
        if (!Byte(version)) return false;
        // Fail returns false, so the expression yields false with the error set.
        return version == kVersion || Fail("unknown version " + std::to_string(version));
    }
    bool Fail(const std::string& why) {
        m_error = "pluto.unpersist: " + why;
        return false;
    }

private:
    bool Byte(uint8_t& value) {
        if (m_pos >= m_bytes.size()) return Fail("the data ends too early");
        value = uint8_t(m_bytes[m_pos++]);
        return true;
    }
    bool U32(uint32_t& value) {
        // m_pos never exceeds the size, so the subtraction cannot underflow.
        if (m_bytes.size() - m_pos < 4) return Fail("the data ends too early");
        value = 0;
        for (int i = 0; i < 4; ++i) value |= uint32_t(uint8_t(m_bytes[m_pos + size_t(i)])) << (8 * i);
        m_pos += 4;
        return true;
    }
    bool Number(double& number) {
        if (m_bytes.size() - m_pos < 8) return Fail("the data ends too early");
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= uint64_t(uint8_t(m_bytes[m_pos + size_t(i)])) << (8 * i);
        std::memcpy(&number, &bits, sizeof number);
        m_pos += 8;
        return true;
    }

    bool ReadTable(int tables, int depth) {
        if (depth >= kMaxPlutoDepth || !lua_checkstack(m_state, kStackPerLevel)) {
            return Fail("tables are nested too deeply");
        }
        // The table is registered before its pairs are read, mirroring the writer's numbering:
        // ++m_tables stores table 0 at slot 1.
        lua_newtable(m_state);
        const int table = lua_gettop(m_state);
        lua_pushvalue(m_state, table);
        lua_rawseti(m_state, tables, int(++m_tables));
        for (;;) {
            // A failed Read leaves nothing of its own on the stack, so Drop(1) removes just this
            // table.
            if (!Read(tables, depth + 1)) return Drop(1);
            const int key = lua_type(m_state, -1);
            // A nil key is the terminator written by WriteTable.
            if (key == LUA_TNIL) {
                lua_pop(m_state, 1);
                return true;
            }
            // Lua refuses NaN keys with an error of its own.
            if (key == LUA_TNUMBER && std::isnan(lua_tonumber(m_state, -1))) {
                Fail("a table key is not a number");
                return Drop(2);
            }
            // On failure the table and the pending key are dropped.
            if (!Read(tables, depth + 1)) return Drop(2);
            // Pops the key and the value and stores them without metamethods.
            lua_rawset(m_state, table);
        }
    }

    bool ReadPermanent(int tables, int depth) {
        // Bytes carrying a permanent are rejected when no permanents table was given.
        if (m_permanents == 0) return Fail("a permanent value without a permanents table");
        if (depth >= kMaxPlutoDepth) return Fail("tables are nested too deeply");
        if (!Read(tables, depth + 1)) return false;
        const int kind = lua_type(m_state, -1);
        // A name may not be a table, nil or NaN, so a malformed name fails instead of being looked
        // up.
        if (kind == LUA_TTABLE || kind == LUA_TNIL || (kind == LUA_TNUMBER && std::isnan(lua_tonumber(m_state, -1)))) {
            Fail("a permanent's name is no plain value");
            return Drop(1);
        }
        // Replaces the name with its entry. A name missing from the table yields nil rather than a
        // failure.
        lua_rawget(m_state, m_permanents);
        return true;
    }

    // Pops `count` values and returns false, so failure paths can be written as return Drop(n).
    bool Drop(int count) {
        lua_pop(m_state, count);
        return false;
    }

    lua_State* m_state;
    int m_permanents;
    const std::string& m_bytes;
    std::string& m_error;
    size_t m_pos = 0;
    uint32_t m_tables = 0;
};

}  // namespace

// Indices are made absolute before the seen table is pushed, so they still point at the caller's
// values.
bool PlutoPersist(lua_State* state, int permanents, int value, std::string& bytes, std::string& error) {
    value = Absolute(state, value);
    if (permanents != 0) permanents = Absolute(state, permanents);
    if (!lua_checkstack(state, kStackPerLevel)) {
        error = "pluto.persist: out of stack";
        return true;
    }
    lua_newtable(state);
    const int seen = lua_gettop(state);
    // The output starts with the version byte; any earlier contents of `bytes` are replaced.
    bytes.assign(1, char(kVersion));
    CPersister persister(state, permanents, bytes, error);
    bool written = persister.Write(value, seen, 0);
    // Removes the seen table and anything left above it, whether writing succeeded or not.
    lua_settop(state, seen - 1);
    // The result is inverted because the functions return true on failure.
    return !written;
}

bool PlutoUnpersist(lua_State* state, int permanents, const std::string& bytes, std::string& error) {
    if (permanents != 0) permanents = Absolute(state, permanents);
    if (!lua_checkstack(state, kStackPerLevel)) {
        error = "pluto.unpersist: out of stack";
        return true;
    }
    // The array of tables read so far, filled by ReadTable and indexed by kTableRef.
    lua_newtable(state);
    const int tables = lua_gettop(state);
    CUnpersister reader(state, permanents, bytes, error);
    bool read = reader.Version() && reader.Read(tables, 0);
    // All input must be consumed. Trailing bytes reject an otherwise complete value.
    if (read && !reader.AtEnd()) {
        reader.Fail("bytes follow the value");
        // Pops the value just read, so the settop below finds only the tables array above the
        // caller's stack.
        lua_pop(state, 1);
        read = false;
    }
    if (!read) {
        lua_settop(state, tables - 1);
        return true;
    }
    // On success only the tables array goes, leaving the value as the single new stack entry.
    lua_remove(state, tables);
    return false;
}

namespace {

// pluto.persist([permanents,] value) → string
int Persist(lua_State* state) {
    // The error text is copied into this buffer so the std::string objects in the inner scope are
    // destroyed before luaL_error leaves the function by longjmp. Messages longer than 255
    // characters are truncated.
    char message[256] = "";
    {
        const bool withPermanents = lua_gettop(state) >= 2;
        // With two or more arguments, the value is always argument 2. Argument 1 is used as
        // permanents only if it is a table.
        const int permanents = withPermanents && lua_istable(state, 1) ? 1 : 0;
        std::string bytes;
        std::string error;
        if (PlutoPersist(state, permanents, withPermanents ? 2 : 1, bytes, error)) {
            std::snprintf(message, sizeof message, "%s", error.c_str());
        } else {
            // The string pushed here stays on the stack past the scope and is the one result.
            lua_pushlstring(state, bytes.data(), bytes.size());
        }
    }
    if (message[0] != '\0') return luaL_error(state, "%s", message);
    return 1;
}

// pluto.unpersist([permanents,] string) → value
int Unpersist(lua_State* state) {
    char message[256] = "";
    {
        const bool withPermanents = lua_gettop(state) >= 2;
        const int permanents = withPermanents && lua_istable(state, 1) ? 1 : 0;
        std::string bytes;
        std::string error;
        if (!ArgText(state, withPermanents ? 2 : 1, bytes)) {
            error = "pluto.unpersist: a string expected";
        } else if (!PlutoUnpersist(state, permanents, bytes, error)) {
            error.clear();
        }
        if (!error.empty()) std::snprintf(message, sizeof message, "%s", error.c_str());
    }
    if (message[0] != '\0') return luaL_error(state, "%s", message);
    return 1;
}

}  // namespace

// Installs the global table "pluto" holding persist and unpersist.
void OpenPluto(lua_State* state) {
    lua_newtable(state);
    lua_pushcfunction(state, Persist);
    lua_setfield(state, -2, "persist");
    lua_pushcfunction(state, Unpersist);
    lua_setfield(state, -2, "unpersist");
    lua_setglobal(state, "pluto");
}

}  // namespace korvane
