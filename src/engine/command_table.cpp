// The command map: every built-in tag name and its handler, in catalogue
// order; names that share a handler sit together.
#include "engine/korvane.h"

namespace korvane {

namespace {

struct SCommandEntry {
    const char* name;
    CKorvane::CHandler handler;
};

}  // namespace

void CKorvane::RegisterCommands() {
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
        {"setonclick", &CKorvane::TagSetOnLayerEvent},
        {"setonrollover", &CKorvane::TagSetOnLayerEvent},
        {"setonrollout", &CKorvane::TagSetOnLayerEvent},
        {"setondragin", &CKorvane::TagSetOnLayerEvent},
        {"setondrag", &CKorvane::TagSetOnLayerEvent},
        {"setondragout", &CKorvane::TagSetOnLayerEvent},
        {"delonclick", &CKorvane::TagDelOnLayerEvent},
        {"delonrollover", &CKorvane::TagDelOnLayerEvent},
        {"delonrollout", &CKorvane::TagDelOnLayerEvent},
        {"delondragin", &CKorvane::TagDelOnLayerEvent},
        {"delondrag", &CKorvane::TagDelOnLayerEvent},
        {"delondragout", &CKorvane::TagDelOnLayerEvent},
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
        {"fontdefault", &CKorvane::TagFontDefault},
        {"fontinit", &CKorvane::TagFontInit},
        {"font", &CKorvane::TagFont},
        {"/font", &CKorvane::TagFontEnd},
    };
    for (const SCommandEntry& entry : kCommands) m_commands.emplace(entry.name, entry.handler);
}

}  // namespace korvane
