#pragma once

#include <QTextEdit>

class EventNotesEditingSession;

// The editable styled notes of one editing session. Its undo history is the
// document's own, so typing and styling are undone here and never reach the
// window's undo stack. Pasted and dropped content arrives as its plain
// characters in the current format; no markup of another program gets in,
// and the text names no resource that could be loaded. While a paragraph is
// longer than LongParagraphWrapping::longParagraph, lines break anywhere.
class EventRichNotesInput : public QTextEdit
{
    Q_OBJECT

public:
    static inline const QString accessibleLabel = QStringLiteral("書式付きの予定メモ");

    explicit EventRichNotesInput(EventNotesEditingSession &session, QWidget *parent = nullptr);

    QVariant loadResource(int type, const QUrl &name) override;

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
};
