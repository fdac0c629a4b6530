// Shared helpers of the engine tests: a scriptable var host, a var tag runner, a time-zone guard, a temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/vars/standalone_var_host.h"
#include "engine/vars/var_tag.h"

namespace korvane {

// A standalone host whose random draws, clock and seams the test sets.
class CFakeVarHost : public CStandaloneVarHost {
public:
    // The startup defaults to an empty SVarHostStartup, so a test that needs no startup values can
    // write CFakeVarHost host; and the fields below do the rest.
    explicit CFakeVarHost(SVarHostStartup startup = {}) : CStandaloneVarHost(std::move(startup), 1) {}

    // Hands out the queued draws front first, one per call, and gives 0 for every draw once the
    // queue is empty: queuing {5, 9} yields 5, 9, 0, 0.
    int32_t DrawRandom() override {
        if (draws.empty()) return 0;
        int32_t draw = draws.front();
        draws.pop_front();
        return draw;
    }
    // The clock, window state and message layer size are read straight from the public fields, so
    // a test changes them between runs without any call.
    int64_t UnixTimeNow() override { return now; }
    bool IsFullscreen() override { return fullscreen; }
    bool IsMinimized() override { return minimized; }
    std::optional<SSizeF> CurrentMessageLayerSize() override { return messageLayerSize; }
    // Only the layer named messageLayerId has tags. Any other id gives nullopt, and so does the
    // matching id while messageTags is unset.
    std::optional<STagRecord> MessageLayerTags(std::string_view id) override {
        if (id != messageLayerId) return std::nullopt;
        return messageTags;
    }
    int32_t BacklogPageCount() override { return int32_t(backlogPages.size()); }
    // Pages are indexed from 0 into backlogPages, so with two pages, page 2 gives nullopt. The
    // negative check comes before the size_t cast, so -1 cannot wrap to a huge index.
    std::optional<STagRecord> BacklogPageTags(int32_t page) override {
        if (page < 0 || size_t(page) >= backlogPages.size()) return std::nullopt;
        return backlogPages[size_t(page)];
    }
    // A linear search that returns the first match, so with duplicate ids the later layers are
    // never found here, though ListLayers returns them all.
    std::optional<SLayerInfo> FindLayer(std::string_view id) override {
        for (const SLayerInfo& layer : layers) {
            if (layer.id == id) return layer;
        }
        return std::nullopt;
    }
    std::vector<SLayerInfo> ListLayers() override { return layers; }
    // Same first-match search as FindLayer, over sounds.
    std::optional<SSoundInfo> FindSound(std::string_view id) override {
        for (const SSoundInfo& sound : sounds) {
            if (sound.id == id) return sound;
        }
        return std::nullopt;
    }
    std::vector<SSoundInfo> ListSounds() override { return sounds; }
    // The flag only picks which list is returned; neither list is filtered or merged.
    std::vector<std::string> InstalledFontFamilies(bool monospace) override {
        return monospace ? monospaceFonts : fonts;
    }

    // Consumed from the front by DrawRandom; an empty queue means every draw is 0.
    std::deque<int32_t> draws;
    int64_t now = 0;
    bool fullscreen = false;
    bool minimized = false;
    std::optional<SSizeF> messageLayerSize;
    std::string messageLayerId = "message0";
    std::optional<STagRecord> messageTags;
    std::vector<STagRecord> backlogPages;
    std::vector<SLayerInfo> layers;
    std::vector<SSoundInfo> sounds;
    std::vector<std::string> fonts;
    std::vector<std::string> monospaceFonts;
};

// Runs a var tag with these attributes, in this order.
inline void RunVar(IVarHost& host, const CScriptBlock::CAttributes& attributes) {
    // A fresh command per call, so attributes of an earlier RunVar never carry over.
    CScriptBlock command("var", 1);
    command.SetAttributes(attributes);
    CVarTag::Run(command, host);
}

// Sets TZ for the test and restores it.
class CTimeZoneScope {
public:
    // The old TZ is kept only when it was set. tzset runs after setenv so the C library's
    // local-time conversions use the new zone at once.
    explicit CTimeZoneScope(const char* zone) {
        if (const char* saved = getenv("TZ")) m_saved = saved;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Puts TZ back as found: the saved value, or no variable at all when there was none, so a test
    // run without TZ leaves it unset rather than empty. tzset then reloads the zone.
    ~CTimeZoneScope() {
        if (m_saved) {
            setenv("TZ", m_saved->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // Not copyable, since each copy would restore TZ again on destruction.
    CTimeZoneScope(const CTimeZoneScope&) = delete;
    CTimeZoneScope& operator=(const CTimeZoneScope&) = delete;

private:
    std::optional<std::string> m_saved;
};

// A fresh folder below the test temporary folder, removed with its contents.
class CTempDir {
public:
    // mkdtemp fills the XXXXXX in place. On failure m_path stays empty, so Path() returns an empty
    // string and the destructor removes nothing.
    CTempDir() {
        std::string pattern = testing::TempDir() + "korvane_engine_XXXXXX";
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    // The error_code overload keeps remove_all from throwing out of the destructor; a failed
    // removal is silently left behind.
    ~CTempDir() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // Creates any missing parent folders, so a name like "data/a.iet" works in a fresh folder. The
    // bytes are written in binary, unchanged, and the full path is returned for handing to the
    // code under test.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path path = std::filesystem::path(m_path) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

private:
    std::string m_path;
};

}  // namespace korvane
