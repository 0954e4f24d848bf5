/*
 * Carries one image from a file to pixels, through optional scaling, and back to a file, leaving
 * the format work to the codec. Load fills the pixels and the file's details together; Resize
 * replaces only the pixels, and Save hands both to the encoder. The width and height members
 * repeat those of the pixel buffer, so they are refreshed after each successful change.
 */
#include "engine/QImageFile.h"

#include "model/util/PathForm.h"

namespace zelk {
namespace {

QImageLimits LoadLimits() {
    // Only the side length is set here; anything else in QImageLimits keeps its default.
    QImageLimits limits;
    limits.m_nMaxDimension = QIMAGE_MAX_WIDTH;
    return limits;
}

}  // namespace

QImageFile::QImageFile() = default;

QImageFile::~QImageFile() { Release(); }

bool QImageFile::Load(std::u16string_view path) {
    Release();
    // Decoding goes into locals, so a failed decode cannot leave half-filled members after the
    // Release above.
    QBgraImage pixels;
    QImageFileInfo info;
    m_lastResult = DecodeImageFile(ToFsPath(path), pixels, info, LoadLimits());
    if (!m_lastResult) return false;
    m_pixels = std::move(pixels);
    m_fileImage = std::move(info);
    m_nBitDepth = m_fileImage.m_nBitDepth;
    m_nWidth = m_pixels.m_nWidth;
    m_nHeight = m_pixels.m_nHeight;
    return true;
}

bool QImageFile::Resize(std::int32_t width, std::int32_t height, std::int32_t interpolation) {
    if (!HasPixels()) {
        m_lastResult = QImageResult{QImageStatus::BadArgument, "no pixels to resize"};
        return false;
    }
    // An image 65000 high can pass Load's side limit, yet asking for that same height here gives
    // TooLarge, since 65000 is above 64436.
    if (width > QIMAGE_MAX_WIDTH || height > QIMAGE_MAX_RESIZE_HEIGHT) {
        m_lastResult = QImageResult{QImageStatus::TooLarge, "requested size is too large"};
        return false;
    }
    // The codec refuses sizes of 0 or less and caps the pixel count, so an
    // image token asking for 65536 x 64436 allocates nothing.
    m_lastResult = ResizeBgraImage(m_pixels, width, height, interpolation, m_pixels, LoadLimits());
    if (!m_lastResult) return false;
    m_nWidth = m_pixels.m_nWidth;
    m_nHeight = m_pixels.m_nHeight;
    return true;
}

bool QImageFile::Save(std::u16string_view path) {
    if (!HasPixels()) {
        m_lastResult = QImageResult{QImageStatus::BadArgument, "no pixels to save"};
        return false;
    }
    m_lastResult = EncodeImageFile(ToFsPath(path), m_pixels, m_fileImage);
    return m_lastResult.IsOk();
}

// m_lastResult is left alone, so the outcome of the last operation can still be read afterwards.
void QImageFile::Release() {
    m_pixels.Clear();
    m_fileImage.Clear();
    m_nBitDepth = 0;
    m_nWidth = 0;
    m_nHeight = 0;
}

}  // namespace zelk
