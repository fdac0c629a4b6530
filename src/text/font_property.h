// CFontProperty: a message layer's text style record, read from tag attributes, saved and written as text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "save/serializable.h"
#include "text/text_style.h"

namespace korvane {

// Finds a tag attribute by name; nullopt when the tag does not carry it.
// A plain function keeps the text subsystem free of the script library.
using FAttributeLookup = std::function<std::optional<std::string>(std::string_view name)>;

// One text style record as tags set it, save files store it and the
// backlog keeps it as a line of text.
class CFontProperty : public ISerializable {
public:
    CFontProperty() = default;
    explicit CFontProperty(const STextStyle& initial) : style(initial) {}

    // Replaces the field of every record attribute that `find` returns and
    // leaves the others. Reals are read like strtod, integers like strtol
    // (base 10), colours like strtoul (base 16, "0x" allowed); alpha is
    // 0..255 and scales are percent; unknown "layermode" or "align" names
    // change nothing; "style" replaces all flags with the named ones.
    void SetFromAttributes(const FAttributeLookup& find);

    // Numbered fields of the serialization stream; Deserialize keeps the
    // current value of every field the payload lacks.
    void Serialize(CSerializer& serializer) const override;
    void Deserialize(CSerializer& serializer) override;

    // The record as the data of a "font" tag: "font", then ",name,value"
    // for every attribute. Reals are the shortest decimal text that reads
    // back to the same float; style flag names are joined by "\,".
    std::string ToText() const;

    // Splits a text of ToText's form into (name, value) pairs. Commas
    // separate; a backslash makes the next character literal and is dropped
    // (so "shadow\,bold" is one value "shadow,bold"); multi-byte characters
    // of the engine character set are taken whole. Empty unless the first
    // piece is "font"; a last name without a value is dropped.
    static std::vector<std::pair<std::string, std::string>> ParseText(std::string_view text);

    STextStyle style;
};

}  // namespace korvane
