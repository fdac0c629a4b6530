// CKorvaneLayer: factories, animator and busy state.
#include "display/korvane_layer.h"

#include "display/image_layer.h"

namespace korvane {

std::shared_ptr<CKorvaneLayer> CKorvaneLayer::CreateGroup(std::shared_ptr<CDisplayContext> context) {
    // The kGroup constructor gives the new layer a property holder as its first page, so the group
    // starts with no children and default properties.
    return std::make_shared<CKorvaneLayer>(std::move(context), kGroup);
}

std::shared_ptr<CKorvaneLayer> CKorvaneLayer::CreateContent(std::shared_ptr<CDisplayContext> context,
                                                            std::shared_ptr<ILayer> content) {
    auto layer = std::make_shared<CKorvaneLayer>(std::move(context), kContent);
    // SetContent ignores a null content, which leaves the layer with bare display objects as pages
    // instead of failing.
    layer->SetContent(std::move(content));
    return layer;
}

std::shared_ptr<CKorvaneLayer> CKorvaneLayer::CreateImage(std::shared_ptr<CDisplayContext> context,
                                                          std::shared_ptr<ISurface> image) {
    auto content = std::make_shared<CLayer>(context);
    // The content gets its image before it is handed over, so both pages of the holder start out
    // sharing this one content.
    content->SetImage(std::move(image));
    return CreateContent(std::move(context), std::move(content));
}

std::shared_ptr<CKorvaneLayer> CKorvaneLayer::CreateWrapper(std::shared_ptr<CDisplayContext> context,
                                                            std::shared_ptr<IDisplayObject> wrapped,
                                                            bool directEdit) {
    auto layer = std::make_shared<CKorvaneLayer>(std::move(context), kWrapper);
    layer->SetWrapped(std::move(wrapped));
    layer->SetDirectEdit(directEdit);
    return layer;
}

std::shared_ptr<IDisplayObject> CKorvaneLayer::Clone(bool copy) const {
    std::shared_ptr<CKorvaneLayer> clone;
    // A group clone copies nothing from this one unless `copy` is set. A content clone gets a
    // clone of the shown content; if that clone is not an ILayer, the cast yields null and
    // SetContent leaves the clone with bare pages.
    switch (GetKind()) {
    case kGroup:
        clone = CreateGroup(GetContext());
        if (copy) {
            clone->CopyGroupFrom(*this);
        }
        break;
    case kContent:
        clone = std::make_shared<CKorvaneLayer>(GetContext(), kContent);
        if (const auto content = GetForeContent()) {
            clone->SetContent(std::dynamic_pointer_cast<ILayer>(content->Clone(copy)));
        }
        break;
    case kWrapper:
        // A wrapper clone wraps a clone of the shown page and keeps the direct-edit setting.
        clone = CreateWrapper(GetContext(), GetForePage().Clone(copy), GetDirectEdit());
        break;
    }
    return clone;
}

void CKorvaneLayer::Render(const CMatrix2D& parent, float parentAlpha) {
    if (m_animator) {
        // The animator advances once per Render, before the pages draw, and the layer is marked
        // content-dirty on every such frame, whether or not the animator changed anything.
        m_animator->Advance();
        AddDirty(kDirtyContent);
    }
    CLayerSet::Render(parent, parentAlpha);
}

bool CKorvaneLayer::IsBusy(bool backPage) const { return m_animator != nullptr || CLayerSet::IsBusy(backPage); }

}  // namespace korvane
