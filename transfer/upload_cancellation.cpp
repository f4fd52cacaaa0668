#include "upload_cancellation.h"

#include "chunk_reader.h"
#include "http_client.h"

void UploadCancellation::cancel()
{
    _cancelled = true;
    // Neither call resumes the upload synchronously: it wakes on a later
    // turn of the event loop, finds it cancelled and fails as cancelled.
    if (_client)
        _client->forceClose();
    if (_chunks)
        _chunks->cancel();
}

void UploadCancellation::attach(HttpClient* client, ChunkReader* chunks)
{
    _client = client;
    _chunks = chunks;
}

void UploadCancellation::detach(const HttpClient* client, bool always)
{
    if (!always && _client != client)
        return;
    _client = nullptr;
    _chunks = nullptr;
}
