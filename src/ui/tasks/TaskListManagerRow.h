#pragma once

#include "ui/base/DorvikThemeAccent.h"
#include "ui/base/RoundedPanel.h"

#include <QString>

class QToolButton;

// One task list in the manager sheet: its title, "非表示" when it is not
// shown, and the buttons that open its clean-up, rename it and ask to delete
// it. It keeps copies of the list's identifier and title, so that it stays
// usable when the record goes with an account switch.
class TaskListManagerRow : public RoundedPanel
{
    Q_OBJECT

public:
    static constexpr int padding = 11;
    // With the list's 4 px gap a row takes 44 px, the pitch the list area is
    // sized by, so that a short list shows whole rows.
    static constexpr int rowHeight = 40;

    TaskListManagerRow(const QString &remoteID, const QString &title, bool isVisible,
                       const DorvikThemeAccent &accent, QWidget *parent = nullptr);

    const QString &remoteID() const { return m_remoteID; }
    const QString &title() const { return m_title; }
    QToolButton *cleanupButton() const { return m_cleanupButton; }

Q_SIGNALS:
    void cleanupRequested();
    void renameRequested();
    void deleteRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    QToolButton *addButton(const QString &symbol, const QString &accessibleName,
                           const QString &objectName);

    QString m_remoteID;
    QString m_title;
    QToolButton *m_cleanupButton = nullptr;
};
