#include "app/ApplicationLook.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int bodyPixels = 13;

} // namespace

void ApplicationLook::apply()
{
    QFont font(u"Noto Sans CJK JP"_s);
    font.setPixelSize(bodyPixels);
    QApplication::setFont(font);

    // Without a desktop platform theme Qt searches only ":/icons".
    QStringList searchPaths = QIcon::themeSearchPaths();
    const QStringList dataFolders =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString &folder : dataFolders) {
        const QString icons = QDir(folder).filePath(u"icons"_s);
        if (!searchPaths.contains(icons))
            searchPaths.append(icons);
    }
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(u"breeze"_s);
}
