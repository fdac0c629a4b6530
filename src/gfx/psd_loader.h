// CPsdLoader: the merged image and the layer records of Photoshop documents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gfx/graphics_renderer.h"
#include "gfx/image_loader.h"

namespace korvane {

// Takes 8-bit RGB documents with 3 or 4 channels, raw or PackBits.
class CPsdLoader final : public IImageLoader {
public:
    // One layer of a document, ready to become an image layer: the display
    // tree lives above this library, so the caller makes the layer itself.
    class CLayerRecord {
    public:
        int m_left = 0;
        int m_top = 0;
        int m_mode = 0;        // layer mode: 0 normal, 2 multiply, 4 screen
        float m_alpha = 1.0f;  // layer opacity ÷ 255
        std::shared_ptr<ISurface> m_surface;  // (right − left) × (bottom − top)
    };
    using CLayerList = std::vector<std::pair<std::string, CLayerRecord>>;

    const std::vector<std::string>& GetExtensions() const override;
    // The merged image: kind 1 for 3 channels, kind 2 for 4.
    bool Load(ISurface& surface, CFile& file, CImageMetadata& metadata) override;
    bool LoadFromMemory(ISurface& surface, const uint8_t* data, size_t size) const;
    // The layer records in file order, each with a surface of its own made
    // by `renderer`; `width` and `height` receive the document size. A user
    // mask channel fails the whole load. Returns true on failure, leaving
    // `layers` empty.
    bool LoadLayers(CFile& file, IGraphicsRenderer& renderer, int& width, int& height, CLayerList& layers) const;
    bool LoadLayersFromMemory(const uint8_t* data, size_t size, IGraphicsRenderer& renderer, int& width, int& height,
                              CLayerList& layers) const;

    // Whether semi-transparent pixels of the merged image lose the white
    // matte Photoshop blends them with (on by default).
    bool GetUnmatte() const { return m_unmatte; }
    void SetUnmatte(bool unmatte) { m_unmatte = unmatte; }

private:
    bool m_unmatte = true;
};

}  // namespace korvane
