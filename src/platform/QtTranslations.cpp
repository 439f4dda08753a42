#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// Qt's Japanese says 「すべてを選択」 where desktop menus say 「すべて選択」.
// Installed after Qt's file, it is asked first; anything else falls through.
class DesktopWording : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        const QByteArrayView where(context);
        const bool isTextMenu = where == "QLineEdit" || where == "QWidgetTextControl";
        if (isTextMenu && QByteArrayView(sourceText) == "Select All")
            return QStringLiteral("すべて選択");
        return {};
    }
};

} // namespace

QString QtTranslations::folder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool QtTranslations::install(QCoreApplication &application)
{
    auto *qt = new QTranslator(&application);
    const bool loaded = qt->load(fileStem, folder());
    if (loaded)
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    QCoreApplication::installTranslator(new DesktopWording(&application));
    return loaded;
}
