// CFile: a readable file opened by engine path, over buffered stdio.
#include "fs/file.h"

#include <climits>

#include "fs/os_path.h"

namespace korvane {

// The open stdio stream lives in a shared SStream whose destructor closes the FILE, so Close, the
// next Open, destruction and the last Clone(true) copy release it just by dropping the pointer.
// Open reaches the system through OpenForReading with the stored character set, and the other
// operations check IsOpen first. GetSize, and through it ReadWholeFile, measure the file with Seek
// and Tell and put the position back.
CFile::SStream::~SStream() {
    if (file) std::fclose(file);
}

CFile::CFile() : m_charset(GetEngineCharset()) {}

// Plain destruction needs no virtual dispatch: dropping the stream closes it.
CFile::~CFile() = default;

std::unique_ptr<CFile> CFile::Clone(bool copyState) const {
    auto copy = std::make_unique<CFile>();
    // Without copyState the copy stays closed and keeps the engine character set from its
    // constructor.
    if (copyState) CopyStateTo(*copy);
    return copy;
}

void CFile::CopyStateTo(CFile& other) const {
    other.m_charset = m_charset;
    other.m_stream = m_stream;
    other.m_path = m_path;
}

ECharset CFile::GetCharset() const { return m_charset; }

void CFile::SetCharset(ECharset charset) { m_charset = charset; }

bool CFile::Open(std::string_view path) {
    Close();
    std::FILE* file = OpenForReading(path, m_charset);
    // A failed Open leaves the object closed, since Close already ran and nothing is stored.
    if (!file) return true;
    m_stream = std::make_shared<SStream>(file);
    m_path = std::string(path);
    return false;
}

size_t CFile::Read(void* buffer, size_t n) {
    if (!IsOpen() || !buffer || n == 0) return 0;
    return std::fread(buffer, 1, n, m_stream->file);
}

int CFile::Seek(int64_t offset, int origin) {
    if (!IsOpen()) return -1;
    int whence = 0;
    switch (origin) {
    case kSeekSet: whence = SEEK_SET; break;
    case kSeekCurrent: whence = SEEK_CUR; break;
    case kSeekEnd: whence = SEEK_END; break;
    default: return -1;
    }
    // stdio positions are `long`; an offset beyond it cannot be reached.
    if (offset < LONG_MIN || offset > LONG_MAX) return -1;
    return std::fseek(m_stream->file, long(offset), whence) == 0 ? 0 : -1;
}

int64_t CFile::Tell() {
    if (!IsOpen()) return -1;
    return int64_t(std::ftell(m_stream->file));
}

int64_t CFile::GetSize() {
    // The CFile:: qualification bypasses virtual dispatch, so a subclass's overrides are not used
    // for this measurement.
    int64_t position = CFile::Tell();
    if (position < 0) return -1;
    if (CFile::Seek(0, kSeekEnd) != 0) return -1;
    int64_t size = CFile::Tell();
    CFile::Seek(position, kSeekSet);
    return size;
}

int CFile::Close() {
    if (!IsOpen()) return -1;
    m_stream.reset();
    m_path.clear();
    return 0;
}

const std::string& CFile::GetPath() const { return m_path; }

bool ReadWholeFile(CFile& file, std::string& bytes) {
    int64_t size = file.GetSize();
    if (size < 0) return false;
    // Read can return fewer bytes, e.g. 900 of a 1000-byte file read from position 100, and the
    // resize trims to that count.
    bytes.assign(size_t(size), '\0');
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    return true;
}

}  // namespace korvane
