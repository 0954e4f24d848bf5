#pragma once
// QJobStatus is the status of the one background job that runs at a time
// (the CSV-to-database conversion, or the rebuild of the genre, shop and
// maker lists), shared between the job's thread and the update dialog that
// polls it.
//
// Protocol: the starter writes the inputs, counters, phase and state before
// the job's thread exists (no lock needed then). Once the thread runs, every
// read and write of any member, by the thread and by the dialog, holds m_cs;
// SetState, GetState, SetPhase, GetPhase, AppendLog and GetSnapshot take it
// themselves. State and phase are atomic as well, so a poll can never tear.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace zelk {

// Values of m_nState.
inline constexpr std::int32_t QJS_FINISHED = 0;
inline constexpr std::int32_t QJS_RUNNING = 1;
inline constexpr std::int32_t QJS_NOT_STARTED = -1;       // the thread found a state other than 1
inline constexpr std::int32_t QJS_NO_SOURCE_FILE = -2;    // the source CSV file does not exist
inline constexpr std::int32_t QJS_NO_DATABASE_FILE = -3;  // the product database does not exist
inline constexpr std::int32_t QJS_BAD_COLUMN_COUNT = -4;  // a column count below 1
inline constexpr std::int32_t QJS_SOURCE_NOT_RECORDED = -5;
inline constexpr std::int32_t QJS_DATABASE_UNREADABLE = -6;  // the product database or its table cannot be read
inline constexpr std::int32_t QJS_LISTS_NOT_WRITTEN = -7;    // a list file could not be written

// Phases of the conversion job.
inline constexpr std::int32_t QJP_CONVERT_STARTED = 0;
inline constexpr std::int32_t QJP_CONVERTING = 1;
inline constexpr std::int32_t QJP_MERGING = 2;
// Phases of the list rebuild job.
inline constexpr std::int32_t QJP_SEARCHING_GENRES = 0;
inline constexpr std::int32_t QJP_BUILDING_GENRES = 1;
inline constexpr std::int32_t QJP_BUILDING_NAME_LISTS = 2;
inline constexpr std::int32_t QJP_LISTS_WRITTEN = 3;

// A copy of every value of the record, taken under its lock.
struct QJobSnapshot {
    std::u16string strSourceFile;
    std::u16string strDatabaseFile;
    std::u16string strTableName;
    std::int32_t nColumnCount = 0;
    std::int32_t nAddedRecords = 0;
    std::int32_t nRecords = 0;
    std::int32_t nSpareCount = 0;
    std::int32_t nErrors = 0;
    std::u16string strLog;
    std::u16string strText2;
    std::u16string strText3;
    std::int32_t nTotal = 0;
    std::int32_t nCurrent = 0;
    std::int32_t nPhase = 0;
    std::int32_t nState = 0;
};

class QJobStatus {
public:
    QJobStatus();
    virtual ~QJobStatus();
    QJobStatus(const QJobStatus&) = delete;
    QJobStatus& operator=(const QJobStatus&) = delete;

    // Each takes and releases m_cs around its one access.
    void SetState(std::int32_t nState);
    std::int32_t GetState() const;
    void SetPhase(std::int32_t nPhase);
    std::int32_t GetPhase() const;

    // Appends one line and "\r\n" to the log, under the lock.
    void AppendLog(std::u16string_view line);
    // Every value at one moment, under the lock.
    QJobSnapshot GetSnapshot() const;
    // Holds the lock for a group of changes: auto lock = status.Lock();
    std::unique_lock<std::mutex> Lock() const { return std::unique_lock<std::mutex>(m_cs); }

    // Job inputs (conversion job).
    std::u16string m_strSourceFile;
    std::u16string m_strDatabaseFile;
    std::u16string m_strTableName;
    std::int32_t m_nColumnCount = 0;
    // Counters (conversion job; m_nRecords is also cleared by the rebuild).
    std::int32_t m_nAddedRecords = 0;
    std::int32_t m_nRecords = 0;
    std::int32_t m_nSpareCount = 0;
    std::int32_t m_nErrors = 0;
    // Lines the job appends, each ending "\r\n"; the dialog shows them.
    std::u16string m_strLog;
    std::u16string m_strText2;
    std::u16string m_strText3;
    // Progress of the current phase (rebuild job).
    std::int32_t m_nTotal = 0;
    std::int32_t m_nCurrent = 0;
    std::atomic<std::int32_t> m_nPhase{0};
    std::atomic<std::int32_t> m_nState{QJS_FINISHED};
    mutable std::mutex m_cs;
};

}  // namespace zelk
