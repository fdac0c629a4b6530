// Fuzz target: reads the input as the backlog's save form (a save-file
// payload), then replays every kept page into a message layer without a
// font and writes the backlog back. Whatever loads keeps within the page
// limit and writes and loads back to the same pages and records.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "gfx/software_renderer.h"
#include "save/serializer.h"
#include "text/backlog.h"
#include "text/text_chars.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CBackLog backlog(nullptr);
    CSerializer reader(std::span<const uint8_t>(data, size), ESerialLayout::SaveFile);
    reader.Read(backlog);
    if (backlog.PageCount() > CBackLog::kMaxPages + 1) std::abort();
    if (reader.Failed()) {
        if (backlog.PageCount() != 0) std::abort();  // a damaged payload changes nothing
        return 0;
    }
    auto context = std::make_shared<CDisplayContext>(std::make_shared<CSoftwareRenderer>());
    for (size_t i = 0; i < backlog.PageCount(); ++i) {
        CLinkableTextLayer layer(context, nullptr, kTextUtf8, STextStyle());
        backlog.RenderPage(backlog.Record(i), backlog.FontStack(i), (i & 1) != 0, layer);
        layer.ClearPageNow();
    }
    CSerializer writer(ESerialLayout::SaveFile, 256);
    writer.Write(backlog);
    const std::vector<uint8_t> payload = writer.Finish();
    CBackLog again(nullptr);
    CSerializer second(payload, ESerialLayout::SaveFile);
    second.Read(again);
    if (second.Failed() || again.PageCount() != backlog.PageCount()) std::abort();
    for (size_t i = 0; i < backlog.PageCount(); ++i) {
        if (!(again.Record(i) == backlog.Record(i)) || again.Page(i).annotation != backlog.Page(i).annotation) {
            std::abort();
        }
    }
    return 0;
}
