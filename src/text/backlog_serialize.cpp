// CBackLog and CBackLog::CPage in the serialization stream (game saves).
#include <utility>

#include "save/serializer.h"
#include "text/backlog.h"
#include "text/font_property.h"

namespace korvane {

namespace {

// One appearance or leave tween description: fields 1 to 9 in the order
// of its members.
class CTweenInfoRecord : public ISerializable {
public:
    CTweenInfoRecord() = default;
    explicit CTweenInfoRecord(const STextTweenInfo& value) : info(value) {}

    // Enums are written as 32-bit integers, and the field numbers are the save format.
    void Serialize(CSerializer& serializer) const override {
        serializer.WriteField(1, int32_t(info.property));
        serializer.WriteField(2, info.entire);
        serializer.WriteField(3, int32_t(info.ease));
        serializer.WriteField(4, info.difference);
        serializer.WriteField(5, info.duration);
        serializer.WriteField(6, info.delayStep);
        serializer.WriteField(7, info.randomOrder);
        serializer.WriteField(8, info.msec);
        serializer.WriteField(9, info.leave);
    }
    void Deserialize(CSerializer& serializer) override {
        // The locals start from the current values, so a field missing from the payload keeps its
        // present value.
        int32_t property = info.property;
        int32_t ease = info.ease;
        serializer.ReadField(1, property);
        serializer.ReadField(2, info.entire);
        serializer.ReadField(3, ease);
        serializer.ReadField(4, info.difference);
        serializer.ReadField(5, info.duration);
        serializer.ReadField(6, info.delayStep);
        serializer.ReadField(7, info.randomOrder);
        serializer.ReadField(8, info.msec);
        serializer.ReadField(9, info.leave);
        // An unknown property starts no tween; an unknown curve runs linear.
        info.property = (property < 0 || property > kTextTweenNone) ? int(kTextTweenNone) : int(property);
        info.ease = int(ease);
    }

    STextTweenInfo info;
};

// Turns a style's one-line text form back into a style. The parsed pairs serve as the attribute
// lookup, the first pair with a given name wins, and absent names keep CFontProperty's defaults.
STextStyle StyleFromText(const std::string& text) {
    const auto pairs = CFontProperty::ParseText(text);
    CFontProperty property;
    property.SetFromAttributes([&pairs](std::string_view name) -> std::optional<std::string> {
        for (const auto& [key, value] : pairs) {
            if (key == name) return value;
        }
        return std::nullopt;
    });
    return property.style;
}

}  // namespace

// Only the rectangle and the annotation are saved; offset, view and layer are layer-mode state
// rebuilt by PlacePages and Tick.
void CBackLog::CPage::Serialize(CSerializer& serializer) const {
    serializer.WriteField(0, left);
    serializer.WriteField(1, top);
    serializer.WriteField(2, right);
    serializer.WriteField(3, bottom);
    serializer.WriteField(4, annotation);
}

void CBackLog::CPage::Deserialize(CSerializer& serializer) {
    serializer.ReadField(0, left);
    serializer.ReadField(1, top);
    serializer.ReadField(2, right);
    serializer.ReadField(3, bottom);
    serializer.ReadField(4, annotation);
}

void CBackLog::Serialize(CSerializer& serializer) const {
    // The stacks and records follow in fields 1 and 2 in the same order as the pages, so index i
    // in each is one page.
    serializer.WriteField(7, m_pages);
    std::vector<std::vector<std::string>> stacks;
    stacks.reserve(m_fontStacks.size());
    for (const CFontStack& stack : m_fontStacks) {
        std::vector<std::string>& texts = stacks.emplace_back();
        // Styles are saved as text, the form StyleFromText reads back.
        for (const STextStyle& style : stack) texts.push_back(CFontProperty(style).ToText());
    }
    serializer.WriteField(1, stacks);
    serializer.WriteField(2, m_records);
    // A tween list whose name is missing from the map is saved as an empty list.
    uint32_t number = 3;
    for (const char* name : kTweenListNames) {
        std::vector<CTweenInfoRecord> list;
        const auto found = tweenLists.find(name);
        if (found != tweenLists.end()) {
            for (const STextTweenInfo& info : found->second) list.emplace_back(info);
        }
        serializer.WriteField(number++, list);
    }
}

void CBackLog::Deserialize(CSerializer& serializer) {
    std::deque<CPage> pages;
    std::vector<std::vector<std::string>> stacks;
    std::deque<CRecord> records;
    std::vector<std::vector<CTweenInfoRecord>> lists(4);
    std::vector<bool> present(4, false);
    // Everything is read into locals first, so a failed read leaves the backlog untouched.
    serializer.ReadField(7, pages);
    serializer.ReadField(1, stacks);
    serializer.ReadField(2, records);
    for (uint32_t i = 0; i < 4; ++i) {
        // Presence is recorded so a list absent from the payload keeps its current entries, while
        // a present empty list clears it.
        present[i] = serializer.HasField(3 + i);
        serializer.ReadField(3 + i, lists[i]);
    }
    if (serializer.Failed()) return;

    // Any open view is closed before the pages it points into are replaced.
    CloseView();
    // Only the newest pages up to the limit; the three lists stay in step.
    const size_t count = pages.size();
    // Example: 150 saved pages with the limit 100 keep 101 and skip the oldest 49.
    const size_t kept = std::min(count, m_pageLimit + 1);
    const size_t skip = count - kept;
    m_pages.assign(std::make_move_iterator(pages.begin() + std::ptrdiff_t(skip)), std::make_move_iterator(pages.end()));
    m_fontStacks.clear();
    m_records.clear();
    // Stacks and records are taken at the same index i as the pages. A shorter stack or record
    // array gives the page an empty stack or record.
    for (size_t i = skip; i < count; ++i) {
        CFontStack& stack = m_fontStacks.emplace_back();
        if (i < stacks.size()) {
            for (const std::string& text : stacks[i]) stack.push_back(StyleFromText(text));
        }
        m_records.push_back(i < records.size() ? std::move(records[i]) : CRecord());
    }
    for (uint32_t i = 0; i < 4; ++i) {
        if (!present[i]) continue;
        CTweenList& list = tweenLists[kTweenListNames[i]];
        list.clear();
        for (const CTweenInfoRecord& record : lists[i]) list.push_back(record.info);
    }
}

}  // namespace korvane
