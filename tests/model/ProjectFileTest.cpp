// The project file on a real program root: a new project, save and open
// with the sites' packed folders, a file written by hand that fixes the
// layout byte for byte, damaged files that must leave the open project as
// it was,
// a failed save that must leave the previous file, the progress window and
// the first run of the product filter data sets.

#include "DataFixtures.h"
#include "FolderPackFixtures.h"
#include "RootFixture.h"
#include "TreeWalk.h"

#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QEditOperations.h"
#include "model/QPage.h"
#include "model/QProgramRoot.h"
#include "model/QProjectFile.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "platform/QArchive.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zelk::test {
namespace {

namespace fs = std::filesystem;
using zelk::testing::ReadBytes;
using zelk::testing::ScopedRoot;
using zelk::testing::Utf8;
using zelk::testing::WriteBytes;

constexpr std::int64_t kAligned = 1'600'000'000;

class RecordingDocument : public QProjectDocument {
public:
    void SetModifiedFlag(bool bModified) override { m_flags.push_back(bModified); }
    std::vector<bool> m_flags;
};

// A real program root, filled from the shipped defaults as the first start
// fills it.
class ProjectFile : public ::testing::Test {
protected:
    ProjectFile() { EXPECT_GT(FillProgramRoot(m_root.Root(), GetDefaultsFolder()), 0); }

    fs::path Fs(std::u16string_view path) const { return ToFsPath(path); }
    std::u16string WorkOf(const QWorkspace& ws, int nSite = 0) const {
        return ws.m_project.m_sites.GetAt(nSite)->GetWorkFolder();
    }

    // The project's own record (no packs), with every time aligned.
    static Bytes StoredTree(QProject& project) {
        SetAllModified(project, kAligned);
        QArchive ar;
        EXPECT_TRUE(project.Store(ar));
        return ar.TakeBuffer();
    }

    // A new project as the program makes it, with a page to preview and
    // the user's own files.
    void MakeProject(QWorkspace& ws) {
        ws.NewProject(nullptr);
        QSite& site = *ws.m_project.m_sites.GetAt(0);
        auto pPage = std::make_unique<QPage>();
        pPage->InitNew();
        pPage->m_strFileName = u"index";
        pPage->m_strTemplateName = u"標準.html";
        site.m_classes.GetAt(0)->m_menus.GetAt(0)->AddPage(std::move(pPage));
        site.m_strDescription = u"説明の文";
        ws.m_project.m_strMemo = u"メモ\r\n二行目";
        const std::u16string user = site.GetWorkFolder() + u"\\user";
        WriteBytes(user + u"\\files\\メモ.txt", "memo");
        WriteBytes(user + u"\\files\\empty.txt", "");
        WriteBytes(user + u"\\image\\photo.png", std::string("\x89PNG\r\n\x1A\n\0\0", 10));
        fs::create_directories(Fs(user + u"\\files\\空のフォルダ"));
    }

    ScopedRoot m_root;
    MessageLog m_log;
};

TEST_F(ProjectFile, NewProjectHasOneSiteWithItsFoldersAndCountsAsUnchanged) {
    QWorkspace ws;
    RecordingDocument doc;
    ws.NewProject(&doc);
    EXPECT_EQ(ws.m_pDocument, &doc);
    EXPECT_EQ(doc.m_flags, std::vector<bool>{false}) << "nothing of a new project is the user's yet";
    EXPECT_EQ(Utf8(ws.m_project.m_strName), "プロジェクト");
    ASSERT_EQ(ws.m_project.m_sites.GetCount(), 1);
    const QSite& site = *ws.m_project.m_sites.GetAt(0);
    EXPECT_EQ(site.m_pParent, &ws.m_project);
    EXPECT_EQ(site.m_classes.GetCount(), 3);
    EXPECT_TRUE(fs::is_regular_file(Fs(site.GetWorkFolder() + u"\\template\\default\\define.txt")));
    EXPECT_TRUE(fs::is_directory(Fs(site.GetWorkFolder() + u"\\user\\image")));

    // A second new project replaces the first.
    const QObjectId first = site.m_id;
    ws.NewProject(nullptr);
    ASSERT_EQ(ws.m_project.m_sites.GetCount(), 1);
    EXPECT_FALSE(ws.m_project.m_sites.GetAt(0)->m_id == first);
    EXPECT_TRUE(m_log.m_messages.empty()) << m_log.All();
}

TEST_F(ProjectFile, SaveOpenSaveGivesTheSameTreeFoldersAndBytes) {
    QWorkspace ws;
    MakeProject(ws);
    const std::u16string work = WorkOf(ws);
    SetAllModified(ws.m_project, kAligned);
    const std::u16string first = m_root / u"first.kvq";
    ASSERT_TRUE(ws.SaveProjectFile(first)) << m_log.All();

    const TreeSnapshot templates = Snapshot(Fs(work + u"\\template"));
    const TreeSnapshot user = Snapshot(Fs(work + u"\\user"));
    const Bytes tree = StoredTree(ws.m_project);
    // The template held compiled script caches; the file does not.
    EXPECT_TRUE(std::any_of(templates.begin(), templates.end(),
                            [](const auto& entry) { return entry.first.ends_with(".sequence"); }));
    const std::string saved = ReadBytes(first);
    std::string sequenceUnits;
    for (char c : std::string(".sequence")) sequenceUnits += std::string{c, '\0'};
    EXPECT_EQ(saved.find(sequenceUnits), std::string::npos);

    // The work folder goes: only the file can bring the folders back.
    fs::remove_all(Fs(work));
    QWorkspace opened;
    ASSERT_TRUE(opened.OpenProjectFile(first)) << m_log.All();
    ASSERT_EQ(opened.m_project.m_sites.GetCount(), 1);
    EXPECT_EQ(WorkOf(opened), work);
    EXPECT_EQ(Snapshot(Fs(work + u"\\template")), templates);
    EXPECT_EQ(Snapshot(Fs(work + u"\\user")), user);
    EXPECT_EQ(ReadBytes(work + u"\\user\\image\\photo.png").size(), 10u);
    EXPECT_EQ(StoredTree(opened.m_project), tree);
    // Prepared for editing and preview: the template cache is loaded and
    // the page was built into the preview folder.
    const QSite& site = *opened.m_project.m_sites.GetAt(0);
    EXPECT_GT(site.m_templateCache.GetHtmlCount(), 0);
    EXPECT_TRUE(fs::is_regular_file(Fs(work + u"\\temporary\\index.html")));
    EXPECT_TRUE(fs::is_regular_file(Fs(work + u"\\temporary\\css\\style.css")));

    const std::u16string second = m_root / u"second.kvq";
    ASSERT_TRUE(opened.SaveProjectFile(second));
    EXPECT_EQ(ReadBytes(second), saved);
    EXPECT_TRUE(m_log.m_messages.empty()) << m_log.All();
}

TEST_F(ProjectFile, OpeningReplacesThePreviousProjectAndKeepsFilesAlreadyInTheWorkFolder) {
    QWorkspace ws;
    MakeProject(ws);
    const std::u16string work = WorkOf(ws);
    const std::u16string path = m_root / u"p.kvq";
    ASSERT_TRUE(ws.SaveProjectFile(path));
    WriteBytes(work + u"\\user\\files\\メモ.txt", "changed after the save");
    WriteBytes(work + u"\\user\\files\\later.txt", "made after the save");

    ws.NewProject(nullptr);
    ASSERT_TRUE(ws.OpenProjectFile(path)) << m_log.All();
    ASSERT_EQ(ws.m_project.m_sites.GetCount(), 1);
    EXPECT_EQ(WorkOf(ws), work);
    EXPECT_EQ(ReadBytes(work + u"\\user\\files\\メモ.txt"), "memo");
    EXPECT_EQ(ReadBytes(work + u"\\user\\files\\later.txt"), "made after the save");
}

// ---- The layout, byte for byte ------------------------------------------------

constexpr std::uint32_t kTime = 1'500'000'000;

// What a damaged variant changes in the hand-written file.
struct FixtureParts {
    std::uint32_t projectKind = QK_PROJECT;
    std::uint32_t siteKind = QK_SITE;
    std::uint32_t boxKind = QK_OBJECTBOX;
    std::uint32_t siteCount = 1;
    std::uint32_t classCount = 0;
    std::u16string templateTop = u"template";
    std::u16string templateSub = u"template\\default";
    std::u16string userFile = u"a.txt";
    bool userFileAfterEmpty = false;  // for a name that sorts after "empty.txt"
    std::uint32_t userFolderCount = 1;
    std::vector<std::pair<std::u16string, std::string>> extraTemplateFiles;
};

// A small project written field by field: one site without classes, its
// template folder with one template and its user folder with a sub-folder,
// a file, an empty file and a file of its own.
Bytes Fixture(const FixtureParts& p = {}) {
    Bytes b;
    RecordFields project;
    project.kind = p.projectKind;
    project.time = kTime;
    project.serial = 1;
    project.modified = kTime;
    project.name = project.title = u"プロジェクト";
    Append(b, CommonPart(project));
    Le32(b, p.siteCount);

    RecordFields site;
    site.kind = p.siteKind;
    site.time = kTime;
    site.serial = 2;
    site.parentTime = kTime;
    site.parentSerial = 1;
    site.modified = kTime;
    site.name = site.title = u"サイト";
    site.tags = u"タグ";
    Append(b, CommonPart(site));
    for (const char16_t* text : {u"説明", u"http://example.jp/", u"作者", u"サイト_1500000000_2", u"", u"template\\default",
                                 u"template", u"user", u"image", u"files", u"default", u"style.css"})
        Str(b, text);
    for (const char16_t* level : {u"レベル１", u"レベル２", u"レベル３", u"レベル４", u"レベル５", u"レベル６",
                                  u"レベル７", u"レベル８", u"レベル９", u"レベル１０"})
        Str(b, level);
    Le32(b, p.classCount);
    for (const char16_t* text : {u"ftp://", u"ユーザーID", u"", u"./", u"c:\\"}) Str(b, text);
    Le32(b, 0);  // extra paths
    Le32(b, 0);  // flag

    Str(b, u"メモ");
    RecordFields box;
    box.kind = p.boxKind;
    box.time = kTime;
    box.serial = 3;
    box.modified = kTime;
    box.name = box.title = u"ゴミ箱";
    Append(b, CommonPart(box));
    for (int i = 0; i < 5; ++i) Le32(b, 0);

    // The template folder's pack, then the user folder's.
    Append(b, FolderHead(p.templateTop, 1, 0));
    Append(b, FolderHead(p.templateSub, 0, static_cast<std::uint32_t>(1 + p.extraTemplateFiles.size())));
    Append(b, FileRecord(u"define.txt", "#名称(テスト);\r\n"));
    for (const auto& [name, data] : p.extraTemplateFiles) Append(b, FileRecord(name, data));
    Append(b, FolderHead(u"user", p.userFolderCount, 1));
    Append(b, FolderHead(u"user\\files", 0, 2));
    if (!p.userFileAfterEmpty) Append(b, FileRecord(p.userFile, "hello"));
    Append(b, FileRecord(u"empty.txt", ""));
    if (p.userFileAfterEmpty) Append(b, FileRecord(p.userFile, "hello"));
    Append(b, FileRecord(u"readme.txt", "r"));
    return b;
}

TEST_F(ProjectFile, AHandWrittenFileOpensAndIsWrittenAgainByteForByte) {
    const Bytes fixture = Fixture();
    QWorkspace ws;
    QArchive in{Bytes(fixture)};
    ASSERT_TRUE(ws.OpenProject(in)) << m_log.All();
    EXPECT_EQ(in.BytesLeft(), 0u);

    EXPECT_EQ(Utf8(ws.m_project.m_strMemo), "メモ");
    ASSERT_EQ(ws.m_project.m_sites.GetCount(), 1);
    QSite& site = *ws.m_project.m_sites.GetAt(0);
    EXPECT_EQ(Utf8(site.m_strName), "サイト");
    EXPECT_EQ(Utf8(site.m_strUrl), "http://example.jp/");
    const std::u16string work = site.GetWorkFolder();
    EXPECT_EQ(work, m_root.Path() + u"\\temporary\\site_1500000000_2");
    EXPECT_EQ(Snapshot(Fs(work + u"\\template")),
              (TreeSnapshot{{"default/", ""}, {"default/define.txt", "#名称(テスト);\r\n"}}));
    EXPECT_EQ(Snapshot(Fs(work + u"\\user")), (TreeSnapshot{{"files/", ""},
                                                           {"files/a.txt", "hello"},
                                                           {"files/empty.txt", ""},
                                                           {"readme.txt", "r"}}));

    // Only the site, read into a list, carries the time of loading.
    site.m_tModified = kTime;
    QArchive out;
    ASSERT_TRUE(ws.SaveProject(out));
    EXPECT_EQ(out.GetBuffer(), fixture);
    EXPECT_TRUE(m_log.m_messages.empty()) << m_log.All();
}

// A user file whose name this system cannot hold (100 Japanese letters and
// ".txt": 104 UTF-16 units, 304 bytes in UTF-8) is named once when the file
// opens, stays out of the folders, and is in the project file again, byte
// for byte, after each save; opened again, it is held again.
TEST_F(ProjectFile, AFileNamedTooLongForThisSystemIsKeptThroughSaves) {
    FixtureParts parts;
    parts.userFile = std::u16string(100, u'あ') + u".txt";
    parts.userFileAfterEmpty = true;
    const Bytes fixture = Fixture(parts);
    const std::u16string path = m_root.Path() + u"\\long.kvq";
    WriteBytes(path, std::string(fixture.begin(), fixture.end()));

    QWorkspace ws;
    ASSERT_TRUE(ws.OpenProjectFile(path)) << m_log.All();
    ASSERT_EQ(m_log.m_messages.size(), 1u) << m_log.All();
    EXPECT_NE(m_log.All().find("名前が長すぎるため展開できませんでした"), std::string::npos);
    EXPECT_NE(m_log.All().find(WideToUtf8(parts.userFile)), std::string::npos);
    EXPECT_EQ(m_log.All().find("ファイル作成失敗"), std::string::npos);
    EXPECT_EQ(Snapshot(Fs(WorkOf(ws) + u"\\user")),
              (TreeSnapshot{{"files/", ""}, {"files/empty.txt", ""}, {"readme.txt", "r"}}));

    m_log.m_messages.clear();
    ws.m_project.m_sites.GetAt(0)->m_tModified = kTime;
    for (int nSave = 0; nSave < 2; ++nSave) {
        const std::u16string saved = m_root.Path() + u"\\saved.kvq";
        ASSERT_TRUE(ws.SaveProjectFile(saved)) << m_log.All();
        const std::string bytes = ReadBytes(saved);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), fixture) << "save " << nSave;
    }
    EXPECT_TRUE(m_log.m_messages.empty()) << m_log.All();

    QWorkspace reopened;
    ASSERT_TRUE(reopened.OpenProjectFile(m_root.Path() + u"\\saved.kvq")) << m_log.All();
    ASSERT_EQ(reopened.m_project.m_sites.GetAt(0)->m_heldPackEntries.size(), 1u);
    EXPECT_EQ(m_log.m_messages.size(), 1u);
}

TEST_F(ProjectFile, CompiledScriptsInAFileAreNotUnpacked) {
    FixtureParts parts;
    parts.extraTemplateFiles = {{u"本文.content", "「本文」"}, {u"本文.sequence", "stale compiled tree"}};
    QWorkspace ws;
    QArchive in(Fixture(parts));
    ASSERT_TRUE(ws.OpenProject(in)) << m_log.All();
    const std::u16string folder = WorkOf(ws) + u"\\template\\default";
    EXPECT_EQ(ReadBytes(folder + u"\\本文.content"), "「本文」");
    EXPECT_NE(ReadBytes(folder + u"\\本文.sequence"), "stale compiled tree");
}

TEST_F(ProjectFile, AProjectWithoutSitesIsItsRecordAlone) {
    QWorkspace ws;
    ws.m_project.InitNew();
    SetAllModified(ws.m_project, kAligned);
    QArchive out;
    ASSERT_TRUE(ws.SaveProject(out));
    const Bytes stored = out.TakeBuffer();
    EXPECT_EQ(stored, StoredTree(ws.m_project));

    QWorkspace opened;
    QArchive in{Bytes(stored)};
    EXPECT_TRUE(opened.OpenProject(in));
    EXPECT_EQ(opened.m_project.m_sites.GetCount(), 0);
}

// ---- Damaged files ------------------------------------------------------------

// What a failed open must keep of the open project: the very objects (the
// object box's too), the records of its sites, its name and memo, the files
// of each site's work folder.
struct OpenProjectState {
    explicit OpenProjectState(QWorkspace& ws)
        : objects(Subtree(ws.m_project)), held(Subtree(ws.m_project.m_objectBox)) {
        record = StoredRecord(ws.m_project);
        for (int i = 0; i < ws.m_project.m_sites.GetCount(); ++i)
            work.push_back(Snapshot(ToFsPath(ws.m_project.m_sites.GetAt(i)->GetWorkFolder())));
    }
    // The project's own record would stamp the held objects with the time
    // of storing; the sites' records do not.
    static Bytes StoredRecord(QProject& project) {
        SetAllModified(project, kAligned);
        QArchive ar;
        ar.WriteString(project.m_strName);
        ar.WriteString(project.m_strMemo);
        EXPECT_TRUE(project.m_sites.Store(ar));
        return ar.TakeBuffer();
    }
    void ExpectSame(QWorkspace& ws, const std::string& label) const {
        EXPECT_EQ(Subtree(ws.m_project), objects) << label;
        EXPECT_EQ(Subtree(ws.m_project.m_objectBox), held) << label;
        EXPECT_EQ(StoredRecord(ws.m_project), record) << label;
        ASSERT_EQ(static_cast<std::size_t>(ws.m_project.m_sites.GetCount()), work.size()) << label;
        for (std::size_t i = 0; i < work.size(); ++i)
            EXPECT_EQ(Snapshot(ToFsPath(ws.m_project.m_sites.GetAt(static_cast<int>(i))->GetWorkFolder())), work[i])
                << label;
    }

    std::vector<QNode*> objects;
    std::vector<QNode*> held;
    Bytes record;
    std::vector<TreeSnapshot> work;
};

// The state a failed open must leave: the open project as it was, one
// message naming why, and nothing made in the work folder of the file's
// site.
void ExpectCleanFailure(QWorkspace& ws, const OpenProjectState& before, const MessageLog& log,
                        std::size_t nMessagesBefore, const fs::path& work, const std::string& label) {
    before.ExpectSame(ws, label);
    EXPECT_FALSE(ws.m_progress.IsWindowOpen()) << label;
    ASSERT_EQ(log.m_messages.size(), nMessagesBefore + 1) << label;
    const std::string text = Utf8(log.m_messages.back());
    EXPECT_EQ(text.rfind("プロジェクト ファイルを開けませんでした。\r\n", 0), 0u) << label << ": " << text;
    EXPECT_GT(text.size(), std::string("プロジェクト ファイルを開けませんでした。\r\n").size()) << label;
    EXPECT_FALSE(fs::exists(work)) << label;
}

TEST_F(ProjectFile, EveryTruncationOfASmallFileFailsCleanly) {
    const Bytes fixture = Fixture();
    const fs::path work = m_root.FsPath() / "temporary" / "site_1500000000_2";
    // An empty project (as before the first new one) and a real one: each
    // stays as it is.
    for (const bool bReal : {false, true}) {
        QWorkspace ws;
        if (bReal) MakeProject(ws);
        const OpenProjectState before(ws);
        for (std::size_t n = 0; n < fixture.size(); ++n) {
            const std::size_t nBefore = m_log.m_messages.size();
            QArchive in(Bytes(fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(n)));
            EXPECT_FALSE(ws.OpenProject(in)) << "cut at " << n;
            ExpectCleanFailure(ws, before, m_log, nBefore, work, "cut at " + std::to_string(n));
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST_F(ProjectFile, DamagedFilesFailCleanlyAndKeepTheOpenProject) {
    struct Case {
        const char* label;
        FixtureParts parts;
    };
    std::vector<Case> cases;
    const auto add = [&cases](const char* label, auto change) {
        FixtureParts parts;
        change(parts);
        cases.push_back({label, parts});
    };
    add("project of another kind", [](FixtureParts& p) { p.projectKind = QK_SITE; });
    add("site of another kind", [](FixtureParts& p) { p.siteKind = QK_CLASS; });
    add("object box of another kind", [](FixtureParts& p) { p.boxKind = QK_PROJECT; });
    add("huge site count", [](FixtureParts& p) { p.siteCount = 0x7FFFFFFF; });
    add("two sites, one pack", [](FixtureParts& p) { p.siteCount = 2; });
    add("huge class count", [](FixtureParts& p) { p.classCount = 0x40000000; });
    add("huge sub-folder count", [](FixtureParts& p) { p.userFolderCount = 0x7FFFFFFF; });
    add("template pack named data", [](FixtureParts& p) { p.templateTop = u"data"; });
    add("template pack going up", [](FixtureParts& p) { p.templateSub = u"template\\..\\..\\..\\etc"; });
    add("rooted sub-folder", [](FixtureParts& p) { p.templateSub = u"\\etc"; });
    add("sub-folder with a drive letter", [](FixtureParts& p) { p.templateSub = u"C:\\default"; });
    add("file name ..", [](FixtureParts& p) { p.userFile = u".."; });
    add("file name going up", [](FixtureParts& p) { p.userFile = u"..\\..\\x.txt"; });
    add("rooted file name", [](FixtureParts& p) { p.userFile = u"/tmp/x.txt"; });
    add("file name with a drive letter", [](FixtureParts& p) { p.userFile = u"C:x.txt"; });
    add("file name with a separator", [](FixtureParts& p) { p.userFile = u"sub\\x.txt"; });

    const fs::path work = m_root.FsPath() / "temporary" / "site_1500000000_2";
    QWorkspace ws;
    MakeProject(ws);
    // A deleted page in the box and a memo: all of it stays.
    QCategory& top = *ws.m_project.m_sites.GetAt(0)->m_classes.GetAt(0)->m_menus.GetAt(0);
    std::unique_ptr<QPage> removed;
    ASSERT_GE(top.RemovePage(top.m_pages.GetAt(0), removed), 0);
    ASSERT_GT(ws.m_project.AddToObjectBox(std::unique_ptr<QNode>(removed.release())), 0);
    const OpenProjectState before(ws);
    for (const Case& c : cases) {
        const std::size_t nBefore = m_log.m_messages.size();
        QArchive in(Fixture(c.parts));
        EXPECT_FALSE(ws.OpenProject(in)) << c.label;
        ExpectCleanFailure(ws, before, m_log, nBefore, work, c.label);
        EXPECT_NE(Utf8(m_log.m_messages.back()).find("ファイルが壊れています"), std::string::npos) << c.label;
    }
    EXPECT_FALSE(fs::exists(m_root.FsPath() / "etc"));
}

TEST_F(ProjectFile, AFileThatCannotBeReadFailsCleanlyNamingIt) {
    QWorkspace ws;
    MakeProject(ws);
    const OpenProjectState before(ws);
    EXPECT_FALSE(ws.OpenProjectFile(m_root / u"missing.kvq"));
    ExpectCleanFailure(ws, before, m_log, 0, m_root.FsPath() / "temporary" / "site_1500000000_2", "missing");
    EXPECT_NE(Utf8(m_log.m_messages.back()).find("missing.kvq"), std::string::npos);
}

TEST_F(ProjectFile, APipeIsNotReadAsAProjectFile) {
    const std::u16string pipe = m_root / u"pipe.kvq";
    ASSERT_EQ(::mkfifo(Fs(pipe).c_str(), 0600), 0);
    QWorkspace ws;
    MakeProject(ws);
    const OpenProjectState before(ws);
    EXPECT_FALSE(ws.OpenProjectFile(pipe));
    ExpectCleanFailure(ws, before, m_log, 0, m_root.FsPath() / "temporary" / "site_1500000000_2", "pipe");
}

// A good file opened over a project takes its place whole: the old objects
// go, the file's objects (the box's too) name the workspace's project and
// box as their parents.
TEST_F(ProjectFile, AGoodFileReplacesTheOpenProjectWhole) {
    const std::u16string path = m_root / u"boxed.kvq";
    QObjectId boxedPage;
    {
        QWorkspace writer;
        MakeProject(writer);
        QCategory& top = *writer.m_project.m_sites.GetAt(0)->m_classes.GetAt(0)->m_menus.GetAt(0);
        boxedPage = top.m_pages.GetAt(0)->m_id;
        ASSERT_GT(DeleteIntoObjectBox(writer.m_project, *top.m_pages.GetAt(0)), 0);
        ASSERT_TRUE(writer.SaveProjectFile(path)) << m_log.All();
    }
    QWorkspace ws;
    MakeProject(ws);
    const QObjectId oldSite = ws.m_project.m_sites.GetAt(0)->m_id;
    ASSERT_TRUE(ws.OpenProjectFile(path)) << m_log.All();
    ASSERT_EQ(ws.m_project.m_sites.GetCount(), 1);
    EXPECT_EQ(ws.m_project.FindById(oldSite), nullptr);
    EXPECT_EQ(ws.m_project.m_sites.GetAt(0)->m_pParent, &ws.m_project);
    EXPECT_EQ(ws.m_project.m_pParent, nullptr);
    ASSERT_EQ(ws.m_project.m_objectBox.m_objects.GetCount(), 1);
    QNode* pHeld = ws.m_project.m_objectBox.m_objects.GetAt(0);
    EXPECT_EQ(pHeld->m_id, boxedPage);
    EXPECT_EQ(pHeld->m_pParent, &ws.m_project.m_objectBox);
    EXPECT_EQ(ws.m_project.m_objectBox.FindById(boxedPage), pHeld);
}

// ---- Saving -------------------------------------------------------------------

TEST_F(ProjectFile, AFailedSaveLeavesThePreviousFileAsItWas) {
    QWorkspace ws;
    MakeProject(ws);
    const std::u16string path = m_root / u"keep.kvq";
    ASSERT_TRUE(ws.SaveProjectFile(path));
    const std::string before = ReadBytes(path);

    // A folder name that no reader would take back cannot be saved.
    ws.m_project.m_sites.GetAt(0)->m_strUserFolder = u"data";
    EXPECT_FALSE(ws.SaveProjectFile(path));
    EXPECT_EQ(ReadBytes(path), before);
    ASSERT_EQ(m_log.m_messages.size(), 1u);
    EXPECT_EQ(Utf8(m_log.m_messages[0]).rfind("プロジェクト ファイルを保存できませんでした。\r\n", 0), 0u);
    EXPECT_NE(Utf8(m_log.m_messages[0]).find("data"), std::string::npos);

    // A folder that does not exist: nothing is made, the failure is told.
    ws.m_project.m_sites.GetAt(0)->m_strUserFolder = u"user";
    const std::u16string nowhere = m_root / u"no\\such\\folder\\p.kvq";
    EXPECT_FALSE(ws.SaveProjectFile(nowhere));
    EXPECT_FALSE(fs::exists(Fs(m_root / u"no")));
    EXPECT_EQ(m_log.m_messages.size(), 2u);

    // A project record that cannot be written writes no pack.
    QArchive loading{Bytes{}};
    EXPECT_FALSE(ws.SaveProject(loading));
}

TEST_F(ProjectFile, SaveToldOfFilesLeftOutStillSavesTheRest) {
    QWorkspace ws;
    MakeProject(ws);
    const std::u16string files = WorkOf(ws) + u"\\user\\files";
    fs::create_symlink("/etc/hostname", Fs(files + u"\\link"));
    const std::u16string path = m_root / u"p.kvq";
    ASSERT_TRUE(ws.SaveProjectFile(path));
    ASSERT_EQ(m_log.m_messages.size(), 1u);
    EXPECT_NE(Utf8(m_log.m_messages[0]).find("link"), std::string::npos);

    fs::remove_all(Fs(WorkOf(ws)));
    QWorkspace opened;
    ASSERT_TRUE(opened.OpenProjectFile(path));
    EXPECT_EQ(ReadBytes(files + u"\\メモ.txt"), "memo");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Fs(files + u"\\link"))));
}

// ---- Progress ----------------------------------------------------------------

struct WindowLog {
    bool bOpened = false;
    bool bClosed = false;
    std::vector<QProgressView> views;
};

// A window that applies the state whenever it is pumped.
class RecordingWindow : public QProgressWindow {
public:
    explicit RecordingWindow(WindowLog& log) : m_log(log) {}
    bool Open(QProgressState& state) override {
        m_pState = &state;
        m_log.bOpened = true;
        return true;
    }
    void Pump() override {
        QProgressView view;
        while (m_pState->TakeChanges(view)) m_log.views.push_back(view);
    }
    void Close() override { m_log.bClosed = true; }

private:
    WindowLog& m_log;
    QProgressState* m_pState = nullptr;
};

class RecordingFactory : public QProgressWindowFactory {
public:
    std::unique_ptr<QProgressWindow> CreateProgressWindow() override {
        return std::make_unique<RecordingWindow>(m_log);
    }
    WindowLog m_log;
};

TEST_F(ProjectFile, OpeningShowsItsProgressWindowAndClosesIt) {
    QWorkspace ws;
    RecordingFactory factory;
    ws.SetProgressWindowFactory(&factory);
    ws.m_project.InitNew();
    ws.m_project.SetName(u"前の名前");
    QArchive in(Fixture());
    ASSERT_TRUE(ws.OpenProject(in));
    const WindowLog& log = factory.m_log;
    EXPECT_TRUE(log.bOpened);
    EXPECT_TRUE(log.bClosed);
    EXPECT_FALSE(ws.m_progress.IsWindowOpen());
    ASSERT_GE(log.views.size(), 2u);
    EXPECT_TRUE(log.views[0].bCaption);
    EXPECT_EQ(Utf8(log.views[0].strTitle), "Zelk-Sitova ファイル読み込み");
    EXPECT_EQ(log.views[0].nRange, 100);
    // The first text names the project as it stood before the file.
    EXPECT_EQ(Utf8(log.views[1].strText), "プロジェクト : 前の名前ファイル読み込み中...");
    EXPECT_EQ(log.views[1].nPosition, 0);

    // A damaged file closes the window too.
    factory.m_log = WindowLog();
    QArchive damaged(Bytes{1, 2, 3});
    EXPECT_FALSE(ws.OpenProject(damaged));
    EXPECT_TRUE(factory.m_log.bClosed);
    EXPECT_FALSE(ws.m_progress.IsWindowOpen());
    ws.SetProgressWindowFactory(nullptr);
}

TEST(ProjectFileProgress, PositionsOfTheThreePhases) {
    // Unpacking from 10 over 20, data sets from 30 over 40, preview from 60
    // over 30, each step (i + 1) * span / n with the fraction dropped.
    EXPECT_EQ(OpenProgressPosition(10, 20, 0, 2), 20);
    EXPECT_EQ(OpenProgressPosition(10, 20, 1, 2), 30);
    EXPECT_EQ(OpenProgressPosition(60, 30, 0, 2), 75);
    EXPECT_EQ(OpenProgressPosition(60, 30, 1, 2), 90);
    EXPECT_EQ(OpenProgressPosition(30, 40, 0, 3), 43);
    EXPECT_EQ(OpenProgressPosition(30, 40, 1, 3), 56);
    EXPECT_EQ(OpenProgressPosition(30, 40, 2, 3), 70);
    EXPECT_EQ(OpenProgressPosition(60, 30, 2, 3), 90);
    EXPECT_EQ(OpenProgressPosition(10, 20, 0, 0), 10);
}

// ---- Data sets ---------------------------------------------------------------

TEST_F(ProjectFile, ProductFilterDataSetsOfTheDataClassRunTheirFirstQuery) {
    QWorkspace ws;
    ws.NewProject(nullptr);
    QSite& site = *ws.m_project.m_sites.GetAt(0);
    auto pData = std::make_unique<QData>();
    QData& data = *pData;
    site.m_classes.GetAt(2)->AddData(std::move(pData));
    const auto addSet = [](auto& holder, const char16_t* name, std::uint32_t nKind, bool bQuery) -> QDataSet& {
        auto pSet = std::make_unique<QDataSet>();
        pSet->InitNew();
        pSet->SetName(name);
        pSet->SetFilterKind(nKind);
        if (bQuery) pSet->AddQuery();
        QDataSet& set = *pSet;
        std::unique_ptr<QNode> pNode(pSet.release());
        EXPECT_GT(holder.AddDataSet(pNode), 0);
        return set;
    };
    QDataSet& filtered = addSet(data, u"A", QDATASET_ZELMART, true);
    addSet(filtered, u"B", QDATASET_SQL, true);     // counted, not run
    addSet(filtered, u"C", QDATASET_ZELMART, false);  // run without a query
    const std::u16string path = m_root / u"data.kvq";
    ASSERT_TRUE(ws.SaveProjectFile(path));

    RecordingServices services;
    ServicesScope scope(services);
    QWorkspace opened;
    ASSERT_TRUE(opened.OpenProjectFile(path));
    std::vector<std::u16string> calls;
    for (const std::u16string& call : services.m_calls)
        if (!call.starts_with(u"FindDatabaseSlot") && !call.starts_with(u"GetResultField")) calls.push_back(call);
    const std::vector<std::u16string> expected = {
        u"PruneGenre 0", u"PruneShop 0", u"PruneMaker 0", u"BuildFilterText", u"RunQuery A 0",
        u"UpdateMarkedRecordLists",  // A
        u"UpdateMarkedRecordLists",  // C: no query to prune, build or run
    };
    EXPECT_EQ(calls, expected);
    QClass& dataClass = *opened.m_project.m_sites.GetAt(0)->m_classes.GetAt(2);
    QDataSet& openedA = *dataClass.m_data.GetAt(0)->m_dataSets.GetAt(0);
    EXPECT_EQ(openedA.GetQuery(0)->m_pOwner, &openedA);
    EXPECT_EQ(Utf8(openedA.GetQuery(0)->m_strFilter), ";");
}

TEST_F(ProjectFile, SitesWithFewerThanThreeClassesRunNoDataSets) {
    RecordingServices services;
    ServicesScope scope(services);
    QWorkspace ws;
    QArchive in(Fixture());
    ASSERT_TRUE(ws.OpenProject(in));
    EXPECT_TRUE(services.m_calls.empty());
}

}  // namespace
}  // namespace zelk::test
