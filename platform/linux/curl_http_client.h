#pragma once

// The libcurl client is shared by every platform and lives in platform/curl/; this name stays for
// the callers that still include it from here.
#include "platform/curl/curl_http_client.h"
