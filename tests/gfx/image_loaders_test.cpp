// CImageLoaders: which file a name finds and which loader decodes it.
#include "gfx/image_loaders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fs/file_factory.h"
#include "fs/pack_file.h"
#include "fs/pack_writer.h"
#include "fs/root_pack.h"
#include "fs/temp_dir.h"
#include "gfx/data/image_fixtures.h"

namespace korvane {
namespace {

// Each format gets its own size, so the surface tells which file was read.
std::string PngFile() { return fixtures::EncodeRgbaPng(2, 2, [](int, int) { return 0x80FF0000u; }); }
// A 3 × 3 RGB JPEG with every sample 90.
std::string JpgFile() {
    return fixtures::EncodeJpeg({3, 3, 3, std::vector<uint8_t>(27, 90)});
}
std::string PsdFile() {
    // A 4 × 4 PSD with three channels. A zero-length layer and mask section follows the header,
    // then compression 0 (raw), then 16 bytes of 0x33 for each channel plane.
    return fixtures::PsdHeader(3, 4, 4).U32(0).U16(0).Str() + std::string(3 * 16, '\x33');
}

// Returns the decoded width, or -1 when Load reports failure by returning true.
int LoadedWidth(const CImageLoaders& loaders, const std::string& name) {
    CSurface surface;
    CImageMetadata metadata;
    return loaders.Load(surface, name, metadata) ? -1 : surface.GetWidth();
}

// Each removal exposes the next candidate: width 2 for png, 3 for jpg, 4 for psd, then -1 once no
// file remains.
TEST(CImageLoaders, NamesWithoutExtensionPreferPngThenJpgThenPsd) {
    CTempDir dir;
    dir.Write("pic.png", PngFile());
    dir.Write("pic.jpg", JpgFile());
    dir.Write("pic.psd", PsdFile());
    const CImageLoaders loaders(std::make_shared<CFileFactory>());
    const std::string name = dir.Engine("pic");
    EXPECT_EQ(LoadedWidth(loaders, name), 2);
    std::filesystem::remove(dir.Path() / "pic.png");
    EXPECT_EQ(LoadedWidth(loaders, name), 3);
    std::filesystem::remove(dir.Path() / "pic.jpg");
    EXPECT_EQ(LoadedWidth(loaders, name), 4);
    std::filesystem::remove(dir.Path() / "pic.psd");
    EXPECT_EQ(LoadedWidth(loaders, name), -1);
}

TEST(CImageLoaders, ANameWithItsExtensionIsDecodedByThatLoader) {
    CTempDir dir;
    dir.Write("pic.png", PngFile());
    dir.Write("pic.jpg", JpgFile());
    dir.Write("photo.jpeg", JpgFile());
    dir.Write("doc.PSD", PsdFile());
    const CImageLoaders loaders(std::make_shared<CFileFactory>());
    // With an explicit extension, pic.jpg is read even though pic.png exists.
    EXPECT_EQ(LoadedWidth(loaders, dir.Engine("pic.jpg")), 3);
    EXPECT_EQ(LoadedWidth(loaders, dir.Engine("photo.jpeg")), 3);
    // The extension matches without regard to case.
    EXPECT_EQ(LoadedWidth(loaders, dir.Engine("doc.PSD")), 4);
}

TEST(CImageLoaders, AFileThatDoesNotDecodeLetsTheNextCandidateTry) {
    CTempDir dir;
    dir.Write("a", "not an image");      // opens, but no loader takes its extension
    dir.Write("a.psd", PsdFile());
    dir.Write("b.png", "broken png");    // the png candidate fails to decode
    dir.Write("b.jpg", JpgFile());
    dir.Write("c.png", JpgFile());       // the wrong extension on a good file
    dir.Write("c.png.psd", PsdFile());
    const CImageLoaders loaders(std::make_shared<CFileFactory>());
    EXPECT_EQ(LoadedWidth(loaders, dir.Engine("a")), 4);
    EXPECT_EQ(LoadedWidth(loaders, dir.Engine("b")), 3);
    // The result is 4, not 3: the JPEG bytes under a png name are not decoded, and the search goes
    // on to the name with .psd appended.
    EXPECT_EQ(LoadedWidth(loaders, dir.Engine("c.png")), 4);
    EXPECT_EQ(LoadedWidth(loaders, dir.Engine("missing")), -1);
}

// Restores the root pack setting and empties the archive caches.
struct SRootPackScope {
    // Captures the root pack path when the scope is built; the destructor puts it back.
    std::string saved = GetRootPackPath();
    ~SRootPackScope() {
        SetRootPackPath(saved);
        // Emptying the caches after the restore keeps this test's archive from being seen by later
        // tests.
        ClearFileCaches();
    }
};

TEST(CImageLoaders, ReadsImagesInsidePackArchives) {
    CTempDir dir;
    SRootPackScope scope;
    std::string archive, error;
    // BuildPack returns false on success and fills `error` otherwise. Entry names use backslash
    // separators.
    ASSERT_FALSE(BuildPack({{"image\\bg.png", PngFile()}, {"image\\face.jpg", JpgFile()}}, 8, 0, &archive, &error))
        << error;
    dir.Write("root.pfs", archive);
    SetRootPackPath(dir.Native("root.pfs"));
    // Clearing the caches after switching the root pack makes the factory read the new archive.
    ClearFileCaches();
    const CImageLoaders loaders(std::make_shared<CKorvanePackFileFactory>());
    EXPECT_EQ(LoadedWidth(loaders, "image\\bg"), 2);
    EXPECT_EQ(LoadedWidth(loaders, "image\\face"), 3);
    EXPECT_EQ(LoadedWidth(loaders, "image\\none"), -1);
    const CImageLoaders plainOnly(std::make_shared<CFileFactory>());
    // A plain file factory cannot see entries inside the pack.
    EXPECT_EQ(LoadedWidth(plainOnly, "image\\bg"), -1);
}

// A format of our own: the file's first byte is the width of a 1-row image.
class CByteLoader final : public IImageLoader {
public:
    const std::vector<std::string>& GetExtensions() const override { return m_extensions; }
    bool Load(ISurface& surface, CFile& file, CImageMetadata&) override {
        uint8_t width = 0;
        // Returns true (failure) on a short read or a zero width. Otherwise it returns whatever
        // Create reports, so a first byte of 9 yields a 9 × 1 surface.
        return file.Read(&width, 1) != 1 || width == 0 || surface.Create(width, 1, 2, 0);
    }
    std::vector<std::string> m_extensions = {"raw"};
};

TEST(CImageLoaders, AddedLoadersComeLastAndOnlyOnce) {
    CTempDir dir;
    dir.Write("x.raw", "\x09");
    dir.Write("y.png", PngFile());
    dir.Write("y.raw", "\x09");
    CImageLoaders loaders(std::make_shared<CFileFactory>());
    // Before the loader is added, no loader takes the .raw extension, so x fails.
    EXPECT_EQ(LoadedWidth(loaders, dir.Engine("x")), -1);
    auto byteLoader = std::make_shared<CByteLoader>();
    loaders.Add(byteLoader);
    loaders.Add(byteLoader);
    // Adding the same loader twice registers it once: three built-in loaders plus this one.
    ASSERT_EQ(loaders.GetLoaders().size(), 4u);
    const std::vector<std::string> extensions = {"png", "PNG", "jpg", "jpeg", "JPG", "JPEG", "psd", "PSD", "raw"};
    // Extensions are listed in loader order, including the upper-case variants, with raw last.
    EXPECT_EQ(loaders.GetExtensions(), extensions);
    EXPECT_EQ(LoadedWidth(loaders, dir.Engine("x")), 9);
    // y.png wins over y.raw because added loaders are tried after the built-in ones.
    EXPECT_EQ(LoadedWidth(loaders, dir.Engine("y")), 2);
}

TEST(CImageLoaders, AnOpenFileIsTriedWithEveryLoader) {
    CTempDir dir;
    dir.Write("doc.bin", "head" + PsdFile());
    dir.Write("junk.bin", std::string(64, 'j'));
    CImageLoaders loaders(std::make_shared<CFileFactory>());
    CFile file;
    // Open returns false on success.
    ASSERT_FALSE(file.Open(dir.Engine("doc.bin")));
    ASSERT_EQ(file.Seek(4, CFile::kSeekSet), 0);  // each loader starts where the file stood
    CSurface surface;
    CImageMetadata metadata;
    // The PSD loader decodes from offset 4, past the "head" prefix, even though no extension picks
    // a loader.
    ASSERT_FALSE(loaders.Load(surface, file, metadata));
    EXPECT_EQ(surface.GetWidth(), 4);
    ASSERT_FALSE(file.Open(dir.Engine("junk.bin")));
    // Content no loader accepts makes the whole load fail.
    EXPECT_TRUE(loaders.Load(surface, file, metadata));
}

}  // namespace
}  // namespace korvane
