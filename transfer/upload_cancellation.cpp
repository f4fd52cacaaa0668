#include "upload_cancellation.h"

#include "chunk_reader.h"
#include "http_client.h"

void UploadCancellation::cancel()
{
    cancelled = true;
    // Neither call resumes the upload synchronously: it wakes on a later
    // turn of the event loop, finds `cancelled` and fails as cancelled.
    if (client)
        client->forceClose();
    if (chunks)
        chunks->cancel();
}
