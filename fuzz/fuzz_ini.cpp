// Fuzz target: the configuration-file reader under all three character sets.
#include <cstdint>
#include <string_view>

#include "app/dynamic_variables.h"
#include "fs/ini.h"
#include "app/startup_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvane;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (ECharset charset : {ECharset::ShiftJis, ECharset::EucJp, ECharset::Utf8}) {
        CIni ini(charset);
        ini.Parse(text);
        // Every stored key and value is made of input bytes, so the content
        // can never be larger than the input.
        size_t stored = 0;
        for (const auto& [section, keys] : ini.Sections()) {
            stored += section.size();
            for (const auto& [key, value] : keys) stored += key.size() + value.size();
        }
        if (stored > size) __builtin_trap();
        CDynamicVariables store;
        ReadStartupConfiguration(ini, store);
    }
    return 0;
}
