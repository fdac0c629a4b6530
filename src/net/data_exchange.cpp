// The data-server exchange: info, then down or up.
#include "net/data_exchange.h"

#include <ctime>

namespace korvane {
namespace {

// Builds the query for the server URL. Every value is percent-encoded, so "a b&c" is sent as
// "a%20b%26c" and cannot add parameters of its own.
std::string Parameters(const SDataExchangeRequest& request, const char* mode) {
    return std::string("?mode=") + mode + "&appname=" + PercentEncode(request.appName) + "&id=" +
           PercentEncode(request.id) + "&pass=" + PercentEncode(request.pass) + "&filename=" +
           PercentEncode(request.fileName);
}

// Runs one request to its end; false when it failed.
bool RunToEnd(CHttpSocket& socket, const std::function<uint64_t()>& now, const std::function<void()>& pause) {
    // Reads the clock afresh on each poll and pauses between polls. The loop ends only when the
    // socket reports Done or Failed, so stopping a stalled request is left to the socket.
    for (;;) {
        const CHttpSocket::EStatus status = socket.Poll(now());
        if (status == CHttpSocket::EStatus::Done) return true;
        if (status == CHttpSocket::EStatus::Failed) return false;
        pause();
    }
}

EExchangeFailure TransportFailure(const CHttpSocket& socket) {
    // Lookup, connect and bad-URL errors mean no connection was made and become ConnectFailed. Any
    // other socket error counts as a broken transfer.
    return socket.ErrorNumber() == CHttpSocket::kErrorConnect || socket.ErrorNumber() == CHttpSocket::kErrorLookup ||
                   socket.ErrorNumber() == CHttpSocket::kErrorBadUrl
               ? EExchangeFailure::ConnectFailed
               : EExchangeFailure::TransferFailed;
}

// "OK" or "OK,…": true. "NG,message": false with the message. Else false, empty.
bool ReadVerdict(const std::string& body, std::string& rest, bool& refused) {
    // For example, "OK,1234,x" gives head "OK" and rest "1234,x". "NG" without a comma gives head
    // "NG" and an empty rest. "OKAY" matches neither, so it returns false and is not refused.
    const size_t comma = body.find(',');
    const std::string head = body.substr(0, comma);
    rest = comma == std::string::npos ? "" : body.substr(comma + 1);
    refused = head == "NG";
    return head == "OK";
}

}  // namespace

SExchangeResult RunDataExchange(const SDataExchangeRequest& request, IExchangedFile& file,
                                const CHttpSocket::SLimits& limits, const std::function<uint64_t()>& now,
                                const std::function<void()>& pause) {
    SExchangeResult result;
    // Each early return hands back a copy of the result with the failure and any server message
    // set, leaving the action at Nothing.
    auto fail = [&result](EExchangeFailure failure, std::string message = {}) {
        result.failure = failure;
        result.serverMessage = std::move(message);
        return result;
    };
    CHttpSocket info(request.server + Parameters(request, "info"), false, {}, {}, limits);
    if (!RunToEnd(info, now, pause)) return fail(TransportFailure(info));
    // A status other than 200 is a failed transfer, even when its body would read as a verdict.
    if (info.Code() != 200) return fail(EExchangeFailure::TransferFailed);
    std::string rest;
    bool refused = false;
    if (!ReadVerdict(info.Body(), rest, refused)) {
        return refused ? fail(EExchangeFailure::ServerRefused, rest) : fail(EExchangeFailure::BadInfoReply);
    }
    // The file time is the field after "OK", up to the next comma: "OK,1234,x" gives "1234", and a
    // bare "OK" gives an empty field.
    const std::string timeText = rest.substr(0, rest.find(','));
    // Only digits, at most 18 of them, so std::stoll below can neither throw nor overflow. An
    // empty field, a sign or a 19-digit value is a bad reply.
    if (timeText.empty() || timeText.find_first_not_of("0123456789") != std::string::npos || timeText.size() > 18) {
        return fail(EExchangeFailure::BadInfoReply);
    }
    const int64_t serverTime = std::stoll(timeText);
    const int64_t localTime = file.ModifiedTime();
    // Equal times mean both copies agree: nothing is sent, and the result stays at None and
    // Nothing.
    if (localTime == serverTime) return result;
    // A local time of 0 (no local file) is below any positive server time, so a missing file is
    // downloaded whenever the server reports one.
    if (localTime < serverTime) {
        CHttpSocket down(request.server + Parameters(request, "down"), false, {}, {}, limits);
        if (!RunToEnd(down, now, pause)) return fail(TransportFailure(down));
        if (down.Code() != 200) return fail(EExchangeFailure::TransferFailed);
        if (!file.Replace(down.Body())) return fail(EExchangeFailure::CannotOpen);
        result.action = EExchangeAction::Downloaded;
        return result;
    }
    // Here the local file is newer. Its bytes go up as a multipart form whose fields repeat the
    // query's values, plus the local time as "filetime".
    std::string bytes;
    if (!file.Read(bytes)) return fail(EExchangeFailure::CannotOpen);
    auto field = [](const char* name, std::string value) {
        return CMimeMultiPart{std::string("Content-Disposition: form-data; name=\"") + name + "\"", std::move(value)};
    };
    std::vector<CMimeMultiPart> parts = {field("mode", "up"),          field("appname", request.appName),
                                         field("id", request.id),       field("pass", request.pass),
                                         field("filename", request.fileName),
                                         field("filetime", std::to_string(localTime))};
    parts.push_back({"Content-Disposition: form-data; name=\"file\"; filename=\"" + request.fileName +
                         "\"\r\nContent-Type: application/octet-stream",
                     bytes});
    // The boundary is seeded with the current time and changed until no part's content contains
    // it.
    const std::string boundary = ChooseBoundary(parts, static_cast<long long>(std::time(nullptr)));
    CHttpHeaders headers = {{"Content-Type", "multipart/form-data; boundary=" + boundary}};
    // The upload posts to the bare server URL. The mode and credentials travel as form fields, not
    // in a query.
    CHttpSocket up(request.server, true, headers, BuildMultipartBody(parts, boundary), limits);
    if (!RunToEnd(up, now, pause)) return fail(TransportFailure(up));
    if (up.Code() != 200) return fail(EExchangeFailure::TransferFailed);
    // rest and refused are reused from the info step, and ReadVerdict overwrites both.
    if (!ReadVerdict(up.Body(), rest, refused)) {
        return refused ? fail(EExchangeFailure::ServerRefused, rest) : fail(EExchangeFailure::BadUploadReply);
    }
    result.action = EExchangeAction::Uploaded;
    return result;
}

}  // namespace korvane
