// var functions on variables and texts: var_exist, delete, array, random, length, find, substr, implode, explode.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/vars/text_split.h"
#include "engine/vars/var_call.h"

namespace korvane {

namespace {

// Lengths and positions are byte counts; texts longer than 2^31 - 1 bytes
// do not occur in scripts, so the count saturates rather than wraps.
int32_t ByteCount(size_t count) { return int32_t(std::min<size_t>(count, INT32_MAX)); }

void VarExist(CVarCall& call) {
    std::string_view target = call.Text("target");
    bool exists = false;
    if (call.IsSet("local")) {
        CKorvaneVariables* scope = call.Store().TopScope();
        exists = scope && scope->CVariables::Find(target) != nullptr;
    } else {
        exists = call.Store().Find(target) != nullptr;
    }
    call.Store().SetInt(call.Name(), exists ? 1 : 0);
}

void Delete(CVarCall& call) { call.Store().Erase(call.Name()); }

void Array(CVarCall& call) { call.Store().SetInt(call.Member("size"), 0); }

// A missing bound reads as 0, like every absent integer attribute, and
// bounds given in either order name the same range, so min + (r mod
// (max - min + 1)) always has a positive divisor.
void Random(CVarCall& call) {
    int32_t draw = call.Host().DrawRandom();
    if (!call.Has("min") && !call.Has("max")) {
        call.Store().SetInt(call.Name(), draw);
        return;
    }
    int64_t low = call.Int("min");
    int64_t high = call.Int("max");
    if (high < low) std::swap(low, high);
    int64_t range = high - low + 1;  // 1 .. 2^32, no overflow in 64 bits
    call.Store().SetInt(call.Name(), int32_t(low + draw % range));
}

void Length(CVarCall& call) { call.Store().SetInt(call.Name(), ByteCount(call.Text("source").size())); }

void Find(CVarCall& call) {
    size_t at = call.Text("source").find(call.Text("string"));
    call.Store().SetInt(call.Name(), at == std::string_view::npos ? -1 : ByteCount(at));
}

void Substr(CVarCall& call) {
    std::string_view source = call.Text("source");
    int32_t position = call.Int("position");
    int32_t length = call.Int("length");
    if (position < 0 || length < 0) {
        call.Error("positionパラメータまたはlengthパラメータに負の値が設定されています。");
        return;
    }
    if (int64_t(position) + length > int64_t(source.size())) {
        call.Error("positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。");
        return;
    }
    call.Store().SetString(call.Name(), source.substr(size_t(position), size_t(length)));
}

// The elements are joined up to `.size`; a size past kMaxArrayElements or a
// joined text past kMaxTextBytes is an error and leaves the variable alone.
void Implode(CVarCall& call) {
    if (!call.Has("source")) return;
    std::string source(call.Text("source"));
    std::string_view delimiter = call.TextOr("delimiter", ",");
    CKorvaneVariables& store = call.Store();
    int32_t count = store.GetInt(source + ".size");
    if (count > kMaxArrayElements) {
        call.LimitError(ELimit::ArrayElements);
        return;
    }
    std::string joined;
    std::string element = source + ".";
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) {
            CheckTextBytes(joined.size() + delimiter.size());
            joined += delimiter;
        }
        element.resize(source.size() + 1);
        element += std::to_string(i);
        if (const CVariant* value = store.Find(element)) {
            CheckTextBytes(joined.size() + value->GetString().size());
            joined += value->GetString();
        }
    }
    store.SetString(call.Name(), joined);
}

// More than kMaxArrayElements pieces is an error and writes nothing.
void Explode(CVarCall& call) {
    if (!call.Has("source")) return;
    std::vector<std::string> pieces;
    if (ExplodeText(call.Text("source"), call.TextOr("delimiter", ","), call.TextOr("escape", "\\"),
                    call.Store().GetCharset(), size_t(kMaxArrayElements), pieces)) {
        call.LimitError(ELimit::ArrayElements);
        return;
    }
    CKorvaneVariables& store = call.Store();
    store.SetInt(call.Member("size"), ByteCount(pieces.size()));
    for (size_t i = 0; i < pieces.size(); ++i) store.SetString(call.Member(std::to_string(i)), pieces[i]);
}

constexpr SVarFunction kFunctions[] = {
    {"var_exist", VarExist}, {"delete", Delete}, {"array", Array},     {"random", Random},   {"length", Length},
    {"find", Find},          {"substr", Substr}, {"implode", Implode}, {"explode", Explode},
};

}  // namespace

std::span<const SVarFunction> VarTextFunctions() { return kFunctions; }

}  // namespace korvane
