// CWave: the PCM formats it reads and the headers it refuses.
#include "media/wave.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fs/file.h"
#include "media_test_support.h"

namespace korvane {

namespace {

// failed starts true, so a file that cannot be opened reports failure without CWave::Open being
// called.
struct SOpened {
    bool failed = true;
    std::unique_ptr<CWave> wave;
};

SOpened OpenBytes(CTempDir& dir, const std::string& bytes) {
    dir.Write("sound.wav", bytes);
    CFile file;
    SOpened opened;
    opened.wave = std::make_unique<CWave>();
    if (file.Open(dir.Engine("sound.wav"))) return opened;
    // CWave::Open returns true on failure. The CFile is destroyed when this returns, while tests
    // go on reading through the wave.
    opened.failed = opened.wave->Open(file);
    return opened;
}

// Appends only the got bytes of each read and stops at the first read that returns 0.
std::string ReadAll(ISound& sound, size_t step) {
    std::string out;
    std::string buffer(step, '\0');
    for (size_t got; (got = sound.Read(buffer.data(), step)) > 0;) out.append(buffer, 0, got);
    return out;
}

}  // namespace

TEST(CWave, ReadsEveryPcmLayoutItAccepts) {
    struct SCase {
        uint16_t channels;
        uint16_t bits;
        uint32_t rate;
    };
    const SCase cases[] = {{1, 8, 11025}, {2, 8, 22050}, {1, 16, 44100}, {2, 16, 48000}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits, " << c.rate << " Hz");
        std::string data;
        // 40 frames of a byte pattern that changes at every byte, so lost or reordered bytes show.
        // Two channels of 16 bits give 160 bytes and a read step of 7 × 4 + 1 = 29 bytes.
        for (int i = 0; i < 40 * c.channels * c.bits / 8; ++i) data.push_back(char(i * 7 + 3));
        CTempDir dir;
        SOpened opened = OpenBytes(dir, Riff(Chunk("fmt ", PcmFormat(c.channels, c.rate, c.bits)) + Chunk("data", data)));
        ASSERT_FALSE(opened.failed);
        EXPECT_EQ(opened.wave->GetChannels(), c.channels);
        EXPECT_EQ(opened.wave->GetBitsPerSample(), c.bits);
        EXPECT_EQ(opened.wave->GetSampleRate(), int(c.rate));
        EXPECT_EQ(opened.wave->GetDataSize(), data.size());
        // Odd request sizes still deliver whole frames and every byte in order.
        EXPECT_EQ(ReadAll(*opened.wave, 7 * size_t(c.channels * c.bits / 8) + 1), data);
        // After Rewind, LoadAll must bring the data into memory, and reading again must give the
        // same bytes.
        ASSERT_FALSE(opened.wave->Rewind());
        ASSERT_FALSE(opened.wave->LoadAll());
        EXPECT_EQ(ReadAll(*opened.wave, 64), data);
    }
}

TEST(CWave, SkipsOddSizedChunksWithTheirPadByte) {
    // A 3-byte "LIST" chunk before "fmt " and a 5-byte one before "data":
    // each is followed by a pad byte that is not part of the next chunk id.
    const std::string data = Samples16({1000, -1000, 2000, -2000});
    CTempDir dir;
    SOpened opened = OpenBytes(dir, Riff(Chunk("LIST", "abc") + Chunk("fmt ", PcmFormat(2, 44100, 16)) +
                                         Chunk("junk", "12345") + Chunk("data", data)));
    ASSERT_FALSE(opened.failed);
    EXPECT_EQ(ReadAll(*opened.wave, 64), data);
}

TEST(CWave, DropsATrailingPartialFrame) {
    const std::string data = Samples16({1, 2, 3, 4}) + "x";  // 9 bytes of 4-byte frames
    CTempDir dir;
    SOpened opened = OpenBytes(dir, Riff(Chunk("fmt ", PcmFormat(2, 44100, 16)) + Chunk("data", data)));
    ASSERT_FALSE(opened.failed);
    // Nine bytes of 4-byte frames leave one stray byte: the data size rounds down to 8 and Read
    // never delivers the ninth.
    EXPECT_EQ(opened.wave->GetDataSize(), 8u);
    EXPECT_EQ(ReadAll(*opened.wave, 64), data.substr(0, 8));
}

TEST(CWave, KeepsDataInMemoryFromOpenUpToItsBound) {
    struct SCase {
        const char* name;
        uint64_t dataBytes;
        bool inMemory;
    };
    const SCase cases[] = {
        {"a short sound", 4000, true},
        {"exactly the bound", CWave::kMaxMemoryBytes, true},
        {"one frame over the bound: streamed", CWave::kMaxMemoryBytes + 4, false},
    };
    // Each case writes only the header with a chosen data size and extends the file with zeros, so
    // even the bound needs no large write.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        std::string header = Riff(Chunk("fmt ", PcmFormat(2, 44100, 16)) + "data");
        // The four-byte size that follows the "data" id.
        PutLe(header, uint32_t(c.dataBytes), 4);
        // The RIFF size is not checked; the data is zeros (a sparse file).
        dir.Write("sound.wav", header);
        // resize_file extends the file with zero bytes, so all of the data reads as zeros.
        std::filesystem::resize_file(dir.Native("sound.wav"), header.size() + c.dataBytes);
        CFile file;
        ASSERT_FALSE(file.Open(dir.Engine("sound.wav")));
        CWave wave;
        ASSERT_FALSE(wave.Open(file));
        // The CFile is closed here, so reads after this point cannot go through it.
        file.Close();
        // A frame of the file changes after Open, away from what Open read:
        // only a streamed sound sees it.
        const uint64_t changed = std::min<uint64_t>(1 << 20, c.dataBytes - 4);
        {
            std::fstream change(dir.Native("sound.wav"), std::ios::in | std::ios::out | std::ios::binary);
            change.seekp(std::streamoff(header.size() + changed));
            change << Samples16({222, -222});
        }
        // Filled with 1, so zeros in the result come from the read and not from the buffer.
        std::string read(size_t(changed) + 4, '\1');
        ASSERT_EQ(wave.Read(read.data(), read.size()), read.size());
        // A sound held in memory since Open still gives the zeros it read, while a streamed one
        // reads the new 222, −222 frame.
        EXPECT_EQ(read.substr(size_t(changed)), c.inMemory ? std::string(4, '\0') : Samples16({222, -222}));
    }
}

TEST(CWave, RefusesMalformedHeaders) {
    const std::string data = Samples16({1, 2, 3, 4});
    const std::string good = Riff(Chunk("fmt ", PcmFormat(2, 44100, 16)) + Chunk("data", data));
    std::string hugeData = Riff(Chunk("fmt ", PcmFormat(2, 44100, 16)) + "data");
    PutLe(hugeData, 0xFFFFFFF0u, 4);
    hugeData += data;
    // A LIST chunk straight after the RIFF header that claims 0x7FFFFFFF bytes, far past the end
    // of the file.
    std::string hugeChunk = Riff("LIST");
    PutLe(hugeChunk, 0x7FFFFFFFu, 4);
    // The fmt body is cut to 14 bytes, below the 16 a PCM format needs.
    std::string shortFormat = Riff(Chunk("fmt ", PcmFormat(2, 44100, 16).substr(0, 14)) + Chunk("data", data));
    struct SCase {
        const char* name;
        std::string bytes;
    };
    // Block align must equal channels × bytes per sample (2 × 2 = 4, not 2), and bytes per second
    // must equal block align × rate (4 × 44100 = 176400, not 176401).
    const SCase cases[] = {
        {"empty file", ""},
        {"only the RIFF header", good.substr(0, 12)},
        {"not RIFF", "RIFX" + good.substr(4)},
        {"not WAVE", good.substr(0, 8) + "AVI " + good.substr(12)},
        {"no fmt chunk", Riff(Chunk("data", data))},
        {"data before fmt", Riff(Chunk("data", data) + Chunk("fmt ", PcmFormat(2, 44100, 16)))},
        {"no data chunk", Riff(Chunk("fmt ", PcmFormat(2, 44100, 16)))},
        {"fmt body shorter than 16", shortFormat},
        {"fmt cut by the end of file", good.substr(0, 12 + 8 + 10)},
        {"compressed format", Riff(Chunk("fmt ", FormatBody(2, 2, 44100, 176400, 4, 16)) + Chunk("data", data))},
        {"extensible format", Riff(Chunk("fmt ", FormatBody(0xFFFE, 2, 44100, 176400, 4, 16)) + Chunk("data", data))},
        {"no channels", Riff(Chunk("fmt ", FormatBody(1, 0, 44100, 0, 0, 16)) + Chunk("data", data))},
        {"three channels", Riff(Chunk("fmt ", PcmFormat(3, 44100, 16)) + Chunk("data", data))},
        {"24 bits", Riff(Chunk("fmt ", PcmFormat(2, 44100, 24)) + Chunk("data", data))},
        {"block align not channels × bytes", Riff(Chunk("fmt ", FormatBody(1, 2, 44100, 44100 * 2, 2, 16)) + Chunk("data", data))},
        {"bytes per second not block × rate", Riff(Chunk("fmt ", FormatBody(1, 2, 44100, 176401, 4, 16)) + Chunk("data", data))},
        {"rate 0", Riff(Chunk("fmt ", FormatBody(1, 2, 0, 0, 4, 16)) + Chunk("data", data))},
        {"absurd rate", Riff(Chunk("fmt ", PcmFormat(1, 4000000, 8)) + Chunk("data", data))},
        {"data larger than the file", hugeData},
        {"chunk larger than the file", hugeChunk},
        {"data cut short", good.substr(0, good.size() - 2)},
    };
    // A fresh directory for each case keeps one file from affecting the next.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        EXPECT_TRUE(OpenBytes(dir, c.bytes).failed);
    }
    // The unaltered file must open, which shows each case fails because of its own change.
    CTempDir dir;
    EXPECT_FALSE(OpenBytes(dir, good).failed) << "the reference file itself must open";
}

}  // namespace korvane
