// Throughput of encoding detection and of the Shift_JIS → UTF-8, UTF-8 →
// Shift_JIS and Shift_JIS → EUC-JP conversions on 10 MB of Japanese prose,
// each beside glibc iconv converting the same bytes in the same run.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <string>

#include "fs/encoding.h"

namespace korvane {
namespace {

// 10 MiB, 10,485,760 bytes; the built text ends at or just past this.
constexpr size_t kTextBytes = 10 * 1024 * 1024;

// A few paragraphs of everyday prose, repeated up to the text size.
const char kParagraphs[] =
    "今朝は早くから雨が降っていたので、駅まで歩くのをやめてバスに乗った。"
    "車内はいつもより混んでいて、窓の外を流れる街の景色もぼんやりとしか見えなかった。\n"
    "会社に着くと、机の上に昨日頼んでおいた資料がきちんと置いてあった。"
    "午後の会議では来年の計画について長い時間話し合ったが、結論は出なかった。\n"
    "「また来週続きを話しましょう」と課長が言って、皆は自分の席に戻った。"
    "帰り道、小さな本屋に寄って、前から読みたいと思っていた小説を一冊買った。\n"
    "家に帰ってコーヒーを入れ、ソファに座ってその本の最初の章を読み始めた。"
    "主人公は東京の古いアパートに住む若い画家で、毎日同じ公園に絵を描きに行く。\n"
    "ある日、ベンチに座っていた老人が彼の絵を見て、静かに話しかけてきた。"
    "看板には「ｾｰﾙ開催中」と書かれ、店先には２０２４年の新商品が並んでいた。\n";

const std::string& Utf8Text() {
    // Built once, on the first call, from whole paragraphs only, so the text stops at the first
    // paragraph boundary at or past kTextBytes; the reserve covers that overshoot.
    static const std::string text = [] {
        std::string out;
        out.reserve(kTextBytes + sizeof(kParagraphs));
        while (out.size() < kTextBytes) out += kParagraphs;
        return out;
    }();
    return text;
}

const std::string& SjisText() {
    // Made from the UTF-8 text by the library's own converter, so iconv and the library convert
    // exactly the same Shift_JIS bytes.
    static const std::string text = Utf8ToCp932(Utf8Text());
    return text;
}

// glibc's conversion of `in`; an error is reported on the benchmark.
size_t IconvConvert(iconv_t cd, const std::string& in, std::string& out) {
    // Calling with all null arguments puts the converter back in its initial state, so every
    // iteration starts the same way.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv takes a non-const char**, but it only reads the input.
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    // Any failure, including a full output buffer, returns 0, which callers take as the error
    // sign.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1)) return 0;
    return out.size() - outLeft;
}

void RunIconv(benchmark::State& state, const char* to, const char* from, const std::string& input) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) {
        state.SkipWithError("iconv_open failed");
        return;
    }
    // Allocated once and reused by every iteration, so allocation is not timed; it is twice the
    // input's size.
    std::string out(input.size() * 2, '\0');
    for (auto _ : state) {
        size_t written = IconvConvert(cd, input, out);
        if (written == 0) {
            state.SkipWithError("iconv failed on the text");
            // Stops at once; SkipWithError alone would not end the loop.
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    // Throughput is counted on input bytes, as in the library benchmarks beside it.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}

void BM_DetectSjisLimit8192(benchmark::State& state) {
    const std::string& text = SjisText();
    // Only the first 8192 bytes are counted, matching the limit passed in.
    for (auto _ : state) benchmark::DoNotOptimize(DetectEncoding(text, 8192));
    state.SetBytesProcessed(int64_t(state.iterations()) * 8192);
}
BENCHMARK(BM_DetectSjisLimit8192);

// With the whole text as the limit the escape and zero-pair searches read it all.
void BM_DetectSjisWholeText(benchmark::State& state) {
    const std::string& text = SjisText();
    for (auto _ : state) benchmark::DoNotOptimize(DetectEncoding(text, text.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_DetectSjisWholeText)->Unit(benchmark::kMillisecond);

void BM_SjisToUtf8(benchmark::State& state) {
    const std::string& text = SjisText();
    // The result string is built and freed inside the loop, so its allocation is part of the time.
    for (auto _ : state) benchmark::DoNotOptimize(Cp932ToUtf8(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SjisToUtf8)->Unit(benchmark::kMillisecond);

// The source is named CP932 to match the converter that built SjisText.
void BM_IconvSjisToUtf8(benchmark::State& state) { RunIconv(state, "UTF-8", "CP932", SjisText()); }
BENCHMARK(BM_IconvSjisToUtf8)->Unit(benchmark::kMillisecond);

void BM_Utf8ToSjis(benchmark::State& state) {
    const std::string& text = Utf8Text();
    for (auto _ : state) benchmark::DoNotOptimize(Utf8ToCp932(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Utf8ToSjis)->Unit(benchmark::kMillisecond);

void BM_IconvUtf8ToSjis(benchmark::State& state) { RunIconv(state, "CP932", "UTF-8", Utf8Text()); }
BENCHMARK(BM_IconvUtf8ToSjis)->Unit(benchmark::kMillisecond);

void BM_SjisToEuc(benchmark::State& state) {
    const std::string& text = SjisText();
    // The general entry point, named by source and target encodings.
    for (auto _ : state) benchmark::DoNotOptimize(ConvertEncoding(text, EEncoding::ShiftJis, EEncoding::EucJp));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_SjisToEuc)->Unit(benchmark::kMillisecond);

void BM_IconvSjisToEuc(benchmark::State& state) { RunIconv(state, "EUC-JP", "CP932", SjisText()); }
BENCHMARK(BM_IconvSjisToEuc)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane

BENCHMARK_MAIN();
