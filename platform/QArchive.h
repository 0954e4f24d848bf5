#pragma once
// QArchive reads and writes the byte streams of the project file, the
// ".sequence" files and the genre/shop/maker lists: little-endian numbers,
// raw byte blocks and strings in the Windows class library's string archive
// form, so that files written by the Windows program open here and ours open
// there.
//
// An archive is either storing (it appends to an in-memory buffer) or loading
// (it reads a buffer it owns). Nothing throws: the first problem (a short
// read, a length or count larger than the bytes left, nesting that is too
// deep, a call in the wrong direction, a file that cannot be written) puts
// the archive into a failed state that stays, with a Japanese text for the
// user. After that, reads give zero or empty values and writes are ignored,
// so a loader can read on and check Failed() at its own pace.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QArchive {
public:
    // Recursive loaders (object records, script nodes, genre nodes, folder
    // packs) nest at most this deep; real files stay far below it.
    static constexpr int kMaxNesting = 200;

    // A new archive for storing, with an empty buffer.
    QArchive();
    // An archive for loading the given bytes.
    explicit QArchive(std::vector<std::uint8_t> bytes);

    QArchive(QArchive&&) noexcept = default;
    QArchive& operator=(QArchive&&) noexcept = default;
    QArchive(const QArchive&) = delete;
    QArchive& operator=(const QArchive&) = delete;

    // Reads a whole file into a loading archive. A file that cannot be read
    // gives a failed (empty) loading archive with an error text.
    static QArchive LoadFromFile(const std::filesystem::path& path);

    // Writes the stored bytes to the file, replacing it atomically: the bytes
    // go to a temporary file beside it, which is then renamed over it, so a
    // failed save never leaves a half-written file. An existing file keeps
    // its permission bits. Fails (and sets the failed state) for a loading or
    // already failed archive and for any file-system error.
    bool SaveToFile(const std::filesystem::path& path);

    bool IsStoring() const { return m_bStoring; }
    bool IsLoading() const { return !m_bStoring; }

    bool Failed() const { return m_bFailed; }
    const std::u16string& GetErrorText() const { return m_strError; }
    // Puts the archive into the failed state; the first text is kept.
    // Loaders call it for damage that only they can see.
    void Fail(std::u16string_view text);

    // Storing: the bytes written so far. Loading: the whole input.
    const std::vector<std::uint8_t>& GetBuffer() const { return m_bytes; }
    std::vector<std::uint8_t> TakeBuffer();
    // Loading: the read position and what remains after it.
    std::size_t GetPosition() const { return m_nPos; }
    std::size_t BytesLeft() const;

    // Storing.
    void WriteByte(std::uint8_t value);
    void WriteWord(std::uint16_t value);
    void WriteInt32(std::int32_t value);
    void WriteUInt32(std::uint32_t value);
    void WriteInt64(std::int64_t value);
    void WriteUInt64(std::uint64_t value);
    void WriteDouble(double value);
    void WriteBytes(const void* data, std::size_t size);
    // Always the UTF-16 form: 0xFF, word 0xFFFE, the length, the units.
    void WriteString(std::u16string_view text);

    // Loading. A short read fails the archive and gives 0.
    std::uint8_t ReadByte();
    std::uint16_t ReadWord();
    std::int32_t ReadInt32();
    std::uint32_t ReadUInt32();
    std::int64_t ReadInt64();
    std::uint64_t ReadUInt64();
    double ReadDouble();
    // Copies size bytes into data; false (data zeroed) when fewer are left.
    bool ReadBytes(void* data, std::size_t size);
    // A block of size bytes; checked against the bytes left before anything
    // is allocated. Empty when the archive fails.
    std::vector<std::uint8_t> ReadBlock(std::size_t size);
    // Either string form: UTF-16 after the 0xFF 0xFFFE mark, else single-byte
    // CP932 text. A length beyond the bytes left fails the archive.
    std::u16string ReadString();

    // True when count entries of at least minEntryBytes bytes each can still
    // follow; otherwise (and for a negative count) fails the archive. Call
    // it before reserving or looping over a count read from the input.
    bool CheckCount(std::int64_t count, std::size_t minEntryBytes);

    // Nesting guard of recursive loaders: Enter fails the archive (and
    // returns false) beyond kMaxNesting levels; every successful Enter is
    // matched by a Leave. QArchiveNesting does both.
    bool EnterNesting();
    void LeaveNesting();
    int GetNesting() const { return m_nNesting; }

private:
    bool CanWrite();
    bool CanRead(std::size_t size);
    void Append(const void* data, std::size_t size);
    void ReadRaw(void* data, std::size_t size);
    std::uint64_t ReadStringLength(bool& bWide);

    std::vector<std::uint8_t> m_bytes;
    std::size_t m_nPos = 0;
    bool m_bStoring = true;
    bool m_bFailed = false;
    int m_nNesting = 0;
    std::u16string m_strError;
};

// Scoped nesting level: enters on construction, leaves on destruction when
// the enter succeeded.
class QArchiveNesting {
public:
    explicit QArchiveNesting(QArchive& ar) : m_ar(ar), m_bEntered(ar.EnterNesting()) {}
    ~QArchiveNesting() {
        if (m_bEntered) m_ar.LeaveNesting();
    }
    QArchiveNesting(const QArchiveNesting&) = delete;
    QArchiveNesting& operator=(const QArchiveNesting&) = delete;
    bool Ok() const { return m_bEntered; }

private:
    QArchive& m_ar;
    bool m_bEntered;
};

}  // namespace zelk
