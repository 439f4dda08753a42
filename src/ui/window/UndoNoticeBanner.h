#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// The notice at the bottom of the window after a delete: its text and a
// "取り消す" button, on a capsule with a soft shadow. It only shows; the
// window decides when, and what the button does.
class UndoNoticeBanner : public QWidget
{
    Q_OBJECT

public:
    static inline const QString undoButtonText = QStringLiteral("取り消す");
    // Room kept around the capsule for its shadow.
    static constexpr int shadowMargin = 5;

    explicit UndoNoticeBanner(std::function<void()> undo, QWidget *parent = nullptr);

    // Plain text, shown verbatim.
    void setText(const QString &text);
    QString text() const;

private:
    std::function<void()> m_undo;
    QWidget *m_capsule = nullptr;
    QLabel *m_label = nullptr;
    QPushButton *m_button = nullptr;
};
