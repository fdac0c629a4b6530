// ISoundLoader and the loaders of WAVE and Ogg Vorbis sounds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media/sound.h"

namespace korvane {

class ISoundLoader {
public:
    virtual ~ISoundLoader() = default;
    // Extensions without the dot, in the order name resolution tries them.
    virtual const std::vector<std::string>& GetExtensions() const = 0;
    // A sound read from the open `file`; null when it is not one this
    // loader can read.
    virtual std::unique_ptr<ISound> Load(CFile& file) const = 0;
};

class CWaveLoader final : public ISoundLoader {
public:
    const std::vector<std::string>& GetExtensions() const override;
    std::unique_ptr<ISound> Load(CFile& file) const override;
};

class CVorbisLoader final : public ISoundLoader {
public:
    const std::vector<std::string>& GetExtensions() const override;
    std::unique_ptr<ISound> Load(CFile& file) const override;
};

}  // namespace korvane
