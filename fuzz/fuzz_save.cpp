// Fuzz target: reads the input as a whole save file of each kind, as the
// engine reads "saveg.dat", "system.dat" and game saves. Whatever loads must write and
// load back to the same contents.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "display/tween_record.h"
#include "engine/game_save_state.h"
#include "save/save_container.h"
#include "save/save_data.h"
#include "save/serializer.h"

namespace korvane {
namespace {

template <class TData>
void CheckKind(std::span<const uint8_t> input, ESaveKind kind) {
    TData data;
    uint32_t version = 0;
    std::string error;
    if (DecodeSaveFile(input, kind, data, version, error)) {
        if (error.empty()) std::abort();  // every failure says why
        return;
    }
    CSerializer writer(ESerialLayout::SaveFile, 256);
    data.Serialize(writer);
    std::vector<uint8_t> payload = writer.Finish();
    std::vector<uint8_t> file;
    if (writer.Failed() || EncodeSaveContainer(kind, payload, file, error)) std::abort();
    TData again;
    if (DecodeSaveFile(file, kind, again, version, error) || version != kSaveVersion) std::abort();
    if (again.variables != data.variables) std::abort();
    if constexpr (requires { data.alreadyRead; }) {
        if (again.alreadyRead != data.alreadyRead) std::abort();
    }
}

// A game save decodes into its detached state as a load does; what
// decodes must write and decode back to the same records.
void CheckGame(std::span<const uint8_t> input) {
    SSaveContents contents;
    std::string error;
    if (DecodeSaveContainer(input, contents, error) || contents.kind != ESaveKind::Game) return;
    CTweenRecordExtension tweens;
    CGameSaveState state;
    {
        CSerializer reader(contents.payload, contents.layout);
        reader.SetExtension(&tweens);
        if (!reader.Failed()) state.Deserialize(reader);
        if (reader.Failed()) return;
    }
    CSerializer writer(ESerialLayout::SaveFile, 256);
    writer.SetExtension(&tweens);
    state.Serialize(writer);
    std::vector<uint8_t> payload = writer.Finish();
    // Tween lists may hold values of no known type only when reading failed.
    if (writer.Failed()) std::abort();
    CGameSaveState again;
    CSerializer reader(payload, ESerialLayout::SaveFile);
    reader.SetExtension(&tweens);
    again.Deserialize(reader);
    if (reader.Failed()) std::abort();
    if (again.pageRecords != state.pageRecords || again.layerHistories != state.layerHistories ||
        again.caret.file != state.caret.file || again.caret.index != state.caret.index ||
        again.callStack.size() != state.callStack.size()) {
        std::abort();
    }
}

}  // namespace
}  // namespace korvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> input(data, size);
    korvane::CheckKind<korvane::CGlobalSaveData>(input, korvane::ESaveKind::Global);
    korvane::CheckKind<korvane::CSystemSaveData>(input, korvane::ESaveKind::System);
    korvane::CheckGame(input);
    return 0;
}
