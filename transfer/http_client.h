#pragma once

// The one-request HTTP/1.1 client of an upload; one per upload.
class HttpClient {
public:
    // Drops the connection at once; every pending operation fails. Never
    // resumes a waiting coroutine synchronously: callers go on iterating.
    void forceClose();
};
