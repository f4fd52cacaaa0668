#include "strict_utf8.h"

#include <QStringDecoder>

std::optional<QString> decodeStrictUtf8(const QByteArray& bytes)
{
    // Stateless, so that a sequence cut off at the end is an error rather
    // than kept for a next call that never comes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
