/*
 * Guards the job's shared values with one mutex, which each accessor holds for its whole body.
 * That mutex is not recursive, so a thread that holds Lock() must touch the members directly:
 * calling an accessor then would deadlock.
 */
#include "model/QJobStatus.h"

namespace zelk {

QJobStatus::QJobStatus() = default;
QJobStatus::~QJobStatus() = default;

void QJobStatus::SetState(std::int32_t nState) {
    std::lock_guard<std::mutex> lock(m_cs);
    m_nState.store(nState);
}

std::int32_t QJobStatus::GetState() const {
    std::lock_guard<std::mutex> lock(m_cs);
    return m_nState.load();
}

void QJobStatus::SetPhase(std::int32_t nPhase) {
    std::lock_guard<std::mutex> lock(m_cs);
    m_nPhase.store(nPhase);
}

std::int32_t QJobStatus::GetPhase() const {
    std::lock_guard<std::mutex> lock(m_cs);
    return m_nPhase.load();
}

void QJobStatus::AppendLog(std::u16string_view line) {
    std::lock_guard<std::mutex> lock(m_cs);
    // Text and line end go in under one lock, so no snapshot ends between them.
    m_strLog += line;
    m_strLog += u"\r\n";
}

QJobSnapshot QJobStatus::GetSnapshot() const {
    std::lock_guard<std::mutex> lock(m_cs);
    QJobSnapshot s;
    s.strSourceFile = m_strSourceFile;
    s.strDatabaseFile = m_strDatabaseFile;
    s.strTableName = m_strTableName;
    s.nColumnCount = m_nColumnCount;
    s.nAddedRecords = m_nAddedRecords;
    s.nRecords = m_nRecords;
    s.nSpareCount = m_nSpareCount;
    s.nErrors = m_nErrors;
    s.strLog = m_strLog;
    s.strText2 = m_strText2;
    s.strText3 = m_strText3;
    s.nTotal = m_nTotal;
    s.nCurrent = m_nCurrent;
    // Loaded directly because GetPhase and GetState would lock m_cs a second time.
    s.nPhase = m_nPhase.load();
    s.nState = m_nState.load();
    return s;
}

}  // namespace zelk
