#pragma once

class HttpClient;
class ChunkReader;

// The cancellation handle of one batch of uploads. It refers to the client
// and the chunk reader of the upload in flight but owns neither: `send`
// creates, closes and detaches them. Only `cancel` and the upload in flight
// change it; everyone else reads it.
class UploadCancellation {
public:
    bool cancelled() const { return _cancelled; }
    HttpClient* client() const { return _client; }
    ChunkReader* chunks() const { return _chunks; }

    // Returns at once: force-closes the client and cancels the reader of the
    // upload in flight, so that wherever it waits it ends as UploadCancelled.
    void cancel();

    // For `send`: the upload in flight, until it lets go with detach(). A
    // detach by an upload that is no longer the attached one changes
    // nothing, unless `always` (its own failure) says to let go anyway.
    void attach(HttpClient* client, ChunkReader* chunks);
    void detach(const HttpClient* client, bool always);

private:
    bool _cancelled = false;
    HttpClient* _client = nullptr;
    ChunkReader* _chunks = nullptr;
};
