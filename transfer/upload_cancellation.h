#pragma once

class HttpClient;
class ChunkReader;

// The cancellation handle of one batch of uploads. It refers to the client
// and the chunk reader of the upload in flight but owns neither: `send`
// creates, closes and detaches them.
class UploadCancellation {
public:
    bool cancelled = false;
    HttpClient* client = nullptr;
    ChunkReader* chunks = nullptr;

    // Returns at once: force-closes the client and cancels the reader of the
    // upload in flight, so that wherever it waits it ends as UploadCancelled.
    void cancel();
};
