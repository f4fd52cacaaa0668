#pragma once

#include <QLoggingCategory>

// Diagnostics for whoever troubleshoots a failed send or a missing
// announcement. Debug level only, so silent unless QT_LOGGING_RULES turns a
// category on (for example "zelvora.*.debug=true"). The error texts of
// control messages are never written to them.

// The real cause behind a result line that hides it ("Falha no envio.",
// "Conexão interrompida.").
Q_DECLARE_LOGGING_CATEGORY(zelvoraUpload)
// Start-up: why the network start failed behind its one fixed message.
Q_DECLARE_LOGGING_CATEGORY(zelvoraHost)
