#pragma once

#include <QAccessible>
#include <QPointer>

#include <functional>

class QUrl;

class QTextEdit;

// One link of a notes text, as a reader meets it when Tab puts the keys on
// it: an object of its own in the link role, read by its text, with the
// address as its target and pressing as its action. The text's own
// interface only tells that part of it was selected, which a reader reads
// as plain text.
class NotesLinkAccessible : public QAccessibleInterface,
                            public QAccessibleActionInterface,
                            public QAccessibleHyperlinkInterface
{
public:
    using Opener = std::function<void(const QUrl &)>;

    // The link between the offsets `start` and `end` of `notes`; pressing it
    // hands its target to `open`.
    NotesLinkAccessible(QTextEdit *notes, int start, int end, Opener open);

    int startIndex() const override { return m_start; }
    int endIndex() const override { return m_end; }

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override;
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    QString anchor() const override;
    QString anchorTarget() const override;

private:
    QPointer<QTextEdit> m_notes;
    int m_start;
    int m_end;
    Opener m_open;
};
