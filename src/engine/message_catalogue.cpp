// The message catalogue: lookup of built-in messages by their Japanese text.
#include "engine/message_catalogue.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "fs/charset.h"
#include "fs/encoding.h"

namespace korvane {

namespace {

// Each KORVANE_MESSAGE line of the .inc file expands to one {japanese, english} initialiser, so
// kEntries holds the entries in the order they are listed there; the macro is undefined right
// after so it does not leak.
#define KORVANE_MESSAGE(japanese, english) {japanese, english},
constexpr SMessageEntry kEntries[] = {
#include "engine/message_catalogue.inc"
};
#undef KORVANE_MESSAGE

// The same marker splits both the Japanese and the English text, so fills go into the English text
// in the order their placeholders appear.
constexpr std::string_view kPlaceholder = "%s";

// Atomic so any thread can read the language without a lock; it starts as Japanese.
std::atomic<EMessageLanguage> g_language{EMessageLanguage::Japanese};

// The parts of a text around its placeholders.
std::vector<std::string_view> SplitAtPlaceholders(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t from = 0;
    // Always yields one part more than there are markers: "a%sb%s" gives "a", "b" and an empty
    // last part, and a text without a marker gives the text itself.
    for (size_t at = text.find(kPlaceholder); at != std::string_view::npos; at = text.find(kPlaceholder, from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + kPlaceholder.size();
    }
    parts.push_back(text.substr(from));
    return parts;
}

// The catalogue as the engine reports it in one character set: each
// Japanese text cut at its placeholders and converted.
struct SEngineEntry {
    std::vector<std::string> parts;  // one more than the placeholders
    const char* english;
};

class CEngineCatalogue {
public:
    explicit CEngineCatalogue(ECharset charset) {
        // The conversion runs under a scope of `charset`, so the stored parts are in the character
        // set this catalogue serves rather than whichever one is current.
        CEngineCharsetScope scope(charset);
        for (const SMessageEntry& entry : kEntries) {
            SEngineEntry converted{{}, entry.english};
            for (std::string_view part : SplitAtPlaceholders(entry.japanese)) converted.parts.push_back(FromUtf8(part));
            // A text without placeholders goes into the exact-match map; the rest become templates
            // that are tried one by one.
            if (converted.parts.size() == 1) {
                m_whole.emplace(converted.parts[0], entry.english);
            } else {
                m_templates.push_back(std::move(converted));
            }
        }
    }

    // The English text of `text`, or false when it is no catalogue message.
    bool Find(std::string_view text, std::string& english) const {
        // Exact matches are tried first; among templates, the first in catalogue order that
        // matches wins.
        if (auto found = m_whole.find(std::string(text)); found != m_whole.end()) {
            english = found->second;
            return true;
        }
        for (const SEngineEntry& entry : m_templates) {
            std::vector<std::string_view> fills;
            if (Match(entry.parts, text, fills)) {
                english = Fill(entry.english, fills);
                return true;
            }
        }
        return false;
    }

private:
    // `text` is parts[0] fill parts[1] fill … parts[n]; the last part is a
    // suffix, so a fill may hold the text of a later part.
    static bool Match(const std::vector<std::string>& parts, std::string_view text,
                      std::vector<std::string_view>& fills) {
        const std::string& first = parts.front();
        const std::string& last = parts.back();
        // Rejecting texts shorter than prefix plus suffix keeps `end` at or after `pos`, so no
        // substr below starts past its end.
        if (text.size() < first.size() + last.size()) return false;
        if (text.substr(0, first.size()) != first || text.substr(text.size() - last.size()) != last) return false;
        size_t pos = first.size();
        const size_t end = text.size() - last.size();
        for (size_t i = 1; i + 1 < parts.size(); ++i) {
            // The search is cut at `end`, so a middle part is never found inside the suffix, and
            // each part must lie after the previous one. Example: parts "Load ", " failed: ", ""
            // on "Load a.png failed: x" find the middle part at 10, giving fill "a.png", then pos
            // 19 and the last fill "x".
            size_t at = text.substr(0, end).find(parts[i], pos);
            if (at == std::string_view::npos) return false;
            fills.push_back(text.substr(pos, at - pos));
            pos = at + parts[i].size();
        }
        fills.push_back(text.substr(pos, end - pos));
        return true;
    }

    static std::string Fill(std::string_view english, const std::vector<std::string_view>& fills) {
        std::vector<std::string_view> parts = SplitAtPlaceholders(english);
        // Fills go in by position; a missing fill leaves its placeholder empty and any extra fills
        // are dropped.
        std::string text(parts[0]);
        for (size_t i = 1; i < parts.size(); ++i) {
            if (i - 1 < fills.size()) text += fills[i - 1];
            text += parts[i];
        }
        return text;
    }

    std::unordered_map<std::string, const char*> m_whole;
    std::vector<SEngineEntry> m_templates;
};

// One converted catalogue per character set, made on first use.
const CEngineCatalogue& CatalogueFor(ECharset charset) {
    // The mutex guards the map; a returned reference stays valid after later insertions because
    // each catalogue sits behind its own unique_ptr and none is ever removed.
    static std::mutex mutex;
    static std::unordered_map<int, std::unique_ptr<CEngineCatalogue>> catalogues;
    std::lock_guard<std::mutex> lock(mutex);
    auto& catalogue = catalogues[int(charset)];
    // Built under the lock, so two threads asking first for the same character set build it only
    // once.
    if (!catalogue) catalogue = std::make_unique<CEngineCatalogue>(charset);
    return *catalogue;
}

}  // namespace

EMessageLanguage GetMessageLanguage() { return g_language.load(); }

void SetMessageLanguage(EMessageLanguage language) { g_language.store(language); }

bool MessageLanguageFromName(std::string_view name, EMessageLanguage* language) {
    if (name == "ja") {
        *language = EMessageLanguage::Japanese;
    } else if (name == "en") {
        *language = EMessageLanguage::English;
    } else {
        return false;
    }
    return true;
}

std::span<const SMessageEntry> MessageCatalogue() { return kEntries; }

std::string BuiltinMessage(std::string_view utf8Japanese) {
    // With Japanese selected no catalogue is built or searched.
    if (GetMessageLanguage() != EMessageLanguage::English) return std::string(utf8Japanese);
    std::string english;
    // The UTF-8 catalogue is used because the argument is UTF-8; the English text comes back as
    // UTF-8.
    if (CatalogueFor(ECharset::Utf8).Find(utf8Japanese, english)) return english;
    return std::string(utf8Japanese);
}

std::string BuiltinEngineText(std::string_view utf8Japanese) { return FromUtf8(BuiltinMessage(utf8Japanese)); }

std::string LocaliseEngineMessage(std::string_view engineText) {
    if (GetMessageLanguage() != EMessageLanguage::English) return std::string(engineText);
    std::string english;
    // The catalogue of the current engine character set, matching the text in the form it was
    // reported.
    if (CatalogueFor(GetEngineCharset()).Find(engineText, english)) return english;
    return std::string(engineText);
}

std::string LocalisePositionedMessage(std::string_view engineText) {
    if (GetMessageLanguage() != EMessageLanguage::English) return std::string(engineText);
    // "name(123): message": the message starts after the first such position.
    for (size_t open = engineText.find('('); open != std::string_view::npos; open = engineText.find('(', open + 1)) {
        // Example: in "a.iet(12): text" the "(" at 5 is followed by digits up to 8 and then "): ",
        // so only "text" from 11 on is localised and "a.iet(12): " is kept as is; a "(" with no
        // digits after it, as in "f(x)(3): ", is skipped.
        size_t pos = open + 1;
        while (pos < engineText.size() && engineText[pos] >= '0' && engineText[pos] <= '9') ++pos;
        if (pos == open + 1 || engineText.substr(pos, 3) != "): ") continue;
        const size_t start = pos + 3;
        return std::string(engineText.substr(0, start)) + LocaliseEngineMessage(engineText.substr(start));
    }
    // With no "(digits): " anywhere, the whole line is treated as one message.
    return LocaliseEngineMessage(engineText);
}

}  // namespace korvane
