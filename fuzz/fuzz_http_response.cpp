// Fuzz target: the HTTP response parser, fed whole and in pieces whose
// sizes come from the first input byte; both must agree.
#include <cstdint>
#include <string>

#include "net/http_response_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvane;
    if (size == 0) return 0;
    const size_t step = size_t(data[0] % 16) + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    CHttpResponseParser::SLimits limits;
    limits.maxHeadBytes = 4096;
    limits.maxBodyBytes = 65536;
    CHttpResponseParser whole(limits);
    bool wholeOk = whole.Feed(bytes, length);
    wholeOk = whole.FinishOnClose() && wholeOk;
    CHttpResponseParser pieces(limits);
    bool piecesOk = true;
    for (size_t at = 0; at < length; at += step) {
        piecesOk = pieces.Feed(bytes + at, std::min(step, length - at)) && piecesOk;
    }
    piecesOk = pieces.FinishOnClose() && piecesOk;
    // The framing never depends on how the bytes arrived.
    if (wholeOk != piecesOk) __builtin_trap();
    if (wholeOk && (whole.Body() != pieces.Body() || whole.Status() != pieces.Status())) __builtin_trap();
    // The body never outgrows its cap.
    if (whole.Body().size() > limits.maxBodyBytes) __builtin_trap();
    return 0;
}
