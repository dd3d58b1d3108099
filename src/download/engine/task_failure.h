#pragma once

namespace corvane {

// Why a task failed, for a tooltip on its row and for the control file.
struct TaskFailure {
    enum class Kind {
        None,            // it has not failed
        HttpStatus,      // the server refused with httpStatus (403, 404, 410, 500 ...)
        ConnectionLost,  // the connection kept breaking: retries tries after the first
        FileChanged,     // the file on the server is no longer the one being fetched
        BadReply,        // a reply that cannot be the file's bytes (wrong range, size, encoding)
        Refused,         // the address cannot be fetched at all (bad address, TLS, protocol)
        LocalFile,       // the partial could not be written or moved into place
    };
    Kind kind = Kind::None;
    long httpStatus = 0;
    int retries = 0;

    friend bool operator==(const TaskFailure&, const TaskFailure&) = default;
};

}  // namespace corvane
