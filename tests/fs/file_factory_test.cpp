// Tests of CFileFactory and CKorvanePackFileFactory.
#include "fs/file_factory.h"

#include <gtest/gtest.h>

#include "fs/charset.h"
#include "fs/korvane_pack_file.h"

namespace korvane {
namespace {

// The engine charset is set before Create, so the GetCharset check shows a new file copies it when
// made; Tell of -1 shows the file starts closed.
TEST(CFileFactory, CreatesClosedPlainFiles) {
    CEngineCharsetScope scope(ECharset::Utf8);
    std::unique_ptr<CFile> file = CFileFactory().Create();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(dynamic_cast<CPackFile*>(file.get()), nullptr);
    EXPECT_EQ(file->GetCharset(), ECharset::Utf8);
    EXPECT_EQ(file->Tell(), -1);
}

TEST(CKorvanePackFileFactory, CreatesPackAwareFiles) {
    CEngineCharsetScope scope(ECharset::ShiftJis);
    // Held through a CFileFactory pointer, so Create is reached by virtual dispatch and must still
    // give the pack-aware class.
    std::unique_ptr<CFileFactory> factory = std::make_unique<CKorvanePackFileFactory>();
    std::unique_ptr<CFile> file = factory->Create();
    ASSERT_NE(dynamic_cast<CKorvanePackFile*>(file.get()), nullptr);
    EXPECT_EQ(file->GetCharset(), ECharset::ShiftJis);
    EXPECT_EQ(file->Tell(), -1);
}

}  // namespace
}  // namespace korvane
