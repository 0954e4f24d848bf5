// A folder node lists its sub-folders one level at a time, sorted, and never
// through a symbolic link: a link back up the tree cannot make the walk
// endless.

#include "model/QFolderNode.h"

#include "model/util/PathForm.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zelk {
namespace {

namespace fs = std::filesystem;

std::vector<std::u16string> ChildNames(const QFolderNode& node) {
    std::vector<std::u16string> names;
    for (int i = 0; i < node.GetChildCount(); ++i) names.push_back(node.GetChild(i)->GetName());
    return names;
}

TEST(FolderNode, ListsOneLevelOfRealFoldersWhenAsked) {
    testing::TempFolder temp;
    const fs::path root = temp.FsPath();
    fs::create_directories(root / "b" / "deep" / "deeper");
    fs::create_directories(root / "A");
    std::ofstream(root / "file.txt") << "x";
    fs::create_directory_symlink(root, root / "b" / "loop");  // back to the top
    fs::create_directory_symlink(root / "A", root / "link-to-A");

    QFolderNode node;
    node.SetPath(temp.Path() + u"\\");
    EXPECT_EQ(node.GetPath(), temp.Path());
    EXPECT_EQ(node.GetName(), FromFsPath(root.filename()));
    EXPECT_FALSE(node.IsScanned());
    EXPECT_EQ(node.GetChildCount(), 0);

    node.ScanChildren();
    EXPECT_EQ(ChildNames(node), (std::vector<std::u16string>{u"A", u"b"}));
    QFolderNode* pB = node.GetChild(1);
    EXPECT_EQ(pB->GetPath(), temp.Path() + u"\\b");
    EXPECT_FALSE(pB->IsScanned()) << "a child is read only when it is opened";

    pB->ScanChildren();
    EXPECT_EQ(ChildNames(*pB), (std::vector<std::u16string>{u"deep"}));  // the loop link is left out

    // A second scan reads nothing: what was listed stays.
    fs::create_directory(root / "C");
    node.ScanChildren();
    EXPECT_EQ(node.GetChildCount(), 2);
}

TEST(FolderNode, ARootIsNamedByItsPathAndAMissingFolderHasNoChildren) {
    QFolderNode root;
    root.SetPath(u"\\");
    EXPECT_EQ(root.GetName(), u"\\");
    QFolderNode missing;
    missing.SetPath(u"\\no\\such\\folder");
    missing.ScanChildren();
    EXPECT_EQ(missing.GetName(), u"folder");
    EXPECT_EQ(missing.GetChildCount(), 0);
}

}  // namespace
}  // namespace zelk
