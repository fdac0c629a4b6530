// Fuzz target: expressions evaluated under Shift_JIS and UTF-8 against a store with a few
// variables, directly and as dollar-sign attributes, with the invariants that hold whatever the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/expr/attribute_evaluation.h"
#include "engine/expr/korvane_variables.h"
#include "fs/charset.h"

namespace korvane {
namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_compute: invariant broken: %s\n", what);
        std::abort();
    }
}

std::unique_ptr<CKorvaneVariables> MakeStore(ECharset charset) {
    CEngineCharsetScope scope(charset);
    auto store = std::make_unique<CKorvaneVariables>();
    store->AddQuoteCharacter('\'');
    store->SetInt("f.i", 3);
    store->SetInt("f.item3.hp", 42);
    store->SetString("f.s", "ab");
    store->SetString("f.ptr", "f.s");
    store->SetString("f.sjis", "\x95\x5C");
    store->SetInt("f.min", INT32_MIN);
    store->SetString("g.flag", "1");
    store->PushScope();
    store->TopScope()->SetString("arg", "local");
    store->ClearGlobalsDirty();
    return store;
}

void CheckOne(std::string_view input, ECharset charset) {
    std::unique_ptr<CKorvaneVariables> first = MakeStore(charset);
    size_t before = first->Map().size();
    std::string result = first->Compute(input);
    Require(first->Map().size() >= before, "evaluation only adds variables");
    Require(first->GetString("f.s") == "ab", "reading a variable leaves it alone");
    if (!first->IsGlobalsDirty()) {
        for (const auto& entry : first->Map()) {
            if (entry.first.compare(0, 2, "g.") == 0) Require(entry.first == "g.flag", "new g. names mark dirty");
        }
    }

    // A fresh store gives the same result: evaluation depends on nothing else.
    std::unique_ptr<CKorvaneVariables> second = MakeStore(charset);
    Require(second->Compute(input) == result, "evaluation is repeatable");

    // One dollar sign is one Compute pass.
    if (LeadingDollarCount(input) == 0) {
        std::unique_ptr<CKorvaneVariables> third = MakeStore(charset);
        Require(EvaluateAttribute(*third, "$" + std::string(input)) == result, "$EXPR is Compute(EXPR)");
    }

    // The input as an attribute value (its own dollar signs, if any).
    std::unique_ptr<CKorvaneVariables> fourth = MakeStore(charset);
    std::string evaluated = EvaluateAttribute(*fourth, input);
    if (LeadingDollarCount(input) == 0) Require(evaluated == input, "plain values are unchanged");
}

}  // namespace
}  // namespace korvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    korvane::CheckOne(input, korvane::ECharset::ShiftJis);
    korvane::CheckOne(input, korvane::ECharset::Utf8);
    return 0;
}
