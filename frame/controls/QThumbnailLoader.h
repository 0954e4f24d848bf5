#pragma once
// Thumbnails of image files, made away from the user-interface thread: a
// large or slow image must not freeze the folder panel. One worker decodes
// the queued files in turn, under tighter caps than a full image load (a
// thumbnail never needs a huge picture), scales each to fit a square cell
// and lays it on a white cell of that size, so every thumbnail has the same
// size. The finished cell, or the failure, goes to the delivery callback,
// which runs on the worker thread.
//
// Only decoding and scaling run here; both keep no global state (the GIF
// colour quantizer, which does, serves encoding only).
//
// No toolkit type is used, so this runs and tests without a display.

#include "platform/QImageCodec.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace zelk {

// The caps of a thumbnail decode.
QImageLimits ThumbnailLimits();

// Decodes the file and fits it into a white cell x cell square, centred,
// with its proportions kept (never enlarged). On failure cell is empty.
QImageResult MakeThumbnailCell(const std::filesystem::path& file, std::int32_t nCell, QBgraImage& cell);

class QThumbnailLoader {
public:
    struct Result {
        std::uint64_t m_nBatch = 0;   // the batch the request belonged to
        std::int64_t m_nKey = 0;      // the caller's key of the file
        QImageResult m_result;
        QBgraImage m_cell;            // empty on failure
    };
    using Delivery = std::function<void(Result&&)>;

    QThumbnailLoader(std::int32_t nCell, Delivery deliver);
    // Stops the worker and waits for it; nothing is delivered afterwards.
    ~QThumbnailLoader();
    QThumbnailLoader(const QThumbnailLoader&) = delete;
    QThumbnailLoader& operator=(const QThumbnailLoader&) = delete;

    // Forgets every waiting request and starts a new batch; its number.
    std::uint64_t StartBatch();
    void Request(std::int64_t nKey, const std::filesystem::path& file);

private:
    struct Job {
        std::uint64_t m_nBatch;
        std::int64_t m_nKey;
        std::filesystem::path m_file;
    };
    void Run();

    const std::int32_t m_nCell;
    const Delivery m_deliver;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::uint64_t m_nBatch = 0;
    bool m_bStop = false;
    std::thread m_worker;
};

}  // namespace zelk
