/*
 * Square thumbnail cells are made on one worker thread, in the order of the requests. StartBatch
 * discards the waiting jobs and raises the batch number, and Request stamps a job with the current
 * number, so a new set begins with StartBatch. m_mutex guards the queue, the batch number and the
 * stop flag; decoding and delivery run outside it.
 */
#include "frame/controls/QThumbnailLoader.h"

#include <algorithm>

namespace zelk {

QImageLimits ThumbnailLimits() {
    QImageLimits limits;
    limits.m_nMaxDimension = 20000;
    // The image is decoded at full size before it is shrunk, so this bounds the memory: 67,108,864
    // pixels at 4 bytes each are 256 MiB.
    limits.m_nMaxPixels = std::int64_t{64} << 20;      // 64 megapixels
    limits.m_nMaxFileBytes = std::int64_t{64} << 20;   // 64 MiB
    return limits;
}

QImageResult MakeThumbnailCell(const std::filesystem::path& file, std::int32_t nCell, QBgraImage& cell) {
    // Cleared first, so a failed decode or resize returns with an empty cell.
    cell.Clear();
    QBgraImage pixels;
    QImageFileInfo info;
    const QImageLimits limits = ThumbnailLimits();
    QImageResult result = DecodeImageFile(file, pixels, info, limits);
    if (!result) return result;
    // The 1.0 keeps small images from being enlarged. With a cell of 128, a 512 x 256 image gets
    // the scale 0.25 and becomes 128 x 64, placed 32 rows down.
    const double scale = std::min({1.0, static_cast<double>(nCell) / pixels.m_nWidth,
                                   static_cast<double>(nCell) / pixels.m_nHeight});
    // The cut to whole pixels could give 0 for a very flat image: 4096 x 8 in a cell of 128 comes
    // to a height of 0.25, which is raised to 1.
    const std::int32_t width = std::max<std::int32_t>(1, static_cast<std::int32_t>(pixels.m_nWidth * scale));
    const std::int32_t height = std::max<std::int32_t>(1, static_cast<std::int32_t>(pixels.m_nHeight * scale));
    if (width != pixels.m_nWidth || height != pixels.m_nHeight) {
        result = ResizeBgraImage(pixels, width, height, QIMG_INTER_AREA, pixels, limits);
        if (!result) return result;
    }
    cell.m_nWidth = nCell;
    cell.m_nHeight = nCell;
    cell.m_bytes.assign(static_cast<std::size_t>(nCell) * static_cast<std::size_t>(nCell) * 4, 0xFF);
    const std::int32_t left = (nCell - width) / 2;
    const std::int32_t top = (nCell - height) / 2;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* from = pixels.Row(y);
        std::uint8_t* to = cell.Row(top + y) + static_cast<std::size_t>(left) * 4;
        for (std::int32_t x = 0; x < width; ++x) {
            // Transparent parts show the white of the cell.
            const unsigned alpha = from[x * 4 + 3];
            // Alpha 255 keeps the colour and alpha 0 gives 255; black at alpha 128 becomes 255 *
            // 127 / 255 = 127.
            for (int c = 0; c < 3; ++c)
                to[x * 4 + c] = static_cast<std::uint8_t>((from[x * 4 + c] * alpha + 255 * (255 - alpha)) / 255);
            to[x * 4 + 3] = 0xFF;
        }
    }
    return result;
}

QThumbnailLoader::QThumbnailLoader(std::int32_t nCell, Delivery deliver)
    : m_nCell(nCell), m_deliver(std::move(deliver)), m_worker([this] { Run(); }) {}

QThumbnailLoader::~QThumbnailLoader() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock, so the worker cannot miss it between testing the flag and going to
        // sleep.
        m_bStop = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    // Waits for the image in progress, including its delivery. The loader must therefore not be
    // destroyed from within the delivery function, which runs on this very thread.
    m_worker.join();
}

std::uint64_t QThumbnailLoader::StartBatch() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_jobs.clear();
    return ++m_nBatch;
}

void QThumbnailLoader::Request(std::int64_t nKey, const std::filesystem::path& file) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back({m_nBatch, nKey, file});
    }
    m_wake.notify_one();
}

void QThumbnailLoader::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The condition covers spurious wake-ups and jobs queued before the worker began to
            // wait.
            m_wake.wait(lock, [this] { return m_bStop || !m_jobs.empty(); });
            if (m_bStop) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        Result result;
        result.m_nBatch = job.m_nBatch;
        result.m_nKey = job.m_nKey;
        // Run without the lock, so Request and StartBatch do not wait for a decode. A failure is
        // delivered too, with its code and an empty cell.
        result.m_result = MakeThumbnailCell(job.m_file, m_nCell, result.m_cell);
        {
            // A batch replaced meanwhile is of no more use to anyone.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_bStop || job.m_nBatch != m_nBatch) continue;
        }
        // Called on the worker thread. A new batch may start between the test above and this call,
        // so the receiver still has to compare the batch number.
        m_deliver(std::move(result));
    }
}

}  // namespace zelk
