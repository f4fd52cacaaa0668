/*
 * Locates Qt's translation catalogue and installs it on the application, returning the translator
 * only once it is in use.
 */
#include "qt_translation.h"

#include "log_categories.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

QString qtTranslationPath()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath) + u"/qtbase_pt_BR.qm"_s;
}

QTranslator* installQtTranslation(const QString& path)
{
#ifdef Q_OS_MACOS
    Q_UNUSED(path);
    return nullptr;
#else
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(path)) {
        qCDebug(zelvoraDesktop) << "no Qt translation at" << path
                                << "- Qt's own texts stay English";
        // The application is already its parent and would otherwise keep the empty translator
        // until it is itself destroyed.
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
#endif
}
