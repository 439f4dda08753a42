#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

// The shared empty-content view: an icon, a title, an optional description
// and optional actions, centred in the space it is given.
class EmptyContentView : public QWidget
{
    Q_OBJECT

public:
    EmptyContentView(const QString &symbol, const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    // Takes ownership; shown under the title.
    void setDescription(QWidget *description);
    void addAction(QWidget *action);

private:
    QLabel *m_title;
    QVBoxLayout *m_column;
    QVBoxLayout *m_descriptionSlot;
    QVBoxLayout *m_actionSlot;
};
