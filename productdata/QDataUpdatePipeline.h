#pragma once
// The product data update as a sequence of timer steps, without any window:
// the update dialog owns one pipeline, forwards its timer ticks to OnTimer
// and shows what the pipeline tells its host. One run:
//
//   Start  list the service's folder, note what is missing locally, remove
//          stale local archives, start the download          -> 100
//   100    watch the download                                 -> 101 or end
//   101    unpack the archives whose CSV is not there yet     -> 102 or end
//   102    pick the newest data file; when the database was not built from
//          it, start the conversion into a fresh blank copy    -> 103, 104 or end
//   103    watch the conversion, put the new database in place -> 104 or end
//   104    apply the newer difference files                   -> 105
//   105    copy the user's product texts into the database,
//          start the list rebuild                             -> 106
//   106    watch the list rebuild, finish                     -> end
//
// Every database of the pool is released before any database file is
// replaced and the pool is set up again at every end of a run, after which
// every data object is bound to its slot again and the product filter data
// sets run their first query anew. A run that is cancelled stops at the
// next step boundary (a download at once; a conversion or list rebuild once
// its worker ended) and changes nothing more. "データ更新完了しました。" is
// shown only when every step succeeded; a failed step ends the run, or, for
// the difference files, the merge and the lists, is reported at its end.
// The previous product database stays in place whenever the new one could
// not be built whole.

#include "model/QFtpSettings.h"
#include "platform/QFtpClient.h"
#include "productdata/QCsvConversion.h"
#include "productdata/QFtpDownload.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace zelk {

class QProductDataServices;
class QWorkspace;

// The timer ids of the steps.
inline constexpr int kUpdateTimerDownload = 100;
inline constexpr int kUpdateTimerUnzip = 101;
inline constexpr int kUpdateTimerDataFile = 102;
inline constexpr int kUpdateTimerConversion = 103;
inline constexpr int kUpdateTimerDifference = 104;
inline constexpr int kUpdateTimerMerge = 105;
inline constexpr int kUpdateTimerLists = 106;

// What the pipeline needs of its window.
class QDataUpdateHost {
public:
    virtual ~QDataUpdateHost() = default;
    virtual void SetStatusText(const std::u16string& text) = 0;
    // Off while a run goes on (the dialog's cancel button stays usable).
    virtual void EnableControls(bool bEnable) = 0;
    virtual void SetTimer(int nId, int nMilliseconds) = 0;
    virtual void KillTimer(int nId) = 0;
};

// "データ更新完了しました。\r\n所要時間は %d 分でした。" for the whole
// minutes between the two times.
std::u16string UpdateCompletionText(std::int64_t nStart, std::int64_t nEnd);

// Whether a listed name may become a local file: a plain file name ending
// in ".zip" or ".csv" (in any case).
bool IsProductFileName(std::u16string_view name);

class QDataUpdatePipeline {
public:
    QDataUpdatePipeline(QWorkspace& workspace, QProductDataServices& services, QFtpSettings& settings,
                        QDataUpdateHost& host);
    virtual ~QDataUpdatePipeline();
    QDataUpdatePipeline(const QDataUpdatePipeline&) = delete;
    QDataUpdatePipeline& operator=(const QDataUpdatePipeline&) = delete;

    // Starts a run with the settings' host, user and password; false when
    // it ended at once (no data source, nothing listed).
    bool Start();
    // One step; ticks of an id the run is not at are ignored.
    void OnTimer(int nId);
    // Asks the run to stop at the next step boundary.
    void Cancel();

    bool IsRunning() const { return m_bRunning; }
    // Whether the last run that ended succeeded in every step.
    bool Succeeded() const { return m_bSucceeded; }
    const std::u16string& GetStatusText() const { return m_strStatus; }
    // The step whose timer is set, 0 when none.
    int GetPendingTimer() const { return m_nTimer; }

    void SetTimeouts(const QFtpTimeouts& timeouts) { m_timeouts = timeouts; }
    // The clock of the start and end times (seconds since 1970).
    void SetClock(std::function<std::int64_t()> clock) { m_clock = std::move(clock); }

private:
    void StepDownload();
    void StepUnzip();
    void StepDataFile();
    void StepConversion();
    void StepDifference();
    void StepMerge();
    void StepLists();

    void Show(const std::u16string& text);
    void Next(int nId, int nMilliseconds);
    void Stop(int nId);
    // Ends the run: the pool set up again, data objects bound, the text shown.
    void EndRun(const std::u16string& text, bool bSucceeded);
    bool EndIfCancelled();
    void RebindDataObjects();
    std::vector<std::u16string> SortedCsvNames() const;
    void DeleteFile(const std::u16string& path) const;

    QWorkspace& m_workspace;
    QProductDataServices& m_services;
    QFtpSettings& m_settings;
    QDataUpdateHost& m_host;
    QFtpDownload m_download;
    QCsvConversion m_conversion;
    QFtpTimeouts m_timeouts;
    std::function<std::int64_t()> m_clock;

    bool m_bRunning = false;
    bool m_bSucceeded = false;
    bool m_bCancelled = false;
    bool m_bPoolReleased = false;
    int m_nTimer = 0;
    std::int64_t m_nStartTime = 0;
    std::int64_t m_nEndTime = 0;
    std::u16string m_strStatus;
    // Failures of the steps that do not end the run, told at its end.
    std::u16string m_strFailures;

    // The "ZELK" data source's paths and tests, taken at the start.
    int m_nSource = -1;
    std::u16string m_strDataFolder;
    std::u16string m_strProductDatabase;
    std::u16string m_strStagingDatabase;
    std::u16string m_strBlankDatabase;
    std::u16string m_strUserDatabase;
    std::u16string m_strUserTemplate;
    std::u16string m_strDataTest;
    std::u16string m_strDiffTest;
    int m_nCsvColumns = 0;
};

}  // namespace zelk
