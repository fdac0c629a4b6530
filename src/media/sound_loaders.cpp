// The WAVE and Vorbis loaders and sound name resolution.
#include "media/sound_loaders.h"

#include <algorithm>

#include "fs/file.h"
#include "fs/file_name.h"
#include "media/intro_loop_sound.h"
#include "media/vorbis.h"
#include "media/wave.h"

namespace korvane {

namespace {

// Open reports failure as true, so a failed open drops the new object and yields null. Null is how
// every loader tells the loops below that the file is not one it reads.
template <class TSound>
std::unique_ptr<ISound> OpenSound(CFile& file) {
    auto sound = std::make_unique<TSound>();
    if (sound->Open(file)) return nullptr;
    return sound;
}

// Channels, bits per sample and rate must all match before WithLoopPart joins a "_b" file to its
// intro; any difference leaves the intro to play alone.
bool SameFormat(const ISound& a, const ISound& b) {
    return a.GetChannels() == b.GetChannels() && a.GetBitsPerSample() == b.GetBitsPerSample() &&
           a.GetSampleRate() == b.GetSampleRate();
}

}  // namespace

// Both cases are listed because LoadOpen matches extensions by exact string comparison. The list
// is a function-local static, so the returned reference stays valid for the life of the process.
const std::vector<std::string>& CWaveLoader::GetExtensions() const {
    static const std::vector<std::string> kExtensions = {"wav", "WAV"};
    return kExtensions;
}

std::unique_ptr<ISound> CWaveLoader::Load(CFile& file) const { return OpenSound<CWave>(file); }

const std::vector<std::string>& CVorbisLoader::GetExtensions() const {
    static const std::vector<std::string> kExtensions = {"ogg", "OGG"};
    return kExtensions;
}

std::unique_ptr<ISound> CVorbisLoader::Load(CFile& file) const { return OpenSound<CVorbis>(file); }

// The push order sets priority: Vorbis is tried before WAVE by both Load overloads and by the
// extension probing. m_extensions gathers the lists in that same order: "ogg", "OGG", "wav",
// "WAV".
CSoundLoaders::CSoundLoaders(std::shared_ptr<const CFileFactory> files) : m_files(std::move(files)) {
    m_loaders.push_back(std::make_shared<CVorbisLoader>());
    m_loaders.push_back(std::make_shared<CWaveLoader>());
    for (const auto& loader : m_loaders) {
        const auto& extensions = loader->GetExtensions();
        m_extensions.insert(m_extensions.end(), extensions.begin(), extensions.end());
    }
}

std::unique_ptr<ISound> CSoundLoaders::Load(CFile& file) const {
    for (const auto& loader : m_loaders) {
        if (auto sound = loader->Load(file)) return sound;
    }
    return nullptr;
}

// When a loader claims the extension, its result stands even if it is null, and the other loaders
// are not tried. An unclaimed extension, such as an empty one, falls back to trying every loader
// on the file.
std::unique_ptr<ISound> CSoundLoaders::LoadOpen(CFile& file, const std::string& extension) const {
    for (const auto& loader : m_loaders) {
        const auto& list = loader->GetExtensions();
        if (std::find(list.begin(), list.end(), extension) != list.end()) return loader->Load(file);
    }
    return Load(file);
}

// CFile::Open returns true on failure, so the first branch handles a name that opens as given.
// Otherwise "music" tries "music.ogg", "music.OGG", "music.wav", then "music.WAV". A candidate
// that opens but fails to load moves on to the next one. The first sound read keeps the
// candidate's path for the "_b" lookup.
std::unique_ptr<ISound> CSoundLoaders::Load(std::string_view name) const {
    if (!m_files) return nullptr;
    std::unique_ptr<CFile> file = m_files->Create();
    if (!file->Open(name)) {
        const std::string extension = CFileName(name).GetExtension();
        if (auto sound = LoadOpen(*file, extension)) return WithLoopPart(std::move(sound), std::string(name));
        return nullptr;
    }
    for (const auto& loader : m_loaders) {
        for (const std::string& extension : loader->GetExtensions()) {
            std::string candidate(name);
            candidate += '.';
            candidate += extension;
            if (file->Open(candidate)) continue;
            if (auto sound = loader->Load(*file)) return WithLoopPart(std::move(sound), candidate);
        }
    }
    return nullptr;
}

// "bgm/town_a.ogg" has the stem "bgm/town_a", which becomes "bgm/town_b.ogg". A stem shorter than
// two characters or not ending in "_a" returns the intro untouched. Failing to open, load or match
// the continuation also keeps the intro, so a bad "_b" never fails the whole load.
std::unique_ptr<ISound> CSoundLoaders::WithLoopPart(std::unique_ptr<ISound> intro, const std::string& path) const {
    const CFileName split(path);
    std::string stem = split.GetPathWithoutExtension();
    if (stem.size() < 2 || stem.compare(stem.size() - 2, 2, "_a") != 0) return intro;
    stem.back() = 'b';
    const std::string extension = split.GetExtension();
    std::string loopName = extension.empty() ? stem : stem + "." + extension;
    std::unique_ptr<CFile> file = m_files->Create();
    if (file->Open(loopName)) return intro;  // no continuation: the intro plays alone
    std::unique_ptr<ISound> loop = LoadOpen(*file, extension);
    if (!loop || !SameFormat(*intro, *loop)) return intro;
    return std::make_unique<CIntroLoopSound>(std::move(intro), std::move(loop));
}

}  // namespace korvane
