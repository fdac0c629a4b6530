// Links in text: link, /link, linkreset, linkenable, linkdisable. None of them waits.
#include "engine/korvane.h"
#include "engine/message_layers.h"
#include "engine/tags/tag_attributes.h"
#include "text/linkable_text_layer.h"

namespace korvane {

namespace {

CLinkableTextLayer* LinkLayer(SMessageLayerState* state) {
    return state ? dynamic_cast<CLinkableTextLayer*>(state->layer.get()) : nullptr;
}

}  // namespace

// link: the text printed until "/link" runs this tag as an event handler
// when clicked ("file" defaults to the current scenario).
void CKorvane::TagLink(CScriptBlock& command, bool restoring) {
    CLinkableTextLayer* layer = LinkLayer(MessageLayerFor(command));
    if (!layer) return;
    CScriptBlock handler = command;
    if (!HasAttr(handler, "file")) handler.SetAttribute("file", m_caret.file);
    layer->BeginLink([this, handler]() { RunEventHandler(handler); });
    // The record keeps the file, so a restored page links where this one did.
    RecordText(handler, restoring);
}

void CKorvane::TagLinkEnd(CScriptBlock& command, bool restoring) {
    CLinkableTextLayer* layer = LinkLayer(MessageLayerFor(command));
    if (!layer) return;
    layer->EndLink();
    RecordText(command, restoring);
}

// linkreset, linkenable: every link of the page reacts again.
void CKorvane::TagLinkEnable(CScriptBlock& command, bool /*restoring*/) {
    if (CLinkableTextLayer* layer = LinkLayer(MessageLayerFor(command))) layer->EnableLinks();
}

void CKorvane::TagLinkDisable(CScriptBlock& command, bool /*restoring*/) {
    if (CLinkableTextLayer* layer = LinkLayer(MessageLayerFor(command))) layer->DisableLinks();
}

}  // namespace korvane
