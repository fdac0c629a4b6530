// The messages of the script limits.
#include "engine/script_limits.h"

#include "fs/encoding.h"

namespace korvane {

// Each text is built in UTF-8 with the limit's constant inserted in decimal, then passed through
// FromUtf8 into the engine character set; a value outside the four cases gives the empty text.
std::string LimitMessage(ELimit limit) {
    switch (limit) {
    case ELimit::CallDepth:
        return FromUtf8("呼び出しの入れ子が上限(" + std::to_string(kMaxCallDepth) +
                        "段)を超えました。returnしない再帰呼び出しがないか確認してください。");
    case ELimit::TagNesting:
        return FromUtf8("tagタグの入れ子が上限(" + std::to_string(kMaxTagNesting) + "段)を超えました。");
    case ELimit::TextBytes:
        return FromUtf8("文字列の長さが上限(" + std::to_string(kMaxTextBytes) + "バイト)を超えました。");
    case ELimit::ArrayElements:
        return FromUtf8("配列の要素数が上限(" + std::to_string(kMaxArrayElements) + "個)を超えました。");
    }
    return std::string();
}

std::string OutOfMemoryMessage() { return FromUtf8("メモリが不足したため、このタグを実行できませんでした。"); }

// The budget is the caller's, inserted in decimal, so the message shows the value passed, not
// necessarily kFrameCommandBudget.
std::string FrameBudgetMessage(uint32_t budget) {
    return FromUtf8("1フレームで実行できるコマンド数の上限(" + std::to_string(budget) +
                    "個)に達しました。続きは次のフレームで実行します。");
}

}  // namespace korvane
