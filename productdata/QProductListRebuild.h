#pragma once
// Rebuilds the genre tree, the shop list and the maker list from the
// product table of the "ZELK" data source, on a worker thread of idle
// priority, at the end of a product data update. The update dialog polls
// the workspace's job status (state, phase, progress) until the state is
// no longer 1, then calls Finish, which puts the fresh lists in place on
// the user-interface thread. Until then the workspace's lists stay as they
// were and may be read as usual: the worker builds into a set of its own
// and touches nothing of the workspace but its job status.
//
// Phases: 0 opening the database (or reading the files), 1 the genre pass
// (total: genre records), 2 the name pass (total: product records), 3
// finished; the position is set every 100 records. End states:
//   0                        lists built (or read again) and written
//   QJS_NOT_STARTED          the job was started without state 1
//   QJS_NO_DATABASE_FILE     no product database: nothing built or written
//   QJS_DATABASE_UNREADABLE  the database or its table cannot be read:
//                            nothing written, the old files stay
//   QJS_LISTS_NOT_WRITTEN    lists built, but a file could not be written
// When the three files are newer than the database they are read instead of
// rebuilt (a damaged file makes the job rebuild after all).

#include "productdata/QProductListFiles.h"

#include <memory>
#include <thread>

namespace zelk {

class QJobStatus;
class QWorkspace;

// One run: what the worker needs and what it leaves for Finish.
struct QListRebuildJob {
    QJobStatus* m_pStatus = nullptr;  // not owned; outlives the job
    QProductListPaths m_paths;
    QProductListSet m_lists;
    bool m_bListsBuilt = false;  // m_lists are whole and may replace the workspace's
};

// The worker's body: 1 when it ran (whatever its end state), 0 when it
// found a state other than 1 (and set QJS_NOT_STARTED).
unsigned RebuildProductListsThread(QListRebuildJob& job);

class QProductListRebuild {
public:
    QProductListRebuild() = default;
    // Waits for a worker that still runs.
    virtual ~QProductListRebuild();
    QProductListRebuild(const QProductListRebuild&) = delete;
    QProductListRebuild& operator=(const QProductListRebuild&) = delete;

    // Sets the job status of the workspace (counters, position and phase
    // 0, state 1) and starts the worker. false when a job is running (state
    // 1) or no thread could be made (then the state is QJS_NOT_STARTED).
    // Lists that an earlier run built and nobody fetched are dropped.
    bool Start(QWorkspace& workspace);
    // On the user-interface thread, once the state is no longer 1: waits
    // for the worker to end and puts the lists it built into the workspace
    // it was started for. true when lists were put in place; false when
    // the run built none (its state says why) or nothing was started.
    bool Finish();

private:
    std::thread m_thread;
    std::unique_ptr<QListRebuildJob> m_pJob;
    QWorkspace* m_pWorkspace = nullptr;  // not owned
};

}  // namespace zelk
