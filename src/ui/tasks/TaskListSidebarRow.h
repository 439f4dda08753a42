#pragma once

#include "ui/base/DorvikThemeAccent.h"

#include <QAbstractButton>

// One row of the board's list sidebar: an icon, the list's name on one line
// and its task count; the selected row sits on the accent gradient.
class TaskListSidebarRow : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 38;

    TaskListSidebarRow(const QString &symbol, QWidget *parent = nullptr);

    void setContents(const QString &name, int count, bool selected,
                     const DorvikThemeAccent &accent);
    QString name() const { return m_name; }
    int count() const { return m_count; }
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap tintedSymbol(const QColor &color) const;

    QString m_symbol;
    QString m_name;
    int m_count = 0;
    bool m_selected = false;
    DorvikThemeAccent m_accent = DorvikThemeAccent::standard();
};
