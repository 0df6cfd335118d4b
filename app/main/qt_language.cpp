/*
 * Installs Qt's Russian catalogue at most once per application and marks it with the translator's
 * object name.
 */
#include "app/main/qt_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Qt's translation of its own widgets into the program's language.
const QString kQtCatalog = QStringLiteral("qtbase_ru");

} // namespace

bool LoadQtTranslations()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // A later call finds the earlier translator among the application's children by that name and
    // returns true without loading again.
    if (app->findChild<QTranslator*>(kQtCatalog))
        return true;
    auto* translator = new QTranslator(app);
    translator->setObjectName(kQtCatalog);
    if (!translator->load(kQtCatalog, QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        // After a failed load or install, no unused translator stays behind.
        delete translator;
        return false;
    }
    return true;
}
