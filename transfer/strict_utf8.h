#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Decodes UTF-8 with no tolerance: any malformed, overlong, surrogate or cut
// off sequence gives none. A byte order mark is kept as text.
std::optional<QString> decodeStrictUtf8(const QByteArray& bytes);
