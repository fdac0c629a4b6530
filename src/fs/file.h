// CFile: a readable file opened by engine path, over buffered stdio.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "fs/charset.h"

namespace korvane {

// A file opened for binary reading. Closed after construction, open after a
// successful Open, closed again by Close, the next Open or destruction.
// Subclasses redefine the operations to read inside pack archive entries.
class CFile {
public:
    // Origins of Seek, as stdio numbers them.
    static constexpr int kSeekSet = 0;
    static constexpr int kSeekCurrent = 1;
    static constexpr int kSeekEnd = 2;

    CFile();  // copies the engine character set
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // A new object of the same class. With `copyState` it also takes the
    // character set and the path and shares the open stream: both objects
    // then move one stream position, and the stream closes when the last of
    // them closes it.
    virtual std::unique_ptr<CFile> Clone(bool copyState) const;
    virtual ECharset GetCharset() const;
    // Changes how the path bytes of later Opens reach the operating system.
    virtual void SetCharset(ECharset charset);
    // Closes any open stream, then opens `path` (engine form, `\` separated)
    // for binary reading. Returns true on failure; on success the path is
    // remembered.
    virtual bool Open(std::string_view path);
    // Up to `n` bytes; fewer at the end of the file, 0 when nothing is open.
    virtual size_t Read(void* buffer, size_t n);
    // Returns 0 on success, -1 on failure or when nothing is open.
    virtual int Seek(int64_t offset, int origin);
    // Byte position; -1 when nothing is open.
    virtual int64_t Tell();
    // Size in bytes (seeks to the end and back); -1 when the position cannot be read.
    virtual int64_t GetSize();
    // Closes and forgets the path; -1 when nothing is open.
    virtual int Close();
    // The path given to the last successful Open; empty when closed.
    virtual const std::string& GetPath() const;

protected:
    // Shared between Clone(true) copies; the last holder closes the stream.
    struct SStream {
        std::FILE* file = nullptr;
        SStream() = default;
        explicit SStream(std::FILE* opened) : file(opened) {}
        ~SStream();
        SStream(const SStream&) = delete;
        SStream& operator=(const SStream&) = delete;
    };

    bool IsOpen() const { return m_stream != nullptr; }
    void CopyStateTo(CFile& other) const;

    ECharset m_charset;
    std::shared_ptr<SStream> m_stream;
    std::string m_path;
};

// Reads the rest of an open file (from its current position up to its size)
// into `bytes`; false when the size cannot be read.
bool ReadWholeFile(CFile& file, std::string& bytes);

}  // namespace korvane
