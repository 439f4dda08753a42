#pragma once

#include <QString>

class QCoreApplication;

// Qt's own texts (a text field's context menu, the colour dialog, the buttons
// of its dialogs) in Japanese whatever LANG says, as the rest of Dorvik is:
// Qt's translations as the system installed them (qtbase_ja.qm in
// QLibraryInfo's translations folder), with the few words Linux desktops
// say otherwise on top.
class QtTranslations
{
public:
    static inline const QString fileStem = QStringLiteral("qtbase_ja");

    // Installs the translators on `application`, which owns them from then
    // on. False when Qt's Japanese file cannot be loaded: Qt's texts then
    // stay English, and the words on top are installed all the same.
    static bool install(QCoreApplication &application);
    // Where the system keeps Qt's translations.
    static QString folder();
};
