#include "failures.h"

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
