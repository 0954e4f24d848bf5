// The site's user folder and its mirror in the preview output.

#include "model/QSite.h"
#include "model/QUserFolderMirror.h"
#include "tests/model/RootFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zelk {
namespace {

using testing::ReadBytes;
using testing::ScopedRoot;
using testing::Utf8;
using testing::WriteBytes;
namespace fs = std::filesystem;

TEST(UserFolderMirror, CopiesNewAndChangedFilesIntoThePreviewFolder) {
    ScopedRoot root;
    QSite site;
    site.m_strUserFolder = u"user";
    const std::u16string user = GetSiteUserFolder(site);
    const std::u16string preview = GetSitePreviewUserFolder(site);
    ASSERT_FALSE(user.empty());
    EXPECT_EQ(Utf8(user), Utf8(site.GetWorkFolder() + u"\\user"));
    EXPECT_EQ(Utf8(preview), Utf8(site.GetWorkFolder() + u"\\temporary\\user"));

    // Without a user folder nothing is made.
    EXPECT_EQ(MirrorUserFolder(site), -1);
    EXPECT_FALSE(fs::exists(ToFsPath(preview)));

    WriteBytes(user + u"\\image\\photo.jpg", "jpeg");
    WriteBytes(user + u"\\files\\pack.zip", "zip");
    EXPECT_EQ(MirrorUserFolder(site), 2);
    EXPECT_EQ(ReadBytes(preview + u"\\image\\photo.jpg"), "jpeg");
    EXPECT_EQ(ReadBytes(preview + u"\\files\\pack.zip"), "zip");

    // Only what changed is copied again; what only the mirror has stays.
    WriteBytes(user + u"\\image\\photo.jpg", "jpeg 2");
    WriteBytes(preview + u"\\image\\old.png", "old");
    EXPECT_EQ(MirrorUserFolder(site), 1);
    EXPECT_EQ(ReadBytes(preview + u"\\image\\photo.jpg"), "jpeg 2");
    EXPECT_EQ(ReadBytes(preview + u"\\image\\old.png"), "old");

    // A user folder name that would lead elsewhere is not used.
    site.m_strUserFolder = u"..";
    EXPECT_TRUE(GetSiteUserFolder(site).empty());
    EXPECT_EQ(MirrorUserFolder(site), -1);
}

}  // namespace
}  // namespace zelk
