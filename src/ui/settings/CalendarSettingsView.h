#pragma once

#include "ui/settings/SettingsForm.h"

#include <QWidget>

class AccountTab;
class GeneralTab;
class QLabel;
class QTabWidget;
class ShortcutsTab;

// The content of the settings window: the tabs "一般", "ショートカット" and
// "アカウント" in a fixed 620 × 500, and above them what went wrong with the
// settings file. Every control writes its setting at once; the other screens
// follow Settings::changed. Opening writes no setting: controls are filled with
// their signals blocked, and keys are written only on the user's input.
class CalendarSettingsView : public QWidget
{
    Q_OBJECT

public:
    static constexpr QSize contentSize{620, 500};
    static const QString damagedFileText;
    static const QString unsavedText;

    explicit CalendarSettingsView(const SettingsViewContext &view, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showFileProblems();

    SettingsViewContext m_view;
    QLabel *m_damaged;
    QLabel *m_unsaved;
    QTabWidget *m_tabs;
    GeneralTab *m_general;
};
