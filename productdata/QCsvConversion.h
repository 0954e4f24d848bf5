#pragma once
// Turns the service's product CSV file (CP932 text) into the product table
// of a product database, on a worker thread of idle priority, reporting
// through the workspace's job status. The worker converts into a copy of
// the product database beside it and puts the copy in place only when the
// whole conversion succeeded, so a failed run leaves the previous database
// as it was.
//
// The service's CSV is not RFC 4180: a record is split by FindCsvFieldEnd /
// SplitCsvRecord below, lines are joined (with nothing between them) while
// a record has fewer fields than the column count, and a record with one or
// two fields too many has its free-text fields 11 to 13 joined with ",".
//
// End states (QJobStatus): 0 converted and in place; QJS_NOT_STARTED the
// job found no state 1 or has no product definition; QJS_NO_SOURCE_FILE the
// CSV file is missing or unreadable; QJS_NO_DATABASE_FILE the database file
// is missing; QJS_BAD_COLUMN_COUNT a column count below 1;
// QJS_SOURCE_NOT_RECORDED the file name could not be recorded;
// QJS_DATABASE_UNREADABLE the database could not be opened, written or
// replaced. On every failure the product database is unchanged.

#include "model/QDataSource.h"

#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zelk {

class QJobStatus;
class QWorkspace;

// The position of the "," ending the field that starts at nStart, the
// line's length when it is the last field, 0 when a quote is never closed.
// nEndBound is the line's length + 1.
int FindCsvFieldEnd(std::u16string_view line, int nStart, int nEndBound);
// Appends the record's fields to fields; the number appended.
int SplitCsvRecord(std::u16string_view line, std::vector<std::u16string>& fields);
// Appends one text value per field of the definition's conversion list:
// the CSV column's text (empty for a column the record lacks), a generated
// value ("AUTO" / "0" / the current time / ""), or a joined path
// "・A>B>>". The number of values.
int ConvertCsvRow(std::vector<std::u16string>& values, const QDataSourceDb& definition,
                  const std::vector<std::u16string>& fields);
// The same values in place of the list's, reusing their storage: the form
// for one row after another.
void FillCsvRow(std::vector<std::u16string>& values, const QDataSourceDb& definition,
                const std::vector<std::u16string>& fields);

// Reads a CP932 text file line by line (without the line end, LF or CR LF),
// converting each line with its own iconv descriptor; CP932's second bytes
// never equal CR or LF. Bytes that are not CP932 read as U+FFFD, one each.
class QCp932LineReader {
public:
    QCp932LineReader() = default;
    ~QCp932LineReader();
    QCp932LineReader(const QCp932LineReader&) = delete;
    QCp932LineReader& operator=(const QCp932LineReader&) = delete;
    bool Open(std::u16string_view path);
    // false at the end of the file.
    bool ReadLine(std::u16string& line);

private:
    void Close();
    // The line's bytes from the buffer into m_bytes; false at the end.
    bool ReadLineBytes();
    void Decode(std::string_view bytes, std::u16string& out);

    std::FILE* m_pFile = nullptr;
    iconv_t m_cd = reinterpret_cast<iconv_t>(-1);
    std::vector<char> m_buffer;
    std::size_t m_nPos = 0;
    std::size_t m_nEnd = 0;
    std::string m_bytes;
};

// One record of a CSV file: lines joined until the record has at least
// nColumns fields, then fields 11 to 13 joined when it has one or two more.
// false when no line was left; bComplete false when the file ended before
// the record reached the column count.
bool ReadCsvRecord(QCp932LineReader& reader, int nColumns, std::vector<std::u16string>& fields, bool& bComplete);

struct QCsvConversionJob {
    QJobStatus* m_pStatus = nullptr;  // not owned; outlives the job
    QDataSourceDb m_definition;       // a copy: the worker reads nothing else of the workspace
    bool m_bHasDefinition = false;
};

// Where the worker builds the new database: "Zelmart.mdb" gives
// "Zelmart.converting.mdb".
std::u16string WorkingCopyPath(std::u16string_view databasePath);

// The worker's body; the number of added records.
unsigned CsvConversionThread(QCsvConversionJob& job);

class QCsvConversion {
public:
    QCsvConversion() = default;
    virtual ~QCsvConversion();  // waits for a running worker
    QCsvConversion(const QCsvConversion&) = delete;
    QCsvConversion& operator=(const QCsvConversion&) = delete;

    // Stores the parameters in the workspace's job status, clears its
    // counters, log and phase, sets state 1 and starts the worker. false
    // when a job is running or no thread could be made (then the state is
    // QJS_NOT_STARTED, so nothing waits for it).
    bool Start(QWorkspace& workspace, std::u16string_view csvPath, std::u16string_view databasePath,
               std::u16string_view table, int nColumns);
    // Waits for the worker to end.
    void Wait();

private:
    std::thread m_thread;
    std::unique_ptr<QCsvConversionJob> m_pJob;
};

// The data file name recorded in a product database: the first name in
// "データファイル" containing the test string, else the last one read;
// empty when the database cannot be opened.
std::u16string FindRecordedDataFile(std::u16string_view databasePath, std::u16string_view testString);
std::u16string& FindRecordedDataFile(QWorkspace& workspace, std::u16string& out, std::u16string_view databasePath);

}  // namespace zelk
