// Fuzz target: reads the input as a whole save file of each kind, as the
// engine reads "saveg.dat" and "system.dat". Whatever loads must write and
// load back to the same contents.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace korvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> input(data, size);
    korvane::CheckKind<korvane::CGlobalSaveData>(input, korvane::ESaveKind::Global);
    korvane::CheckKind<korvane::CSystemSaveData>(input, korvane::ESaveKind::System);
    korvane::SSaveContents contents;
    std::string error;
    korvane::DecodeSaveContainer(input, contents, error);  // game saves: the container alone so far
    return 0;
}
