// The save-file container: a 12-byte header and a zlib-compressed payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "save/serializer.h"

namespace korvane {

// The type letter at offset 3.
enum class ESaveKind : char {
    Game = 'S',
    Global = 'G',
    System = 'X',
};

// File layout, integers little-endian:
//   0  3  "BOW"
//   3  1  type letter
//   4  4  version (1000-1099; written as 1002)
//   8  4  length of the uncompressed payload (versions from 1002 on)
//  12  .. the payload as one zlib stream (window bits 15, memory level 8,
//         default strategy, any level), nothing after it
// Versions 1000 and 1001 carry the payload uncompressed from offset 8;
// 1000 in the raw layout, every later version in the save-file layout.
inline constexpr uint32_t kSaveVersion = 1002;
inline constexpr size_t kSaveHeaderSize = 12;
// Larger payloads are refused on both sides: a save holds variables, tag
// records and a backlog, a few megabytes at most, while a stated length is
// untrusted and a small zlib stream can inflate to any size.
inline constexpr uint32_t kMaxSavePayload = 64u << 20;
// Covers zlib's bound for a payload of that size (it adds under 1/1000).
inline constexpr size_t kMaxSaveFileSize = kSaveHeaderSize + kMaxSavePayload + (kMaxSavePayload >> 10) + 64;

struct SSaveContents {
    ESaveKind kind = ESaveKind::Game;
    uint32_t version = 0;
    ESerialLayout layout = ESerialLayout::SaveFile;
    std::vector<uint8_t> payload;
};

// The whole file for `payload`, into `file` (its capacity reused).
// Compresses into a buffer of zlib's bound for the payload, so an
// incompressible payload is kept whole. True on failure (a payload over
// kMaxSavePayload, a zlib error), with `error` set and `file` empty.
bool EncodeSaveContainer(ESaveKind kind, std::span<const uint8_t> payload, std::vector<uint8_t>& file,
                         std::string& error);

// Checks the header and unpacks the payload: a file of at most
// kMaxSaveFileSize bytes, the magic, a known type
// letter, the version range, the stated length (at most kMaxSavePayload),
// a zlib stream that ends exactly at the end of the file and inflates to
// exactly that length. True on failure, with `error` saying what is wrong;
// `out` is only written on success.
bool DecodeSaveContainer(std::span<const uint8_t> file, SSaveContents& out, std::string& error);

// "game", "global" or "system".
const char* SaveKindName(ESaveKind kind);

}  // namespace korvane
