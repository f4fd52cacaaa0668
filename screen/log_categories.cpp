#include "log_categories.h"

// QtInfoMsg as the threshold: debug messages stay off until a rule enables them.
Q_LOGGING_CATEGORY(zelvoraUpload, "zelvora.upload", QtInfoMsg)
Q_LOGGING_CATEGORY(zelvoraHost, "zelvora.host", QtInfoMsg)
