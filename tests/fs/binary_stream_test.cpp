// Tests of CBinaryStream and CMemory: block growth, joining and bounded reads.
#include "fs/binary_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fs/memory.h"

namespace korvane {
namespace {

// Checks IsEmpty first, since an empty CMemory hands back a null data pointer, as a test below
// shows.
std::string ToString(const CMemory& memory) {
    if (memory.IsEmpty()) return std::string();
    return std::string(reinterpret_cast<const char*>(memory.GetData()), memory.GetSize());
}

TEST(CBinaryStream, GrowsBlocksByTheDoublingRule) {
    struct SStep {
        size_t write;
        size_t blocks;
        size_t capacity;
    };
    // Default minimum block 1024. A new block is the largest of twice the
    // total so far, the bytes still to write and 1024.
    const SStep steps[] = {
        {10, 1, 1024},                 // max(0, 10, 1024)
        {1014, 1, 1024},               // fills the first block exactly
        {1, 2, 1024 + 2048},           // max(2 * 1024, 1, 1024)
        {5000, 3, 1024 + 2048 + 6144}, // 2047 fit; then max(2 * 3072, 2953, 1024)
        {0, 3, 1024 + 2048 + 6144},
    };
    // GetCapacity is the sum of all block sizes, so each row's capacity adds up the blocks made so
    // far.
    CBinaryStream stream;
    std::vector<char> bytes(5000, 'x');
    size_t total = 0;
    for (const SStep& step : steps) {
        stream.Write(bytes.data(), step.write);
        total += step.write;
        EXPECT_EQ(stream.GetTotalWritten(), total);
        EXPECT_EQ(stream.GetBlockCount(), step.blocks) << "after writing " << step.write;
        EXPECT_EQ(stream.GetCapacity(), step.capacity) << "after writing " << step.write;
    }
}

TEST(CBinaryStream, FirstBlockFitsALargeWriteOrTheGivenMinimum) {
    std::vector<char> bytes(5000, 'x');
    CBinaryStream large;
    // A first write of 5000 gets one block of exactly 5000, the largest of 0, 5000 and 1024.
    large.Write(bytes.data(), 5000);
    EXPECT_EQ(large.GetBlockCount(), 1u);
    EXPECT_EQ(large.GetCapacity(), 5000u);

    // The constructor's argument sets the minimum block, here 16 in place of 1024.
    CBinaryStream small(16);
    small.Write(bytes.data(), 1);
    EXPECT_EQ(small.GetCapacity(), 16u);
    small.Write(bytes.data(), 16);  // 15 fit, then max(2 * 16, 1, 16)
    EXPECT_EQ(small.GetBlockCount(), 2u);
    EXPECT_EQ(small.GetCapacity(), 16u + 32u);
}

TEST(CBinaryStream, GetBufferJoinsEveryBlockInOrder) {
    CBinaryStream stream(4);
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        // Chunks run 0 to 6 bytes, zero-length writes included; over 40 writes they total 115
        // bytes, far past what 4-byte minimum blocks hold, so several blocks must be joined.
        std::string chunk(size_t(i % 7), char('a' + i % 26));
        stream.Write(chunk.data(), chunk.size());
        expected += chunk;
    }
    ASSERT_GT(stream.GetBlockCount(), 2u);
    CMemory joined = stream.GetBuffer();
    EXPECT_EQ(ToString(joined), expected);
    EXPECT_EQ(joined.GetSize(), expected.size());
}

TEST(CBinaryStream, GetBufferOfNothingIsEmpty) {
    CBinaryStream stream;
    CMemory joined = stream.GetBuffer();
    EXPECT_TRUE(joined.IsEmpty());
    // An empty join has no data pointer at all, not just a size of zero.
    EXPECT_EQ(joined.GetData(), nullptr);
}

TEST(CBinaryStream, ReadCopiesOnlyWhenEnoughBytesRemain) {
    CBinaryStream stream;
    stream.Attach(CMemory::CopyOf("ABCDEFGH", 8));
    char out[8];
    std::memset(out, '-', sizeof out);
    // Read returns false on success; it copies and advances only when all requested bytes remain.
    EXPECT_FALSE(stream.Read(out, 3));
    EXPECT_EQ(std::string(out, 3), "ABC");
    EXPECT_EQ(stream.GetReadPosition(), 3u);

    std::memset(out, '-', sizeof out);
    EXPECT_TRUE(stream.Read(out, 6)) << "only 5 remain";
    EXPECT_EQ(std::string(out, 8), "--------") << "a failed read copies nothing";
    EXPECT_EQ(stream.GetReadPosition(), 3u);

    // The last five bytes read exactly; then a one-byte read fails at the end, while a zero-byte
    // read still succeeds.
    EXPECT_FALSE(stream.Read(out, 5));
    EXPECT_EQ(std::string(out, 5), "DEFGH");
    EXPECT_TRUE(stream.Read(out, 1));
    EXPECT_FALSE(stream.Read(out, 0));
    EXPECT_EQ(stream.GetReadPosition(), 8u);
}

TEST(CBinaryStream, ReadWithNothingAttachedFails) {
    CBinaryStream stream;
    char out = 'z';
    // With no buffer attached any read fails and out keeps its z.
    EXPECT_TRUE(stream.Read(&out, 1));
    EXPECT_EQ(out, 'z');
}

TEST(CBinaryStream, AttachDropsWrittenDataAndReadsTheView) {
    CBinaryStream stream;
    stream.Write("written", 7);
    auto buffer = std::make_shared<CMemory::CBuffer>(CMemory::CBuffer{'0', '1', '2', '3', '4', '5'});
    // A view from offset 2, 3 bytes long, over the 6-byte buffer: reads see the characters 2, 3
    // and 4 only.
    stream.Attach(CMemory(buffer, 2, 3));
    // Attach discards the seven written bytes and their block.
    EXPECT_EQ(stream.GetTotalWritten(), 0u);
    EXPECT_EQ(stream.GetBlockCount(), 0u);
    EXPECT_TRUE(stream.GetBuffer().IsEmpty());
    char out[4] = {};
    EXPECT_TRUE(stream.Read(out, 4)) << "the view holds 3 bytes, not the buffer's 6";
    EXPECT_FALSE(stream.Read(out, 3));
    EXPECT_EQ(std::string(out, 3), "234");
}

TEST(CMemory, ViewsAreCutAtTheBufferEnd) {
    auto buffer = std::make_shared<CMemory::CBuffer>(10, uint8_t(7));
    // A view is clipped at the buffer's end: offset 8 asking 100 of 10 bytes keeps 2; offset 20 is
    // past the end and keeps none, with a null pointer.
    EXPECT_EQ(CMemory(buffer, 8, 100).GetSize(), 2u);
    EXPECT_EQ(CMemory(buffer, 20, 5).GetSize(), 0u);
    EXPECT_EQ(CMemory(buffer, 20, 5).GetData(), nullptr);
    EXPECT_EQ(CMemory(buffer, 3, 4).GetSize(), 4u);
    // A null buffer gives an empty view whatever size is asked.
    EXPECT_EQ(CMemory(nullptr, 0, 4).GetSize(), 0u);
    EXPECT_EQ(CMemory(buffer).GetSize(), 10u);

    CMemory view(buffer, 2, 6);
    // Slice offsets count from the view: 2 + 4 = 6, and only 6 - 4 = 2 of the 10 asked remain;
    // offset 7 lies past the view's 6 bytes.
    CMemory slice = view.Slice(4, 10);
    EXPECT_EQ(slice.GetOffset(), 6u);
    EXPECT_EQ(slice.GetSize(), 2u);
    EXPECT_EQ(view.Slice(7, 1).GetSize(), 0u);
}

TEST(CMemory, ViewsShareAndKeepTheirBuffer) {
    CMemory view;
    CMemory other;
    {
        auto buffer = std::make_shared<CMemory::CBuffer>(CMemory::CBuffer{1, 2, 3, 4});
        // Both views hold the buffer shared, so it outlives this block's local pointer.
        view = CMemory(buffer, 1, 2);
        other = CMemory(buffer);
    }
    // The view starts at offset 1, so its byte 0 is the buffer's byte 1, which other reads at
    // index 1.
    view.GetData()[0] = 9;
    EXPECT_EQ(other.GetData()[1], 9) << "both views see one buffer";
    EXPECT_EQ(other.GetData()[3], 4) << "the buffer outlives the pointer it was made from";
}

}  // namespace
}  // namespace korvane
