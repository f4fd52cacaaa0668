#pragma once

#include <QLoggingCategory>
#include <QString>

// Every diagnostic of the application goes through this header.
//
// The categories are for whoever troubleshoots a failed send or a missing
// announcement. Debug level only, so silent unless QT_LOGGING_RULES turns a
// category on (for example "zelvora.*.debug=true"). The error texts of
// control messages are never written to them.

// The real cause behind a result line that hides it ("Falha no envio.",
// "Conexão interrompida.").
Q_DECLARE_LOGGING_CATEGORY(zelvoraUpload)
// Start-up and the desktop's services: why the network start failed behind
// its one fixed message, why sleep stays allowed, why a notice was not shown.
Q_DECLARE_LOGGING_CATEGORY(zelvoraDesktop)
// The DNS-SD broadcaster's exchange with the system's daemon.
Q_DECLARE_LOGGING_CATEGORY(zelvoraDnssd)

// The one kind of line that reaches the console whatever the rules say:
// the application's name, ": " and `text`. Kept for what the user must be
// able to see without turning anything on (a platform service that could
// not be registered at start, a programming error before the process ends).
void consoleLine(const QString& text);
