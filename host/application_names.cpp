/*
 * Gives Qt's application name and display name one shared source, applicationTitle().
 */
#include "application_names.h"

#include "application_title.h"

#include <QGuiApplication>

void nameApplication()
{
    QCoreApplication::setApplicationName(applicationTitle());
    QGuiApplication::setApplicationDisplayName(applicationTitle());
}
