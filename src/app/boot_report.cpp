// The boot failure reports: texts built in the engine character set.
#include "app/boot_report.h"

#include <cstdio>

#include "app/dynamic_variables.h"
#include "engine/message_catalogue.h"
#include "fs/encoding.h"
#include "fs/file.h"
#include "fs/pack_file.h"
#include "fs/root_pack.h"
#include "platform/message_box.h"

namespace korvane {

namespace {

// Built-in texts (in the selected message language) are kept as UTF-8 and become Shift_JIS when that is the
// engine character set, so they join engine text byte for byte.
std::string Builtin(const char* utf8) { return BuiltinEngineText(utf8); }

// A pack is usable when its index loads, not merely when the file opens:
// the executable without an appended pack, or any other file, is no pack.
bool PackLoads(const std::string& path, bool isPatch) { return CPackFile().LoadIndex(path, isPatch) != nullptr; }

constexpr int kMaxPatchNumber = 999;

}  // namespace

std::string BootErrorCaption() { return Builtin("起動エラー"); }

std::string WindowCreationFailureText() {
    return Builtin("ウィンドウの生成に失敗しました。\nデスクトップ解像度が低すぎることが原因の可能性があります。");
}

std::string BootScriptFailureText(const CDynamicVariables& store) {
    std::string rootPack = GetRootPackPath();
    std::string text = Builtin("起動スクリプトの読み込みに失敗しました。\n\nパックファイルパス: ");
    text += rootPack;
    text += PackLoads(rootPack, false) ? " <OK>" : " <NG>";
    text += Builtin("\nパッチファイル状況: ");
    for (int i = 0; i <= kMaxPatchNumber; ++i) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%03d", i);
        if (PackLoads(rootPack + suffix, true)) text += std::to_string(i) + " ";
    }
    text += Builtin("\nホームディレクトリ: ") + store.GetString("GameDataPath");
    text += Builtin("\nセーブディレクトリ: ") + store.GetString("SaveDataPath");
    text += Builtin("\n起動スクリプトパス: ") + store.GetString("ini.Boot");
    text += "\n";
    return text;
}

std::string BadSettingText(const std::string& iniKey, const std::string& value, const std::string& expectedUtf8) {
    std::string text = Builtin("起動設定に誤りがあります。\n\n設定: system.ini [WINDOWS] ");
    text += iniKey;
    text += Builtin("\n値: ") + value;
    text += Builtin("\n有効な値: ") + Builtin(expectedUtf8.c_str());
    text += "\n";
    return text;
}

void ShowBootError(IMessageBox& messageBox, const std::string& engineText) {
    messageBox.Show(ToUtf8(BootErrorCaption()), ToUtf8(engineText), EMessageIcon::Error);
}

}  // namespace korvane
