#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QComboBox;
class QPushButton;

// Asks what becomes of a typed task whose list was deleted on Google before
// its create got there: kept in another list, or discarded. The task stays
// as typed until the user chooses; closing the dialog chooses nothing.
class DeletedListTaskDialog : public QDialog
{
    Q_OBJECT

public:
    struct ListChoice
    {
        QString id;
        QString title;
    };
    struct Inputs
    {
        // The queue's message naming the list and the task.
        QString message;
        // The lists the task may go to, in the order shown.
        QList<ListChoice> lists;
        // Each says whether it was done; the dialog closes only then.
        std::function<bool(const QString &listID)> keepIn;
        std::function<bool()> discard;
    };

    static inline const QString windowTitleText = QStringLiteral("削除されたリストのタスク");
    static inline const QString keepButtonText = QStringLiteral("このリストに残す");
    static inline const QString discardButtonText = QStringLiteral("破棄");

    explicit DeletedListTaskDialog(Inputs inputs, QWidget *parent = nullptr);

private:
    void startOnFirstChoice(QWidget *choice, const QString &question);

    Inputs m_in;
    QComboBox *m_lists = nullptr;
};
