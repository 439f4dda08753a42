#pragma once

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "ui/base/EditorPopup.h"
#include "ui/capture/MenuBarValueButton.h"

class QCheckBox;
class QPushButton;
class TaskListRecord;

// The task form's options row of the tray window: the list picker, the
// "日付" switch and the due-date button, which keeps its place while the
// switch is off. It shows what it is given and reports what the user chose.
class MenuBarTaskOptions : public QWidget
{
    Q_OBJECT

public:
    static constexpr int controlHeight = 28;
    static constexpr int dueSlotWidth = 86;
    static inline const QString noListTitle = QStringLiteral("リスト");

    explicit MenuBarTaskOptions(QWidget *parent = nullptr);

    // `lists`: the visible lists in title order.
    void setOptions(const QList<std::shared_ptr<TaskListRecord>> &lists,
                    const QString &selectedListID, bool hasDueDate, const QDate &dueDate);
    void setAccent(const QColor &accent);
    void setFirstWeekday(Qt::DayOfWeek day) { m_firstWeekday = day; }
    void closePopups();

    QPushButton *listPicker() const { return m_listPicker; }
    QCheckBox *dueDateSwitch() const { return m_dueSwitch; }
    MenuBarValueButton *dueDateButton() const { return m_dueButton; }
    EditorPopup *listPopup() const { return m_listPopup; }
    EditorPopup *datePopup() const { return m_datePopup; }

Q_SIGNALS:
    void taskListChosen(const QString &remoteID);
    void dueDateSwitched(bool on);
    void dueDayPicked(const QDate &day);

private:
    void openListChooser();
    void openDatePicker();

    QList<std::shared_ptr<TaskListRecord>> m_lists;
    QString m_selectedListID;
    QDate m_dueDate;
    QColor m_accent;
    Qt::DayOfWeek m_firstWeekday = Qt::Sunday;
    QPushButton *m_listPicker;
    QCheckBox *m_dueSwitch;
    MenuBarValueButton *m_dueButton;
    QPointer<EditorPopup> m_listPopup;
    QPointer<EditorPopup> m_datePopup;
};
