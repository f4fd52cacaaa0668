#include "file_to_send.h"

QString FileToSend::baseName() const
{
    const auto slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}
