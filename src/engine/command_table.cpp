// The command map: every built-in tag name and its handler, in catalogue
// order; names that share a handler sit together.
#include "engine/korvane.h"

namespace korvane {

namespace {

// One row of the registration table: a tag name as a string literal and the CKorvane member
// function that runs it. The literal lives for the whole program, so the pointer needs no copy.
struct SCommandEntry {
    const char* name;
    CKorvane::CHandler handler;
};

}  // namespace

// Fills m_commands from the table below, and a tag name reaches a handler only if it is listed
// here. Names that share a handler all call the same member function, so any difference between
// them is left to that handler: "if", "elseif" and "loop" go to TagIf, and "seplay", "sefadein"
// and "voice" go to TagEffectPlay.
void CKorvane::RegisterCommands() {
    // The table is static and const, so it is built once and shared by every call. Its row order
    // is only for reading, since m_commands decides both lookup and the order CommandNames
    // returns. End tags such as "/ruby", "/font" and "/tweenset" are registered as names of their
    // own, with the slash, beside their opening tags.
    static const SCommandEntry kCommands[] = {
        {"\vgoto", &CKorvane::TagGoto},
        {"jump", &CKorvane::TagJump},
        {"call", &CKorvane::TagCall},
        {"return", &CKorvane::TagReturn},
        {"exit", &CKorvane::TagExit},
        {"stop", &CKorvane::TagStop},
        {"if", &CKorvane::TagIf},
        {"elseif", &CKorvane::TagIf},
        {"loop", &CKorvane::TagIf},
        {"tag", &CKorvane::TagTag},
        {"macroadd", &CKorvane::TagMacroAdd},
        {"macrodel", &CKorvane::TagMacroDel},
        {"reset", &CKorvane::TagReset},
        {"debug", &CKorvane::TagDebug},
        {"debugprint", &CKorvane::TagDebugPrint},
        {"debugreload", &CKorvane::TagDebugReload},
        {"var", &CKorvane::TagVar},
        {"wait", &CKorvane::TagWait},
        {"automode", &CKorvane::TagAutoMode},
        {"skip", &CKorvane::TagSkip},
        {"alreadyread", &CKorvane::TagAlreadyRead},
        {"hide", &CKorvane::TagHide},
        {"rclick", &CKorvane::TagRightClick},
        {"avoid", &CKorvane::TagAvoid},
        {"setonclick", &CKorvane::TagSetOnEvent},
        {"setonrollover", &CKorvane::TagSetOnEvent},
        {"setonrollout", &CKorvane::TagSetOnEvent},
        {"setondragin", &CKorvane::TagSetOnEvent},
        {"setondrag", &CKorvane::TagSetOnEvent},
        {"setondragout", &CKorvane::TagSetOnEvent},
        {"setonpush", &CKorvane::TagSetOnEvent},
        {"setonsoundfinish", &CKorvane::TagSetOnEvent},
        {"setonautomodein", &CKorvane::TagSetOnEvent},
        {"setonautomodeout", &CKorvane::TagSetOnEvent},
        {"setoncommandskipin", &CKorvane::TagSetOnEvent},
        {"setoncommandskipout", &CKorvane::TagSetOnEvent},
        {"setoncontrolskipin", &CKorvane::TagSetOnEvent},
        {"setoncontrolskipout", &CKorvane::TagSetOnEvent},
        {"setonhidein", &CKorvane::TagSetOnEvent},
        {"setonhideout", &CKorvane::TagSetOnEvent},
        {"setonbacklogin", &CKorvane::TagSetOnEvent},
        {"setonbacklogout", &CKorvane::TagSetOnEvent},
        {"setonwindowbutton", &CKorvane::TagSetOnEvent},
        {"setondirchg", &CKorvane::TagSetOnEvent},
        {"delonclick", &CKorvane::TagDelOnEvent},
        {"delonrollover", &CKorvane::TagDelOnEvent},
        {"delonrollout", &CKorvane::TagDelOnEvent},
        {"delondragin", &CKorvane::TagDelOnEvent},
        {"delondrag", &CKorvane::TagDelOnEvent},
        {"delondragout", &CKorvane::TagDelOnEvent},
        {"delonpush", &CKorvane::TagDelOnEvent},
        {"delonsoundfinish", &CKorvane::TagDelOnEvent},
        {"delonautomodein", &CKorvane::TagDelOnEvent},
        {"delonautomodeout", &CKorvane::TagDelOnEvent},
        {"deloncommandskipin", &CKorvane::TagDelOnEvent},
        {"deloncommandskipout", &CKorvane::TagDelOnEvent},
        {"deloncontrolskipin", &CKorvane::TagDelOnEvent},
        {"deloncontrolskipout", &CKorvane::TagDelOnEvent},
        {"delonhidein", &CKorvane::TagDelOnEvent},
        {"delonhideout", &CKorvane::TagDelOnEvent},
        {"delonbacklogin", &CKorvane::TagDelOnEvent},
        {"delonbacklogout", &CKorvane::TagDelOnEvent},
        {"delonwindowbutton", &CKorvane::TagDelOnEvent},
        {"delondirchg", &CKorvane::TagDelOnEvent},
        {"lyc", &CKorvane::TagLayerCreate},
        {"lydel", &CKorvane::TagLayerDelete},
        {"animedel", &CKorvane::TagLayerDelete},
        {"lyrename", &CKorvane::TagLayerRename},
        {"lyprop", &CKorvane::TagLayerProperty},
        {"lyevent", &CKorvane::TagLayerEvent},
        {"lydrag", &CKorvane::TagLayerDrag},
        {"lysave", &CKorvane::TagLayerSave},
        {"lytween", &CKorvane::TagLayerTween},
        {"lytweendel", &CKorvane::TagLayerTweenDelete},
        {"tweenset", &CKorvane::TagTweenSet},
        {"/tweenset", &CKorvane::TagTweenSetEnd},
        {"flip", &CKorvane::TagFlip},
        {"trans", &CKorvane::TagTransition},
        {"lyedit", &CKorvane::TagLayerEdit},
        {"keyconfig", &CKorvane::TagKeyConfig},
        {"mouse", &CKorvane::TagMouse},
        {"ime", &CKorvane::TagIme},
        {"print", &CKorvane::TagPrint},
        {"rt", &CKorvane::TagNewLine},
        {"rp", &CKorvane::TagNewPage},
        {"@", &CKorvane::TagClickWait},
        {"ruby", &CKorvane::TagRuby},
        {"/ruby", &CKorvane::TagRubyEnd},
        {"prohibit", &CKorvane::TagProhibit},
        {"indent", &CKorvane::TagIndent},
        {"wordparts", &CKorvane::TagWordParts},
        {"chgmsg", &CKorvane::TagChangeMessage},
        {"/chgmsg", &CKorvane::TagChangeMessageEnd},
        {"glyph", &CKorvane::TagGlyph},
        {"scetween", &CKorvane::TagSceneTween},
        {"splay", &CKorvane::TagMusicPlay},
        {"sfadein", &CKorvane::TagMusicPlay},
        {"sstop", &CKorvane::TagMusicStop},
        {"sfadeout", &CKorvane::TagMusicStop},
        {"sxfade", &CKorvane::TagMusicCrossFade},
        {"sfade", &CKorvane::TagMusicFade},
        {"span", &CKorvane::TagMusicPan},
        {"seplay", &CKorvane::TagEffectPlay},
        {"sefadein", &CKorvane::TagEffectPlay},
        {"voice", &CKorvane::TagEffectPlay},
        {"sestop", &CKorvane::TagEffectStop},
        {"sefadeout", &CKorvane::TagEffectStop},
        {"sefade", &CKorvane::TagEffectFade},
        {"sepan", &CKorvane::TagEffectPan},
        {"/voice", &CKorvane::TagVoiceEnd},
        {"fontdefault", &CKorvane::TagFontDefault},
        {"fontinit", &CKorvane::TagFontInit},
        {"font", &CKorvane::TagFont},
        {"/font", &CKorvane::TagFontEnd},
    };
    // Each literal becomes a key of m_commands, paired with its member-function pointer; lookup by
    // tag name works only after this loop has run.
    for (const SCommandEntry& entry : kCommands) m_commands.emplace(entry.name, entry.handler);
}

// Copies every registered name in the iteration order of m_commands, not the table's order. The
// result is empty until RegisterCommands has run, and it is a snapshot that later registrations do
// not change.
std::vector<std::string> CKorvane::CommandNames() const {
    std::vector<std::string> names;
    // Reserving the final size up front means the loop below never reallocates the vector.
    names.reserve(m_commands.size());
    // Only the name is copied; the handler stays inside m_commands.
    for (const auto& entry : m_commands) names.push_back(entry.first);
    return names;
}

}  // namespace korvane
