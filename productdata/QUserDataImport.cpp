/*
 * Copies user product records from one database file into another. ImportUserData opens the
 * source, then the target, and checks the source's fields before it starts a transaction;
 * MergeRecords then matches records by product id and copies the values field by field. The list
 * of target names built by MapSourceFields links the two steps, because its order follows the
 * source's fields. ImportUserDataIntoWorkspace wraps this for a running workspace: the pool's
 * databases are released first and opened again at the end.
 */
#include "productdata/QUserDataImport.h"

#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"
#include "productdata/QDaoDatabaseSet.h"
#include "productdata/QDaoRecordset.h"
#include "productdata/QDatabasePool.h"
#include "productdata/QProductDatabase.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace zelk {

namespace {

constexpr char16_t kProductIdField[] = u"商品ID";
constexpr char16_t kDataIdField[] = u"データID";
constexpr char16_t kSelectUserTable[] = u"SELECT * FROM \"商品紹介\";";
constexpr char16_t kOwnDatabaseText[] = u"指定されたファイルはこの商品データ自身のデータベースです。インポート元には指定できません。";
constexpr char16_t kBadTargetIdText[] = u"不正な商品IDがみつかりました。";
constexpr char16_t kNoProductIdText[] = u"指定データベースにデータIDが、商品IDが存在しませんでした。";
constexpr char16_t kNoDataIdText[] = u"指定データベースに商品IDが、商品IDが存在しませんでした。";
constexpr char16_t kFieldUpdateText[] = u"フィールド更新に失敗しました。";
constexpr char16_t kUnknownFieldText[] = u"インポート先にないフィールドがあります: ";

bool IsSameFile(std::u16string_view a, std::u16string_view b) {
    std::error_code ec;
    // Compares the files themselves, not the spelling of the paths, so a link or a relative path
    // to the same file also counts. An error, such as a missing file, gives false; a target that
    // does not exist yet therefore passes.
    const bool bSame = std::filesystem::equivalent(ToFsPath(a), ToFsPath(b), ec);
    return !ec && bSame;
}

bool PrepareTarget(std::u16string_view targetPath, std::u16string_view templatePath) {
    // An existing target is kept as it is; the template serves only to create a missing one.
    if (FileExists(targetPath)) return true;
    if (templatePath.empty() || !FileExists(templatePath)) return false;
    return CopyFileThroughTemporary(templatePath, targetPath);
}

// The target positions of the source fields from the second on, by the
// target's own names; false with the message when one is not a target field.
bool MapSourceFields(const QDaoRecordset& source, const QDaoRecordset& target,
                     std::vector<std::u16string>& targetNames, std::u16string& message) {
    for (int nField = 1; nField < source.GetFieldCount(); ++nField) {
        std::u16string name;
        source.GetFieldName(nField, name);
        const int nTarget = target.IndexOfField(name);
        std::u16string exact;
        if (nTarget < 0 || !target.GetFieldName(nTarget, exact)) {
            message = std::u16string(kFieldUpdateText) + u"\r\n" + kUnknownFieldText + name;
            return false;
        }
        // Entry i belongs to source field i + 1, since field 0 is left out; MergeRecords relies on
        // this offset.
        targetNames.push_back(exact);
    }
    return true;
}

// Steps run inside the transaction; false with the message at the first
// failure (the caller then rolls back).
bool MergeRecords(QDaoRecordset& source, QDaoRecordset& target, const std::vector<std::u16string>& targetNames,
                  std::u16string& message) {
    std::vector<std::int32_t> targetIds;
    const int nTargetRecords = target.GetRecordCount();
    for (int nRecord = 0; nRecord < nTargetRecords; ++nRecord) {
        std::int32_t nId = 0;
        // Stopping early leaves the list shorter than the record count, which is how the check
        // below notices an unreadable id. The list index must equal the record number, so no
        // record may be skipped here.
        if (!GetRecordFieldInt(target, nRecord, kProductIdField, nId)) break;
        targetIds.push_back(nId);
    }
    if (static_cast<int>(targetIds.size()) < nTargetRecords) {
        message = kBadTargetIdText;
        return false;
    }
    const int nSourceRecords = source.GetRecordCount();
    for (int nRecord = 0; nRecord < nSourceRecords; ++nRecord) {
        std::int32_t nId = 0;
        // A source record without a readable, non-negative id is passed over and does not fail the
        // import.
        if (!GetRecordFieldInt(source, nRecord, kProductIdField, nId) || nId < 0) continue;
        int nTarget = -1;
        for (std::size_t i = 0; i < targetIds.size(); ++i)
            if (targetIds[i] == nId) {
                // The first target record with the id receives the values. If the source repeats
                // an id that the target already had, the later source record overwrites the
                // earlier one.
                nTarget = static_cast<int>(i);
                break;
            }
        if (nTarget < 0) {
            // The new id stays out of the list: a later record with the same
            // id appends a record of its own.
            if (!target.AddNewRecordWithValue(kProductIdField, QVariant::Int(nId))) {
                message = kFieldUpdateText;
                return false;
            }
            // Relies on the new record being the last one in the target record set.
            nTarget = target.GetRecordCount() - 1;
        }
        // Field 0 is not copied. Source field 3, for example, is written to the target field named
        // in targetNames[2].
        for (int nField = 1; nField < source.GetFieldCount(); ++nField) {
            QVariant value;
            if (!source.GetValueAt(nField, nRecord, value) ||
                !target.SetValue(nTarget, targetNames[static_cast<std::size_t>(nField - 1)], value)) {
                message = kFieldUpdateText;
                return false;
            }
        }
    }
    return true;
}

}  // namespace

QUserImportResult ImportUserData(std::u16string_view sourcePath, std::u16string_view targetPath,
                                 std::u16string_view templatePath, std::u16string& message) {
    message.clear();
    if (IsSameFile(sourcePath, targetPath)) {
        message = kOwnDatabaseText;
        return QUserImportResult::Refused;
    }
    // Declared before both record sets, so it is destroyed after them; they are constructed with
    // database pointers obtained from it.
    QDaoDatabaseSet databases;
    QDaoDatabase* pSourceDb = databases.FindById(databases.Open(sourcePath));
    if (!pSourceDb || !pSourceDb->Open(false)) return QUserImportResult::NotOpened;
    QDaoRecordset source(pSourceDb);
    if (OpenRecordsetReadOnly(source, kSelectUserTable, true) < 0) return QUserImportResult::NotOpened;

    // The source has been opened by now, so a source that cannot be read does not cause a target
    // file to be created.
    if (!PrepareTarget(targetPath, templatePath)) return QUserImportResult::NotOpened;
    QDaoDatabase* pTargetDb = databases.FindById(databases.Open(targetPath));
    if (!pTargetDb || !pTargetDb->Open(false)) return QUserImportResult::NotOpened;
    QDaoRecordset target(pTargetDb);
    if (OpenRecordsetForEdit(target, kSelectUserTable, true) < 0) return QUserImportResult::NotOpened;

    if (source.GetFieldIndex(kDataIdField) < 0) {
        message = kNoDataIdText;
        return QUserImportResult::Refused;
    }
    if (source.GetFieldIndex(kProductIdField) < 0) {
        message = kNoProductIdText;
        return QUserImportResult::Refused;
    }
    std::vector<std::u16string> targetNames;
    // Has to succeed before MergeRecords runs, which indexes targetNames for each copied field
    // without a bounds check.
    if (!MapSourceFields(source, target, targetNames, message)) return QUserImportResult::Refused;

    if (!pTargetDb->BeginTrans()) {
        message = pTargetDb->GetLastError();
        return QUserImportResult::NotOpened;
    }
    // The commit is tried only after a complete merge; a failed commit falls through to the
    // rollback as well.
    if (MergeRecords(source, target, targetNames, message) && pTargetDb->CommitTrans())
        return QUserImportResult::Done;
    // MergeRecords sets a message whenever it fails, so an empty one here means that the commit
    // failed.
    if (message.empty()) message = pTargetDb->GetLastError();
    pTargetDb->Rollback();
    return QUserImportResult::RolledBack;
}

QUserImportResult ImportUserDataIntoWorkspace(QWorkspace& workspace, QDatabasePool& pool,
                                              std::u16string_view sourcePath, std::u16string& message) {
    message.clear();
    // From here on the function must not return early, or the pool would stay without its
    // databases.
    pool.ReleaseDatabases();
    std::u16string folder;
    // The current folder is remembered so that it can be set again after the import; if it cannot
    // be read, it is left alone at the end.
    const bool bHadFolder = GetCurrentFolder(folder);
    QUserImportResult result = QUserImportResult::NotOpened;
    bool bOwnDatabase = false;
    for (int i = 0; i < workspace.m_dataSources.GetSize(); ++i)
        if (IsSameFile(sourcePath, workspace.GetProductDataPath(i)) ||
            IsSameFile(sourcePath, workspace.GetUserDataPath(i)))
            bOwnDatabase = true;
    // Without a matching data source the result stays NotOpened and the message stays empty.
    const int nTarget = workspace.m_dataSources.IndexOf(kUserImportSourcePrefix);
    if (bOwnDatabase) {
        message = kOwnDatabaseText;
        result = QUserImportResult::Refused;
    } else if (nTarget >= 0) {
        result = ImportUserData(sourcePath, workspace.GetUserDataPath(nTarget),
                                workspace.GetUserDataTemplatePath(nTarget), message);
    }
    if (bHadFolder) {
        std::error_code ec;
        std::filesystem::current_path(ToFsPath(folder), ec);
    }
    pool.OpenDataSources(workspace);
    return result;
}

}  // namespace zelk
