#pragma once
// Real image files for the window tests, written through the program's own
// encoder in the format of the file's extension.

#include "platform/QImageCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace zelk::testing {

// A width x height image of one grey, the folders made.
inline void WriteGreyImage(const std::filesystem::path& path, int width, int height, std::uint8_t grey = 0xC0) {
    QBgraImage pixels;
    pixels.m_nWidth = width;
    pixels.m_nHeight = height;
    pixels.m_bytes.assign(static_cast<std::size_t>(width) * height * 4, grey);
    QImageFileInfo info;
    info.m_nBitDepth = 24;
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(EncodeImageFile(path, pixels, info)) << path;
}

}  // namespace zelk::testing
