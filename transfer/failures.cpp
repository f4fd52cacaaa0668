/*
 * Supplies the changed-destination wording and, for two upload failures, a single exception object
 * each, built on the first call with an empty message.
 */
#include "failures.h"

using namespace Qt::Literals::StringLiterals;

QString destinationChangedMessage()
{
    return u"O destino mudou. Selecione os arquivos novamente."_s;
}

const std::exception_ptr& UploadCancelled::instance()
{
    static const std::exception_ptr shared = std::make_exception_ptr(UploadCancelled{});
    return shared;
}

const std::exception_ptr& UploadConnectionFailed::instance()
{
    static const std::exception_ptr shared = std::make_exception_ptr(UploadConnectionFailed{});
    return shared;
}
