/*
 * Gives every caller the same fixed title, whatever the system's language.
 */
#include "application_title.h"

using namespace Qt::Literals::StringLiterals;

QString applicationTitle()
{
    return u"Zelvora Pro · Envio"_s;
}
