// The tag catalogue for tools: names, known attributes, file and position attributes.
#include "engine/tags/tag_catalogue.h"

namespace korvane {

namespace {

// Attribute sets shared by several tags.
#define KV_LAYER_PROPERTIES                                                                                      \
    "left top alpha anchorx anchory rotate xscale yscale reversex reversey clip layermode negative grayscale " \
    "colormultiply visible clickablethreshold draggable dragarea intermediate_render intermediate_render_mask "
// Each shared set ends with a space so that adjacent literals such as "id " KV_HANDLER join into
// one list with the words still separated; KV_HANDLER holds the attributes that name a handler
// position and is appended by lyevent and lytween.
#define KV_HANDLER "file label call handler "
// Adds id, key, keyrepeat and penetration to the handler attributes and is the attribute list of
// every seton… tag, all of which name a position.
#define KV_EVENT "file label call handler id key keyrepeat penetration "
// Shared word for word by fontdefault, fontinit and font, so a change here changes all three.
#define KV_FONT                                                                                                  \
    "left top width height entirealpha entireanchorx entireanchory entirerotate alpha rotate size rubysize "    \
    "spacetop spacemiddle spacebottom kerning rubykerning entirexscale entireyscale xscale yscale color "       \
    "shadowcolor outlinecolor face rubyface anchorcenter visible vertical hung layermode align style stack "
// Shared by seplay, sefadein and voice; the other sound tags list their attributes directly.
#define KV_SOUND "id file loop gain pan time skippable "

// Fields follow STagInfo: name, attribute list, file attributes, whether the tag names a position.
// The order is the search order of FindTagInfo, so an earlier entry hides a later one of the same
// name. Every attribute named in a files list also appears in that entry's attribute list, or the
// entry accepts any through "*"; an entry with "*" says nothing about which attributes the tag
// actually uses. The #undef lines after the table keep the macros out of the rest of the file.
constexpr STagInfo kTags[] = {
    // Interpreter and control flow.
    {"\vgoto", "*", "", false},
    {"jump", "file label", "file:script", true},
    {"call", "file label", "file:script", true},
    {"return", "", "", false},
    {"exit", "", "", false},
    {"stop", "", "", false},
    {"if", "estimate", "", false},
    {"elseif", "estimate", "", false},
    {"loop", "estimate", "", false},
    {"tag", "data", "", false},
    {"macroadd", "file", "file:script", false},
    {"macrodel", "file", "", false},
    {"reset", "", "", false},
    {"debug", "mode level server server_root", "", false},
    {"debugprint", "level data", "", false},
    {"debugreload", "dialog", "", false},
    {"lua", "script", "", false},
    {"var", "*", "", false},
    // Reading state, waits and event handlers.
    {"@", "", "", false},
    {"wait", "time input se video scenario", "", false},
    {"automode", "layer stopbyclick stopbystop syncse allow", "", false},
    {"skip", "allow unread", "", false},
    {"alreadyread", "mode", "", false},
    {"hide", "allow window", "", false},
    {"rclick", "allow file", "file:script", false},
    {"avoid", "file windowbutton", "file:image", false},
    {"exec", "command mode", "", false},
    {"setonclick", KV_EVENT, "file:script", true},
    {"setonrollover", KV_EVENT, "file:script", true},
    {"setonrollout", KV_EVENT, "file:script", true},
    {"setondragin", KV_EVENT, "file:script", true},
    {"setondrag", KV_EVENT, "file:script", true},
    {"setondragout", KV_EVENT, "file:script", true},
    {"setonpush", KV_EVENT, "file:script", true},
    {"setonsoundfinish", KV_EVENT, "file:script", true},
    {"setonautomodein", KV_EVENT, "file:script", true},
    {"setonautomodeout", KV_EVENT, "file:script", true},
    {"setoncommandskipin", KV_EVENT, "file:script", true},
    {"setoncommandskipout", KV_EVENT, "file:script", true},
    {"setoncontrolskipin", KV_EVENT, "file:script", true},
    {"setoncontrolskipout", KV_EVENT, "file:script", true},
    {"setonhidein", KV_EVENT, "file:script", true},
    {"setonhideout", KV_EVENT, "file:script", true},
    {"setonbacklogin", KV_EVENT, "file:script", true},
    {"setonbacklogout", KV_EVENT, "file:script", true},
    {"setonwindowbutton", KV_EVENT, "file:script", true},
    {"setondirchg", KV_EVENT, "file:script", true},
    {"delonclick", "id key", "", false},
    {"delonrollover", "id key", "", false},
    {"delonrollout", "id key", "", false},
    {"delondragin", "id key", "", false},
    {"delondrag", "id key", "", false},
    {"delondragout", "id key", "", false},
    {"delonpush", "id key", "", false},
    {"delonsoundfinish", "id key", "", false},
    {"delonautomodein", "id key", "", false},
    {"delonautomodeout", "id key", "", false},
    {"deloncommandskipin", "id key", "", false},
    {"deloncommandskipout", "id key", "", false},
    {"deloncontrolskipin", "id key", "", false},
    {"deloncontrolskipout", "id key", "", false},
    {"delonhidein", "id key", "", false},
    {"delonhideout", "id key", "", false},
    {"delonbacklogin", "id key", "", false},
    {"delonbacklogout", "id key", "", false},
    {"delonwindowbutton", "id key", "", false},
    {"delondirchg", "id key", "", false},
    // Message text and fonts.
    {"print", "data", "", false},
    {"rt", "omitblankline", "", false},
    {"rp", "backlog", "", false},
    {"ruby", "text", "", false},
    {"/ruby", "", "", false},
    {"prohibit", "head foot", "", false},
    {"indent", "pair nest range", "", false},
    {"wordparts", "parts", "", false},
    {"chgmsg", "id stack layered", "", false},
    {"/chgmsg", "", "", false},
    {"glyph", "layer left top rplayer rpleft rptop homing", "", false},
    {"scetween", "*", "", false},
    {"scein", "*", "", false},
    {"sceout", "*", "", false},
    {"fontdefault", KV_FONT, "", false},
    {"fontinit", KV_FONT, "", false},
    {"font", KV_FONT, "", false},
    {"/font", "stack", "", false},
    // Backlog and links.
    {"backloglayer", "*", "", false},
    {"writebacklog", "mode", "", false},
    {"backlog", "allow includefont messagelayer layer hide clear command", "", false},
    {"link", "*", "file:script", true},
    {"/link", "", "", false},
    {"linkreset", "*", "", false},
    {"linkenable", "*", "", false},
    {"linkdisable", "*", "", false},
    // Layers, tweens, transitions, animation and sliders.
    {"lyc", "id file width height color mask economize " KV_LAYER_PROPERTIES, "file:image mask:image", false},
    {"lydel", "id", "", false},
    {"lyrename", "id to", "", false},
    {"lyprop", "id " KV_LAYER_PROPERTIES, "", false},
    {"lyevent", "id type mode penetration " KV_HANDLER, "file:script", true},
    {"lydrag", "id", "", false},
    {"lysave", "id file", "", false},
    {"lyedit", "*", "", false},
    {"lytween",
     "id param from to time msec delay ease loop repeat yoyo loopdelay delete sync " KV_HANDLER, "file:script",
     true},
    {"lytweendel", "id param", "", false},
    {"tweenset", "", "", false},
    {"/tweenset", "", "", false},
    {"flip", "", "", false},
    {"trans", "type time rule vague input", "rule:image", false},
    {"anime", "id mode file mask loop time " KV_LAYER_PROPERTIES, "file:image mask:image", false},
    {"animedel", "id", "", false},
    {"slider", "id x y width height background_path controller_path var_min var_max var_name",
     "background_path:image controller_path:image", false},
    {"uidel", "id", "", false},
    // Sound and video.
    {"splay", "file loop gain pan time", "file:sound", false},
    {"sfadein", "file loop gain pan time", "file:sound", false},
    {"sfadeout", "time", "", false},
    {"sstop", "time", "", false},
    {"sxfade", "file loop time gain pan", "file:sound", false},
    {"sfade", "time gain", "", false},
    {"span", "time pan", "", false},
    {"seplay", KV_SOUND, "file:sound", false},
    {"sefadein", KV_SOUND, "file:sound", false},
    {"sefadeout", "id time", "", false},
    {"sestop", "id time", "", false},
    {"sefade", "id time gain", "", false},
    {"sepan", "id time pan", "", false},
    {"voice", KV_SOUND, "file:sound", false},
    {"/voice", "", "", false},
    {"video", "id file skip loop delaymargin", "file:video", false},
    // Save data, Lua, input, network.
    {"save", "file", "", false},
    {"load", "file type time rule vague input", "rule:image", false},
    {"autosave", "allow", "", false},
    {"takess", "", "", false},
    {"savess", "file width height", "", false},
    {"calllua", "*", "", false},
    {"callnative", "module method param result", "", false},
    {"keyconfig", "role keys", "", false},
    {"mouse", "left top hide autohide", "", false},
    {"ime", "type left top width height default varname", "", false},
    {"httpget", "*", "", false},
    {"httppost", "*", "", false},
    {"unison", "file server appname id pass", "", false},
    // Window and system.
    {"caption", "data", "", false},
    {"dialog", "message title varname textfield textfieldsize", "", false},
    {"openbrowser", "url", "", false},
    {"file", "command src dst target", "", false},
    {"statusbar", "*", "", false},
    {"vibrate", "*", "", false},
    {"purchase", "*", "", false},
    {"trophy", "*", "", false},
};

#undef KV_LAYER_PROPERTIES
#undef KV_HANDLER
#undef KV_EVENT
#undef KV_FONT
#undef KV_SOUND

// Whole-word membership in a space-separated list: "id key" with "key" compares "id" (pos 0 to 2),
// then "key" (pos 3 to the end) and matches, while "ke" fails because each word is compared
// entire.
bool ListHas(std::string_view list, std::string_view word) {
    size_t pos = 0;
    // The trailing space the shared sets leave ends the loop with pos equal to the size, so it
    // yields no empty word; two spaces in a row would yield one.
    while (pos < list.size()) {
        size_t end = list.find(' ', pos);
        // The last word has no space after it.
        if (end == std::string_view::npos) end = list.size();
        if (list.substr(pos, end - pos) == word) return true;
        // After the last word pos passes the size by one, which also ends the loop.
        pos = end + 1;
    }
    // An empty list, as for return or flip, never enters the loop, so such a tag knows no
    // attribute.
    return false;
}

}  // namespace

// The span covers the static array, so it stays valid for the whole run and keeps the table order.
std::span<const STagInfo> TagCatalogue() { return kTags; }

// Linear scan in table order; the comparison is on the text, exact and case-sensitive, and an
// unknown name returns null.
const STagInfo* FindTagInfo(std::string_view name) {
    for (const STagInfo& info : kTags) {
        // Compares by building a string_view from info.name, so each table name must be
        // null-terminated, which string literals are.
        if (name == info.name) return &info;
    }
    return nullptr;
}

bool TagKnowsAttribute(const STagInfo& info, std::string_view attribute) {
    // Checked first, so an entry with "*" accepts any name, the empty one included.
    if (std::string_view(info.attributes) == "*") return true;
    // The empty name is refused before ListHas, which would otherwise match it against an empty
    // word left by two spaces in a row.
    return !attribute.empty() && ListHas(info.attributes, attribute);
}

}  // namespace korvane
