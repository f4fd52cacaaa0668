#include "log_categories.h"

#include "application_title.h"

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

// QtInfoMsg as the threshold: debug messages stay off until a rule enables them.
Q_LOGGING_CATEGORY(zelvoraUpload, "zelvora.upload", QtInfoMsg)
Q_LOGGING_CATEGORY(zelvoraDesktop, "zelvora.desktop", QtInfoMsg)
Q_LOGGING_CATEGORY(zelvoraDnssd, "zelvora.dnssd", QtInfoMsg)

void consoleLine(const QString& text)
{
    // Straight to stderr rather than through qWarning: a message handler or
    // a logging rule must not be able to hide it.
    const QByteArray line = (applicationTitle() + u": "_s + text + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}
