#include "http_client.h"

// Placeholder until the upload client lands.
void HttpClient::forceClose() {}
