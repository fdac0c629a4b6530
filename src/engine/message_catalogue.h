// The message catalogue: built-in messages in Japanese (the default, byte for
// byte) or English, looked up by their Japanese text where they are reported.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korvane {

enum class EMessageLanguage {
    Japanese = 0,  // the messages as the engine has always reported them
    English = 1,
};

// Process-wide, like the engine character set: chosen once at start-up
// ("--messages", "KORVANE_MESSAGES"). Japanese until set.
EMessageLanguage GetMessageLanguage();
void SetMessageLanguage(EMessageLanguage language);
// "ja" or "en" (exactly); false for any other name.
bool MessageLanguageFromName(std::string_view name, EMessageLanguage* language);

// One entry: the Japanese text (UTF-8) and its English text; `%s` marks a
// part filled in by the report.
struct SMessageEntry {
    const char* japanese;
    const char* english;
};
std::span<const SMessageEntry> MessageCatalogue();

// `utf8Japanese` (a catalogue text, its parts filled in or not) in the
// selected language, as UTF-8; a text missing from the catalogue is
// returned as given.
std::string BuiltinMessage(std::string_view utf8Japanese);
// The same, in the engine character set: what report sites put in logs,
// error reports and message boxes.
std::string BuiltinEngineText(std::string_view utf8Japanese);
// A whole message as reported, in the engine character set, possibly with
// parts filled in: its English text when English is selected and it is a
// catalogue message; otherwise (Japanese selected, or any other text) it is
// returned unchanged, so script text is never rewritten.
std::string LocaliseEngineMessage(std::string_view engineText);
// A log line "place(line): message" (parser warnings): the message after
// the first "(digits): " localised as above; other lines are whole messages.
std::string LocalisePositionedMessage(std::string_view engineText);

// Selects a language for the life of the scope (tests, tools).
class CMessageLanguageScope {
public:
    explicit CMessageLanguageScope(EMessageLanguage language) : m_saved(GetMessageLanguage()) {
        SetMessageLanguage(language);
    }
    ~CMessageLanguageScope() { SetMessageLanguage(m_saved); }
    CMessageLanguageScope(const CMessageLanguageScope&) = delete;
    CMessageLanguageScope& operator=(const CMessageLanguageScope&) = delete;

private:
    EMessageLanguage m_saved;
};

}  // namespace korvane
