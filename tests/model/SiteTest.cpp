// The site object: its record byte for byte (with the FTP record inside it),
// the FTP settings and download job, the property codes, the defaults of a
// new site, and the searches of a site.

#include "PageFixtures.h"
#include "TreeWalk.h"

#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QFtpSettings.h"
#include "model/QPage.h"
#include "model/QSite.h"
#include "platform/QArchive.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace zelk::test {
namespace {

// The texts of the fixture site, in record order.
const std::array<std::u16string, 12> kSiteTexts = {
    u"概要", u"http://example.jp/", u"作者", u"サイト_100_1", u"/pub", u"template\\t1",
    u"template", u"user", u"image", u"files", u"t1", u"style.css",
};

// A site with the texts above, level names "L1" ... "L10", no classes and
// FTP settings of its own; identifier {100, 1}, modified 1234.
void FillFixtureSite(QSite& site) {
    // Fixes the identifier and the modification time, which would otherwise differ between runs
    // and make a comparison of bytes impossible.
    FixId(site, 100, 1, 1234);
    site.m_strName = u"S";
    site.m_strTitle = u"T";
    site.m_strTags = u"g";
    // The pointers stand in the order of kSiteTexts, which is also the order in the record. Name,
    // title and tags are set separately because they belong to the part of the record that all
    // nodes share. Changing the order in one place means changing it in the other.
    std::u16string* const texts[] = {&site.m_strDescription, &site.m_strUrl, &site.m_strAuthor,
                                     &site.m_strLabel, &site.m_strPublishFolder, &site.m_strTemplatePath,
                                     &site.m_strTemplateFolder, &site.m_strUserFolder, &site.m_strImageFolder,
                                     &site.m_strFilesFolder, &site.m_strTemplateName, &site.m_strStyleSheet};
    // The loop runs over the texts and indexes the pointers with the same number, so the list
    // above needs at least as many entries as kSiteTexts.
    for (std::size_t i = 0; i < kSiteTexts.size(); ++i) *texts[i] = kSiteTexts[i];
    // The names use the digit (i + 1) % 10: i = 0 gives "L1", i = 8 gives "L9" and i = 9 gives
    // "L0". SiteRecord builds its names with the same rule, so the two agree.
    for (int i = 0; i < kSiteLevelCount; ++i)
        site.m_levelNames[static_cast<std::size_t>(i)] = u"L" + std::u16string(1, u'0' + (i + 1) % 10);
    // The FTP values equal the defaults of FtpFields except for the password, which is set here
    // and left empty there. That difference is what the test of the stored record relies on.
    site.m_ftp.m_strHost = u"ftp.example.jp";
    site.m_ftp.m_strUser = u"taro";
    site.m_ftp.m_strPassword = u"secret";
    site.m_ftp.m_strRemotePath = u"/www";
    site.m_ftp.m_strLocalPath = u"c:\\site";
    site.m_ftp.m_extraPaths = {u"a", u"b"};
    site.m_ftp.m_nFlag = 7;
}

// The fields of an FTP record as they are expected on disk. The password is empty by default
// because a save writes it that way; a test that needs an older kind of record with a password
// fills it in.
struct FtpFields {
    std::u16string host = u"ftp.example.jp", user = u"taro", password, remote = u"/www", local = u"c:\\site";
    std::vector<std::u16string> extra = {u"a", u"b"};
    std::uint32_t flag = 7;
};

// Lays the record out by hand and not with the code under test, so that a change of the format
// shows up. Five texts come first, then the number of extra paths, the paths themselves and the
// flag.
Bytes FtpRecord(const FtpFields& f) {
    Bytes b;
    for (const std::u16string* s : {&f.host, &f.user, &f.password, &f.remote, &f.local}) Str(b, *s);
    // The count is written before the paths, as the reader has to know how many texts follow
    // before it reaches the flag.
    Le32(b, static_cast<std::uint32_t>(f.extra.size()));
    for (const auto& e : f.extra) Str(b, e);
    Le32(b, f.flag);
    return b;
}

// The fixture site's record, written by hand; classRecords are the records
// of its classes, count given.
Bytes SiteRecord(const FtpFields& ftp, std::uint32_t classCount = 0, const Bytes& classRecords = {},
                 const std::u16string& templateName = u"t1") {
    // These values repeat the ones FillFixtureSite sets. The parent identifier is left at its
    // default, as the site is the top of its tree.
    RecordFields f;
    f.kind = QK_SITE;
    f.time = 100;
    f.serial = 1;
    f.modified = 1234;
    f.name = u"S";
    f.title = u"T";
    f.tags = u"g";
    Bytes b = CommonPart(f);
    // Index 10 is the template name's place in the order. It can be replaced so that a test can
    // put a bad name into an otherwise valid record.
    for (std::size_t i = 0; i < kSiteTexts.size(); ++i) Str(b, i == 10 ? templateName : kSiteTexts[i]);
    for (int i = 1; i <= 10; ++i) Str(b, u"L" + std::u16string(1, u'0' + i % 10));
    // The classes lie between the level names and the FTP record, so the FTP record is always the
    // last thing in a site's bytes. Two tests below count back from the end on that ground.
    Le32(b, classCount);
    Append(b, classRecords);
    Append(b, FtpRecord(ftp));
    return b;
}

TEST(SiteRecord, ByteForByteWithTheFtpRecordAndNoPassword) {
    QSite site;
    FillFixtureSite(site);
    // The password stays in memory but never reaches the file.
    EXPECT_EQ(StoreBytes(site), SiteRecord(FtpFields{}));
    // Saving must not empty the field in memory, or the user would have to enter the password
    // again after each save.
    EXPECT_EQ(site.m_ftp.m_strPassword, u"secret");
}

TEST(SiteRecord, LoadsEveryField) {
    auto pSite = LoadBytes<QSite>(SiteRecord(FtpFields{}));
    // Filled by the same helper whose stored bytes the previous test compares, so each field can
    // be checked against it without repeating the texts here.
    QSite expected;
    FillFixtureSite(expected);
    EXPECT_EQ(pSite->m_id, QObjectId(100, 1));
    EXPECT_EQ(pSite->m_tModified, 1234);
    EXPECT_EQ(pSite->m_strName, u"S");
    EXPECT_EQ(pSite->m_strTags, u"g");
    EXPECT_EQ(pSite->m_strDescription, expected.m_strDescription);
    EXPECT_EQ(pSite->m_strUrl, expected.m_strUrl);
    EXPECT_EQ(pSite->m_strAuthor, expected.m_strAuthor);
    EXPECT_EQ(pSite->m_strLabel, expected.m_strLabel);
    EXPECT_EQ(pSite->m_strPublishFolder, expected.m_strPublishFolder);
    EXPECT_EQ(pSite->m_strTemplatePath, expected.m_strTemplatePath);
    EXPECT_EQ(pSite->m_strTemplateFolder, expected.m_strTemplateFolder);
    EXPECT_EQ(pSite->m_strUserFolder, expected.m_strUserFolder);
    EXPECT_EQ(pSite->m_strImageFolder, expected.m_strImageFolder);
    EXPECT_EQ(pSite->m_strFilesFolder, expected.m_strFilesFolder);
    EXPECT_EQ(pSite->m_strTemplateName, expected.m_strTemplateName);
    EXPECT_EQ(pSite->m_strStyleSheet, expected.m_strStyleSheet);
    EXPECT_EQ(pSite->m_levelNames, expected.m_levelNames);
    EXPECT_EQ(pSite->m_classes.GetCount(), 0);
    EXPECT_EQ(pSite->m_ftp.m_strHost, u"ftp.example.jp");
    EXPECT_EQ(pSite->m_ftp.m_strUser, u"taro");
    // The one field that differs from the fixture: the record carries an empty password, so
    // nothing is left to load.
    EXPECT_EQ(pSite->m_ftp.m_strPassword, u"");
    EXPECT_EQ(pSite->m_ftp.m_strRemotePath, u"/www");
    EXPECT_EQ(pSite->m_ftp.m_strLocalPath, u"c:\\site");
    EXPECT_EQ(pSite->m_ftp.m_extraPaths, (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(pSite->m_ftp.m_nFlag, 7);
}

TEST(SiteRecord, StoredPasswordIsReadAndDroppedOnTheNextSave) {
    // A record with a clear password still has to load with the password usable in memory. Storing
    // the loaded site then gives the record without it, so the text disappears from the file at
    // the first save.
    FtpFields withPassword;
    withPassword.password = u"clear-text";
    auto pSite = LoadBytes<QSite>(SiteRecord(withPassword));
    EXPECT_EQ(pSite->m_ftp.m_strPassword, u"clear-text");
    EXPECT_EQ(StoreBytes(*pSite), SiteRecord(FtpFields{}));
}

TEST(SiteRecord, ClassesAreListRecordsInsideTheSite) {
    QSite site;
    FillFixtureSite(site);
    auto pClass = std::make_unique<QClass>();
    // The raw pointer is taken before the move, because the site owns the class afterwards and
    // pClass is empty.
    QClass* const pRaw = pClass.get();
    ASSERT_EQ(site.AddClass(std::move(pClass)), 1);
    // The identifier and time are fixed after the class has been added, so that nothing the adding
    // stamps on the child can reach the bytes compared below.
    FixId(*pRaw, 100, 2, 99);
    pRaw->m_strName = u"C";
    pRaw->SetSubKind(QCLASS_DATA);

    RecordFields c;
    c.kind = QK_CLASS;
    c.time = 100;
    c.serial = 2;
    c.parentTime = 100;
    c.parentSerial = 1;
    c.flags = 0x08000004;
    c.modified = 99;
    c.name = u"C";
    Bytes classRecord = CommonPart(c);
    // A class with no children ends with three zero words after the common part.
    for (int i = 0; i < 3; ++i) Le32(classRecord, 0);
    EXPECT_EQ(StoreBytes(site), SiteRecord(FtpFields{}, 1, classRecord));

    auto pLoaded = LoadBytes<QSite>(SiteRecord(FtpFields{}, 1, classRecord));
    ASSERT_EQ(pLoaded->m_classes.GetCount(), 1);
    // The parent pointer is not in the bytes; loading has to set it again to the new site object.
    EXPECT_EQ(pLoaded->m_classes.GetAt(0)->m_pParent, pLoaded.get());
    EXPECT_EQ(pLoaded->m_classes.GetAt(0)->GetSubKind(), QCLASS_DATA);
}

TEST(SiteRecord, FolderNamesThatCouldLeaveTheWorkFolderFallBackToTheDefaults) {
    // The names cover a climb out of the folder, both separators, the bare parent, an empty name
    // and a control character. None of them makes the load fail: the name is replaced and the rest
    // of the record is kept.
    for (const std::u16string& bad : std::vector<std::u16string>{u"..\\..\\etc", u"a/b", u"..", u"", u"x\x01y"}) {
        auto pSite = LoadBytes<QSite>(SiteRecord(FtpFields{}, 0, {}, bad));
        EXPECT_EQ(pSite->m_strTemplateName, u"default") << U8(bad);
        EXPECT_EQ(pSite->m_strTemplateFolder, u"template");
    }
}

TEST(SiteRecord, DamagedRecordsFailWithoutCrashing) {
    const Bytes fixture = SiteRecord(FtpFields{});
    // Cuts the record at each length from 0 up to one byte short. No part of it is optional, so
    // each prefix must be reported both by the return value and by the archive's own state.
    for (std::size_t cut = 0; cut < fixture.size(); ++cut) {
        QSite site;
        QArchive ar(Bytes(fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_FALSE(site.Load(ar)) << cut;
        EXPECT_TRUE(ar.Failed()) << cut;
    }
    // An FTP path count far beyond the bytes left.
    Bytes huge = fixture;
    // Counts back from the end: 4 bytes for the flag, two paths of one character with a 4-byte
    // length and 2 bytes of text each, and 4 bytes for the count itself, which is 20 in all. The
    // result is the first byte of the path count.
    const std::size_t countAt = huge.size() - 4 - (4 + 2) * 2 - 4;
    // The number is stored low byte first, so the byte at offset 3 is the highest. The count grows
    // from 2 to 0x7F000002, still positive when read as signed, and loading has to fail on the
    // bytes that are not there instead of relying on the count.
    huge[countAt + 3] = 0x7F;
    QSite site;
    QArchive ar(huge);
    EXPECT_FALSE(site.Load(ar));
    EXPECT_TRUE(ar.Failed());
}

TEST(FtpSettings, DefaultsAndRecordOfANewSettings) {
    QFtpSettings ftp;
    EXPECT_EQ(ftp.m_strHost, u"ftp://");
    EXPECT_EQ(ftp.m_strUser, u"ユーザーID");
    EXPECT_EQ(ftp.m_strPassword, u"");
    EXPECT_EQ(ftp.m_strRemotePath, u"./");
    EXPECT_EQ(ftp.m_strLocalPath, u"c:\\");
    EXPECT_TRUE(ftp.m_extraPaths.empty());
    EXPECT_EQ(ftp.m_nFlag, 0);
    EXPECT_EQ(ftp.m_job.m_nStatus, 1);

    QArchive out;
    ASSERT_TRUE(ftp.Store(out));
    // The new settings are stored with an empty path list, so the record has a count of 0 directly
    // before the flag.
    FtpFields f{u"ftp://", u"ユーザーID", u"", u"./", u"c:\\", {}, 0};
    EXPECT_EQ(out.GetBuffer(), FtpRecord(f));

    // SetDefaults keeps the path list and the job.
    ftp.m_extraPaths = {u"keep"};
    // These two are set to values that differ from a new object's, which makes it visible that
    // SetDefaults leaves them alone while the host goes back to its default.
    ftp.m_job.m_strServer = u"srv";
    ftp.m_strHost = u"x";
    ftp.SetDefaults();
    EXPECT_EQ(ftp.m_strHost, u"ftp://");
    EXPECT_EQ(ftp.m_extraPaths, std::vector<std::u16string>{u"keep"});
    EXPECT_EQ(ftp.m_job.m_strServer, u"srv");
}

TEST(FtpSettings, LoadResetsTheJobAndReadsNoEntriesForACountOfZeroOrLess) {
    // The second and third values are negative as signed 32-bit numbers: -1 and the smallest one.
    // They must act like 0 and not as huge unsigned counts.
    for (const std::uint32_t count : {0u, 0xFFFFFFFFu, 0x80000000u}) {
        Bytes b;
        for (const char16_t* s : {u"h", u"u", u"p", u"r", u"l"}) Str(b, s);
        Le32(b, count);
        // The flag follows the count directly. Reading 5 back with no bytes left over proves that
        // no path entry was taken from the stream.
        Le32(b, 5);
        QFtpSettings ftp;
        // The object is filled with old values first, since a fresh one could not show that
        // loading replaces the list and resets the job.
        ftp.m_extraPaths = {u"old"};
        ftp.m_job.m_nRunning = 1;
        ftp.m_job.m_nStatus = -3;
        ftp.m_job.m_doneFiles = {u"x"};
        QArchive ar(b);
        ASSERT_TRUE(ftp.Load(ar));
        EXPECT_EQ(ar.BytesLeft(), 0u);
        EXPECT_TRUE(ftp.m_extraPaths.empty());
        EXPECT_EQ(ftp.m_nFlag, 5);
        EXPECT_EQ(ftp.m_strPassword, u"p");
        EXPECT_EQ(ftp.m_job.m_nRunning, 0);
        EXPECT_EQ(ftp.m_job.m_nStatus, 1);
        EXPECT_TRUE(ftp.m_job.m_doneFiles.empty());
    }
}

TEST(FtpSettings, WrongDirectionTransfersNothing) {
    QFtpSettings ftp;
    // An archive built from bytes is for loading, one built without any is for storing. Each call
    // is given the opposite kind and must refuse before it touches the first byte, so the position
    // stays 0 and the buffer stays empty.
    QArchive loading(Bytes{1, 2, 3});
    EXPECT_FALSE(ftp.Store(loading));
    EXPECT_EQ(loading.GetPosition(), 0u);
    QArchive storing;
    EXPECT_FALSE(ftp.Load(storing));
    EXPECT_TRUE(storing.GetBuffer().empty());
}

TEST(FtpSettings, AssignCopiesTheRecordAndOnlyTheTextsOfTheJob) {
    QFtpSettings source;
    source.m_strHost = u"h";
    source.m_strUser = u"u";
    source.m_strPassword = u"p";
    source.m_strRemotePath = u"r";
    source.m_strLocalPath = u"l";
    source.m_extraPaths = {u"e1", u"e2"};
    source.m_nFlag = 3;
    QFtpDownloadJob& job = source.m_job;
    // The numbers describe a transfer in progress. They are set to values that differ from a new
    // job's, so that a copied one would be noticed below.
    job.m_nRunning = 1;
    job.m_nAbort = 1;
    job.m_nStatus = -2;
    job.m_nTotal = 10;
    job.m_nReceived = 5;
    job.m_nFileIndex = 2;
    job.m_strStatusText = u"st";
    job.m_strServer = u"sv";
    job.m_strUser = u"us";
    job.m_strPassword = u"pw";
    job.m_remoteListing = {u"l1"};
    job.m_remoteListing2 = {u"l2"};
    job.m_strExtra1 = u"x1";
    job.m_strExtra2 = u"x2";
    job.m_remotePaths = {u"rp"};
    job.m_localPaths = {u"lp"};
    job.m_doneFiles = {u"df"};

    QFtpSettings target;
    target.m_extraPaths = {u"gone"};
    // The target starts with a path and a total of its own. The path must be replaced and not
    // added to, and the total must end at 0: neither the 77 from before nor the 10 of the source.
    target.m_job.m_nTotal = 77;
    target.Assign(source);
    EXPECT_EQ(target.m_strHost, u"h");
    EXPECT_EQ(target.m_strUser, u"u");
    EXPECT_EQ(target.m_strPassword, u"p");
    EXPECT_EQ(target.m_strRemotePath, u"r");
    EXPECT_EQ(target.m_strLocalPath, u"l");
    EXPECT_EQ(target.m_extraPaths, (std::vector<std::u16string>{u"e1", u"e2"}));
    EXPECT_EQ(target.m_nFlag, 3);
    const QFtpDownloadJob& copy = target.m_job;
    // The copy is a job at rest: not running, not aborted, status 1 and all progress at 0. A copy
    // that took over the running mark would claim a transfer that nobody carries out for it.
    EXPECT_EQ(copy.m_nRunning, 0);
    EXPECT_EQ(copy.m_nAbort, 0);
    EXPECT_EQ(copy.m_nStatus, 1);
    EXPECT_EQ(copy.m_nTotal, 0);
    EXPECT_EQ(copy.m_nReceived, 0);
    EXPECT_EQ(copy.m_nFileIndex, 0);
    // From here on the texts and lists are checked, which do come across, including the job's
    // password.
    EXPECT_EQ(copy.GetStatusText(), u"st");
    EXPECT_EQ(copy.m_strServer, u"sv");
    EXPECT_EQ(copy.m_strUser, u"us");
    EXPECT_EQ(copy.m_strPassword, u"pw");
    EXPECT_EQ(copy.m_remoteListing, std::vector<std::u16string>{u"l1"});
    EXPECT_EQ(copy.m_remoteListing2, std::vector<std::u16string>{u"l2"});
    EXPECT_EQ(copy.m_strExtra1, u"x1");
    EXPECT_EQ(copy.m_strExtra2, u"x2");
    EXPECT_EQ(copy.m_remotePaths, std::vector<std::u16string>{u"rp"});
    EXPECT_EQ(copy.m_localPaths, std::vector<std::u16string>{u"lp"});
    EXPECT_EQ(copy.m_doneFiles, std::vector<std::u16string>{u"df"});

    // A record copied onto itself stays as it is (and does not lock twice).
    target.Assign(target);
    target.m_job.Assign(target.m_job);
    EXPECT_EQ(target.m_strHost, u"h");
    EXPECT_EQ(target.m_job.m_strServer, u"sv");
}

TEST(FtpSettings, JobStatusUnderItsLock) {
    QFtpDownloadJob job;
    job.SetStatus(-4);
    EXPECT_EQ(job.m_nStatus, -4);
    job.m_strStatusText = u"サーバーに接続できませんでした。";
    EXPECT_EQ(job.GetStatusText(), u"サーバーに接続できませんでした。");
    // Reset puts the status back to 1, the value of a new job, and empties the text as well, so an
    // old error is not shown for the next transfer.
    job.Reset();
    EXPECT_EQ(job.m_nStatus, 1);
    EXPECT_EQ(job.GetStatusText(), u"");
}

// ---- Property codes ----

struct SitePropertyCase {
    // One row ties a property code to the field it should reach. One of the two member pointers is
    // null and the other is used, which lets site fields and FTP fields share one table.
    std::uint32_t code;
    std::u16string QSite::*field;  // null: a field of the FTP settings
    std::u16string QFtpSettings::*ftpField;
};

// The rows stand in the same order as the defaults in the next test, which matches them by index.
// A new row needs a default at the same place there.
const SitePropertyCase kSiteProperties[] = {
    {QP_SITE_AUTHOR, &QSite::m_strAuthor, nullptr},
    {QP_SITE_URL, &QSite::m_strUrl, nullptr},
    {QP_SITE_DESCRIPTION, &QSite::m_strDescription, nullptr},
    {QP_SITE_IMAGE_FOLDER, &QSite::m_strImageFolder, nullptr},
    {QP_SITE_FTP_HOST, nullptr, &QFtpSettings::m_strHost},
    {QP_SITE_FTP_USER, nullptr, &QFtpSettings::m_strUser},
    {QP_SITE_FTP_PASSWORD, nullptr, &QFtpSettings::m_strPassword},
    {QP_SITE_FTP_PATH, nullptr, &QFtpSettings::m_strRemotePath},
};

const std::u16string& FieldOf(const QSite& site, const SitePropertyCase& c) {
    // Site fields take precedence; with a null field the FTP pointer is followed, so a row with
    // both null must not be added.
    return c.field ? site.*(c.field) : site.m_ftp.*(c.ftpField);
}

TEST(SiteProperties, EachCodeNamesOneFieldWithTheNewSiteDefaults) {
    const std::u16string defaults[] = {u"サイト製作者", u"http://", u"サイト概要", u"image",
                                       u"ftp://",       u"ユーザーID", u"",         u"./"};
    QSite site;
    site.InitNewDefaults();
    for (std::size_t i = 0; i < std::size(kSiteProperties); ++i) {
        const SitePropertyCase& c = kSiteProperties[i];
        // The start value differs from all defaults. Without it, the empty default of the password
        // could not be told from an output that was never written.
        std::u16string out = u"unset";
        ASSERT_TRUE(site.GetFieldText(c.code, out)) << c.code;
        EXPECT_EQ(out, defaults[i]) << c.code;

        // A new site for each code, so that a value set by an earlier round cannot hide a code
        // that reaches the wrong field.
        QSite other;
        other.InitNewDefaults();
        other.m_tModified = 5;
        EXPECT_EQ(other.SetFieldText(c.code, u"v"), 1) << c.code;
        EXPECT_EQ(FieldOf(other, c), u"v") << c.code;
        // The site's own properties do not stamp it.
        EXPECT_EQ(other.m_tModified, 5) << c.code;
        // No default equals "v", so finding it in another field would mean that the code changed
        // more than its own.
        for (const SitePropertyCase& d : kSiteProperties)
            if (d.code != c.code) {
                EXPECT_NE(FieldOf(other, d), u"v") << c.code << " " << d.code;
            }
    }
}

TEST(SiteProperties, OrderAndUnknownCodes) {
    QSite site;
    site.InitNewDefaults();
    std::u16string out = u"unchanged";
    // The code has two bits set, yet one text is returned: the author, the first match. Reading
    // stops there, unlike setting, which serves each bit.
    ASSERT_TRUE(site.GetProperty(0x300, out));
    EXPECT_EQ(out, u"サイト製作者");
    out = u"unchanged";
    // A code that names nothing gives false and leaves the output as it was, so a caller can keep
    // a value prepared beforehand.
    EXPECT_FALSE(site.GetProperty(0x10000, out));
    EXPECT_EQ(out, u"unchanged");
    EXPECT_FALSE(site.GetFieldText(QP_SITE_FTP_PATH << 1, out));

    site.m_tModified = 5;
    // Setting handles each bit of the code and returns how many fields were set. Here one text
    // goes to the author and to the FTP host, which makes 2.
    EXPECT_EQ(site.SetProperty(0x1100, u"x"), 2);
    EXPECT_EQ(site.m_strAuthor, u"x");
    EXPECT_EQ(site.m_ftp.m_strHost, u"x");
    EXPECT_EQ(site.m_tModified, 5);
    EXPECT_EQ(site.SetProperty(QP_SITE_FTP_PASSWORD, u"pw"), 1);
    // An empty text is a value like any other: it clears the password and still counts as one
    // field set.
    EXPECT_EQ(site.SetProperty(QP_SITE_FTP_PASSWORD, std::u16string_view{}), 1);
    EXPECT_EQ(site.m_ftp.m_strPassword, u"");
    EXPECT_EQ(site.SetProperty(0x10000, u"x"), 0);
    // Name and author at once: the common part counts, then the site's.
    EXPECT_EQ(site.SetFieldText(QP_NAME | QP_SITE_AUTHOR, u"n"), 2);
    EXPECT_EQ(site.m_strName, u"n");
}

TEST(SiteProperties, FolderAndTemplateNamesMustBeOnePathComponent) {
    RecordingNotifier notifier;
    QSite site;
    site.InitNewDefaults();
    for (const std::u16string& bad : std::vector<std::u16string>{u"..", u"a\\b", u"a/b", u"", u"a\tb"}) {
        // Emptied in each round so that the count below belongs to one name alone: one message
        // from the image folder and one from the template name.
        notifier.m_messages.clear();
        EXPECT_EQ(site.SetProperty(QP_SITE_IMAGE_FOLDER, bad), 0) << U8(bad);
        EXPECT_EQ(site.m_strImageFolder, u"image");
        EXPECT_FALSE(site.SetTemplateName(bad)) << U8(bad);
        EXPECT_EQ(site.m_strTemplateName, u"default");
        EXPECT_EQ(notifier.m_messages.size(), 2u) << U8(bad);
    }
    // A refused image folder does not keep the other codes from being set.
    EXPECT_EQ(site.SetProperty(QP_SITE_IMAGE_FOLDER | QP_SITE_URL, u"a/b"), 1);
    // The URL is free text and takes the slash that the image folder refuses. The returned 1
    // counts just the field that was really set.
    EXPECT_EQ(site.m_strUrl, u"a/b");

    notifier.m_messages.clear();
    // A name outside ASCII is still one path component, so it is accepted without a message.
    EXPECT_EQ(site.SetProperty(QP_SITE_IMAGE_FOLDER, u"画像"), 1);
    EXPECT_EQ(site.m_strImageFolder, u"画像");
    EXPECT_TRUE(site.SetTemplateName(u"cool-2"));
    EXPECT_EQ(site.GetTemplateName(), u"cool-2");
    EXPECT_TRUE(notifier.m_messages.empty());
}

// ---- Defaults and searches ----

TEST(SiteDefaults, ANewSiteHasItsTextsClassesTopMenuAndLevelNames) {
    QSite site;
    // Gives the texts and classes in memory without the folders of InitNew, so these tests need no
    // root on disk.
    site.InitNewDefaults();
    const std::u16string idText = site.m_id.ToString();
    EXPECT_EQ(site.m_strName, u"サイト_" + idText);
    EXPECT_EQ(site.m_strTitle, u"サイト_" + idText);
    EXPECT_EQ(site.GetDescription(), u"サイト概要");
    EXPECT_EQ(site.GetAuthor(), u"サイト製作者");
    EXPECT_EQ(site.m_strTags, u"サイト共通タグ");
    EXPECT_EQ(site.GetUrl(), u"http://");
    EXPECT_EQ(site.GetStyleSheetName(), u"style.css");
    EXPECT_EQ(site.GetUserFolderName(), u"user");
    EXPECT_EQ(site.GetImageFolderName(), u"image");
    EXPECT_EQ(site.GetFilesFolderName(), u"files");
    EXPECT_EQ(site.GetTemplateName(), u"default");
    EXPECT_EQ(site.m_strTemplateFolder, u"template");
    EXPECT_EQ(site.GetPublishFolder(), u"");
    EXPECT_EQ(site.m_nOutputMode, QSITE_OUTPUT_PREVIEW);

    ASSERT_EQ(site.m_classes.GetCount(), 3);
    const std::u16string names[] = {u"メニュー＆ページ", u"プラグイン", u"データ"};
    const std::uint32_t kinds[] = {QCLASS_MENUS, QCLASS_PLUGINS, QCLASS_DATA};
    for (int i = 0; i < 3; ++i) {
        const QClass* pClass = site.m_classes.GetAt(i);
        EXPECT_EQ(pClass->m_strName, names[i]);
        EXPECT_EQ(pClass->m_strTitle, names[i]);
        EXPECT_EQ(pClass->GetSubKind(), kinds[i]);
        EXPECT_EQ(pClass->m_pParent, &site);
        EXPECT_EQ(pClass->m_parentId, site.m_id);
        // The first class alone starts with a menu; the other two begin empty.
        EXPECT_EQ(pClass->m_menus.GetCount(), i == 0 ? 1 : 0);
    }
    const QCategory* pTop = site.m_classes.GetAt(0)->m_menus.GetAt(0);
    EXPECT_EQ(pTop->m_strName, u"TOP");
    EXPECT_EQ(pTop->m_strTitle, u"TOP");
    EXPECT_EQ(pTop->GetSubKind(), QMENU_TOP);
    EXPECT_TRUE(pTop->IsEnabled());
    EXPECT_EQ(pTop->m_strFolder, u"");

    EXPECT_EQ(site.m_levelNames[0], u"レベル１");
    EXPECT_EQ(site.m_levelNames[9], u"レベル１０");
    EXPECT_EQ(site.FindLevelName(u"レベル３"), 2);
    // The level names are compared character by character. The stored names use full-width digits,
    // so the same name with an ASCII 3 is not found and gives -1. A match gives the index from 0,
    // one less than the number in the name.
    EXPECT_EQ(site.FindLevelName(u"レベル3"), -1);
    EXPECT_EQ(site.FindLevelName(u"レベル１０"), 9);
}

TEST(SiteDefaults, ANewSiteRoundTripsWithItsClassesAndTheFtpDefaults) {
    QSite site;
    site.InitNewDefaults();
    const Bytes bytes = StoreBytes(site);
    auto pLoaded = LoadBytes<QSite>(bytes);
    EXPECT_EQ(pLoaded->m_strName, site.m_strName);
    EXPECT_EQ(pLoaded->m_levelNames, site.m_levelNames);
    ASSERT_EQ(pLoaded->m_classes.GetCount(), 3);
    EXPECT_EQ(pLoaded->m_classes.GetAt(0)->m_menus.GetAt(0)->m_strName, u"TOP");
    EXPECT_EQ(pLoaded->m_ftp.m_strHost, u"ftp://");
    EXPECT_EQ(pLoaded->m_ftp.m_strUser, u"ユーザーID");
    EXPECT_TRUE(pLoaded->m_ftp.m_extraPaths.empty());
    // The FTP record ends the site's record: four empty-list bytes, then
    // the flag.
    const Bytes tail(bytes.end() - 8, bytes.end());
    // With no extra paths and a flag of 0 the record ends in eight zero bytes. The check ties the
    // end of the site's record to the FTP defaults.
    EXPECT_EQ(tail, (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(SiteDefaults, InitEmptiesEverythingAndDestroysTheClasses) {
    QSite site;
    site.InitNewDefaults();
    // Set to the mode that a fresh site does not have, so that the return to preview after the
    // reset is visible.
    site.m_nOutputMode = QSITE_OUTPUT_PUBLISH;
    const QObjectId oldId = site.m_id;
    site.Reset();
    EXPECT_EQ(site.m_nKind, QK_SITE);
    // A reset site counts as a new object and gets a new identifier; the old one is kept above to
    // compare with.
    EXPECT_NE(site.m_id, oldId);
    EXPECT_EQ(site.m_classes.GetCount(), 0);
    EXPECT_EQ(site.m_strDescription, u"");
    EXPECT_EQ(site.m_strTemplateName, u"");
    EXPECT_EQ(site.m_levelNames[0], u"");
    EXPECT_EQ(site.m_ftp.m_strHost, u"ftp://");
    EXPECT_EQ(site.m_nOutputMode, QSITE_OUTPUT_PREVIEW);
    // The argument selects between two images while the site is enabled. Once it is disabled, both
    // give the same image, 5.
    EXPECT_EQ(site.GetImageIndex(true), 4);
    EXPECT_EQ(site.GetImageIndex(false), 3);
    site.SetEnabled(false);
    EXPECT_EQ(site.GetImageIndex(true), 5);
    EXPECT_EQ(site.GetImageIndex(false), 5);
}

TEST(SiteSearch, FindByIdAndTheDataSetsOfTheThirdClass) {
    QSite site;
    site.InitNewDefaults();
    // The position in the list matters here: data sets are searched in the class at index 2.
    QClass& menus = *site.m_classes.GetAt(0);
    QClass& plugins = *site.m_classes.GetAt(1);
    QClass& data = *site.m_classes.GetAt(2);

    auto pMenuPage = std::make_unique<QPage>();
    QPage* const pInMenu = pMenuPage.get();
    menus.m_menus.GetAt(0)->AddPage(std::move(pMenuPage));
    auto pPluginPage = std::make_unique<QPage>();
    QPage* const pInClass = pPluginPage.get();
    plugins.AddPlugInPage(std::move(pPluginPage));

    auto pData = std::make_unique<QData>();
    QData* const pDataRaw = pData.get();
    data.AddData(std::move(pData));
    // AddDataSet takes the owning pointer by reference as a QNode pointer, which is why the set is
    // held in that type. The raw pointer is cast back because the next set is added below this
    // one.
    std::unique_ptr<QNode> pSet = std::make_unique<QDataSet>();
    QDataSet* const pSetRaw = static_cast<QDataSet*>(pSet.get());
    pDataRaw->AddDataSet(pSet);
    std::unique_ptr<QNode> pChildSet = std::make_unique<QDataSet>();
    QNode* const pChildRaw = pChildSet.get();
    pSetRaw->AddDataSet(pChildSet);

    EXPECT_EQ(site.FindById(site.m_id), &site);
    // With false, the search covers the site's menus and their pages but neither the plugin page
    // nor the data object. With true, the plugin page is found too. The calls without the argument
    // reach a data set nested two levels deep.
    EXPECT_EQ(site.FindById(pInMenu->m_id, false), pInMenu);
    EXPECT_EQ(site.FindById(pInClass->m_id, false), nullptr);
    EXPECT_EQ(site.FindById(pDataRaw->m_id, false), nullptr);
    EXPECT_EQ(site.FindById(pInClass->m_id, true), pInClass);
    EXPECT_EQ(site.FindById(pChildRaw->m_id), pChildRaw);
    // No object has this identifier, so the search ends with null and not with the site.
    EXPECT_EQ(site.FindById(QObjectId(1, 1)), nullptr);

    EXPECT_EQ(site.FindDataSetById(pSetRaw->m_id), pSetRaw);
    EXPECT_EQ(site.FindDataSetById(pChildRaw->m_id), pChildRaw);
    // The data object itself is not a data set.
    EXPECT_EQ(site.FindDataSetById(pDataRaw->m_id), nullptr);
    EXPECT_EQ(site.FindDataSetById(pInMenu->m_id), nullptr);

    // Data objects of other classes do not count, nor does a site with two
    // classes.
    auto pOtherData = std::make_unique<QData>();
    std::unique_ptr<QNode> pOtherSet = std::make_unique<QDataSet>();
    QNode* const pOtherSetRaw = pOtherSet.get();
    pOtherData->AddDataSet(pOtherSet);
    menus.AddData(std::move(pOtherData));
    EXPECT_EQ(site.FindDataSetById(pOtherSetRaw->m_id), nullptr);
    // Taking the class out hands its ownership to pRemoved, so the data set still exists and
    // pSetRaw stays valid. The search fails just because no third class is left in the site.
    std::unique_ptr<QNode> pRemoved = site.RemoveChild(&data);
    ASSERT_TRUE(pRemoved);
    EXPECT_EQ(site.FindDataSetById(pSetRaw->m_id), nullptr);
}

TEST(SiteChildren, OnlyClassesAreAddedAndRemoved) {
    QSite site;
    std::unique_ptr<QNode> pPage = std::make_unique<QPage>();
    // A refused node stays with the caller: the pointer is still set after the -1. On success the
    // pointer is emptied, so callers can tell from it who owns the node.
    EXPECT_EQ(site.AddClass(pPage), -1);
    ASSERT_TRUE(pPage);
    // A node that carries the class code without being a class.
    std::unique_ptr<QNode> pFake = std::make_unique<QNode>();
    // The kind number alone is not enough. The real type is checked as well, or the list of
    // classes would hold an object without a class's members.
    pFake->m_nKind = QK_CLASS;
    EXPECT_EQ(site.AddClass(pFake), -1);
    ASSERT_TRUE(pFake);
    std::unique_ptr<QNode> pNull;
    // An empty pointer is refused in the same way as a node of the wrong type.
    EXPECT_EQ(site.AddClass(pNull), -1);
    std::unique_ptr<QNode> pClass = std::make_unique<QClass>();
    QNode* const pRaw = pClass.get();
    EXPECT_EQ(site.AddClass(pClass), 1);
    EXPECT_FALSE(pClass);
    // The page was never added, so nothing is found and nothing is released.
    EXPECT_EQ(site.RemoveChild(pPage.get()), nullptr);
    std::unique_ptr<QNode> pBack = site.RemoveChild(pRaw);
    ASSERT_EQ(pBack.get(), pRaw);
    // The removed class no longer names the site, neither by pointer nor by identifier, so it can
    // outlive the site or join another one.
    EXPECT_EQ(pBack->m_pParent, nullptr);
    EXPECT_TRUE(pBack->m_parentId.IsNull());
}

TEST(SiteAssign, CopiesTheSiteDeeplyAndStartsCleanForBuilds) {
    QSite source;
    FillFixtureSite(source);
    source.InitNewDefaults();
    // The defaults supply the three classes but also overwrite the texts and the identifier, so
    // the fixture's values are set again afterwards. The classes then still name the identifier
    // from before, which is why they are given their parent anew ahead of the last comparison.
    FillFixtureSite(source);
    source.m_nOutputMode = QSITE_OUTPUT_PUBLISH;
    auto pPage = std::make_unique<QPage>();
    const QObjectId pageId = pPage->m_id;
    source.m_classes.GetAt(0)->m_menus.GetAt(0)->AddPage(std::move(pPage));

    QSite copy;
    copy.InitNewDefaults();
    // The target is in publishing mode too. The preview mode found after Assign is therefore set
    // by the copying and is neither carried over from the source nor left from before.
    copy.m_nOutputMode = QSITE_OUTPUT_PUBLISH;
    copy.Assign(source);
    EXPECT_EQ(copy.m_id, source.m_id);
    EXPECT_EQ(copy.m_nOutputMode, QSITE_OUTPUT_PREVIEW);
    EXPECT_EQ(copy.m_strLabel, source.m_strLabel);
    EXPECT_EQ(copy.m_strPublishFolder, source.m_strPublishFolder);
    EXPECT_EQ(copy.m_strTemplatePath, source.m_strTemplatePath);
    EXPECT_EQ(copy.m_strTemplateName, u"t1");
    EXPECT_EQ(copy.m_strStyleSheet, source.m_strStyleSheet);
    EXPECT_EQ(copy.m_levelNames, source.m_levelNames);
    // Unlike a save, a copy in memory keeps the password, so the copied site can still log in.
    EXPECT_EQ(copy.m_ftp.m_strPassword, u"secret");
    EXPECT_EQ(copy.m_ftp.m_extraPaths, source.m_ftp.m_extraPaths);
    ASSERT_EQ(copy.m_classes.GetCount(), 3);
    const QCategory* pTop = copy.m_classes.GetAt(0)->m_menus.GetAt(0);
    ASSERT_EQ(pTop->m_pages.GetCount(), 1);
    // A different address with the same identifier: the page was duplicated and not shared, so
    // each site can be destroyed on its own.
    EXPECT_NE(pTop->m_pages.GetAt(0), source.m_classes.GetAt(0)->m_menus.GetAt(0)->m_pages.GetAt(0));
    EXPECT_EQ(pTop->m_pages.GetAt(0)->m_id, pageId);
    // The copy's lists stamped and re-parented its children; with the times
    // aligned and the source's children naming the source again, the two
    // records are the same.
    for (int i = 0; i < source.m_classes.GetCount(); ++i) source.m_classes.GetAt(i)->SetParent(&source);
    // Both trees get the same time throughout, as the time of copying would otherwise make the
    // records differ.
    SetAllModified(source, 1);
    SetAllModified(copy, 1);
    EXPECT_EQ(StoreBytes(copy), StoreBytes(source));
}

TEST(SiteBuildState, ResetGeneratorStateKeepsTheOutputFolder) {
    QSite site;
    site.InitNewDefaults();
    site.m_strOutputFolder = u"/out/";
    site.m_strPagePath = u"/out/a.html";
    site.m_generatedFiles = {u"/out/a.html"};
    // The generator state borrows this pointer and the content pointer set below. Resetting has to
    // null them without deleting: the menu list belongs to the class and the content lies on the
    // stack.
    site.m_levelMenus[0] = &site.m_classes.GetAt(0)->m_menus;
    QContent content;
    site.m_pCurrentContent = &content;
    site.ResetGeneratorState();
    // The output folder survives, because it says where the build writes and not how far it has
    // come. The page path, the list of files and the borrowed pointers describe one run and are
    // cleared.
    EXPECT_EQ(site.m_strOutputFolder, u"/out/");
    EXPECT_EQ(site.m_strPagePath, u"");
    EXPECT_TRUE(site.m_generatedFiles.empty());
    for (auto* pList : site.m_levelMenus) EXPECT_EQ(pList, nullptr);
    EXPECT_EQ(site.m_pCurrentContent, nullptr);
}

}  // namespace
}  // namespace zelk::test
