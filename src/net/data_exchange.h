// The save-file exchange with a data server: ask the server's file time,
// then download the server's copy or upload ours, whichever is older.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "net/http_socket.h"

namespace korvane {

struct SDataExchangeRequest {
    std::string server;  // the server's URL, without a query
    std::string appName;
    std::string id;
    std::string pass;
    std::string fileName;  // the file's name without folders
};

// The local file the exchange compares, reads and replaces.
class IExchangedFile {
public:
    virtual ~IExchangedFile() = default;
    // Modification time as local calendar seconds; 0 when there is no file.
    virtual int64_t ModifiedTime() = 0;
    virtual bool Read(std::string& bytes) = 0;
    // Replaces the file with `bytes`; false when it cannot be written.
    virtual bool Replace(const std::string& bytes) = 0;
};

enum class EExchangeFailure {
    None,
    ServerRefused,     // "NG": the server's own message
    BadInfoReply,      // the info answer was neither "OK" nor "NG"
    CannotOpen,        // the local file could not be read (or written)
    BadUploadReply,    // the upload answer was neither "OK" nor "NG"
    ConnectFailed,     // no connection
    TransferFailed,    // the connection broke, timed out or answered no 200
};

enum class EExchangeAction { Nothing, Downloaded, Uploaded };

struct SExchangeResult {
    EExchangeFailure failure = EExchangeFailure::None;
    std::string serverMessage;  // with ServerRefused
    EExchangeAction action = EExchangeAction::Nothing;
};

// Runs the exchange in place. `now` is a steady clock in milliseconds and
// `pause` waits about a millisecond between polls; each request ends after
// `limits.timeOutMs` at the latest.
SExchangeResult RunDataExchange(const SDataExchangeRequest& request, IExchangedFile& file,
                                const CHttpSocket::SLimits& limits, const std::function<uint64_t()>& now,
                                const std::function<void()>& pause);

}  // namespace korvane
