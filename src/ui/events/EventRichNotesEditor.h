#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class DorvikPrimaryButton;
class EventNotesEditingSession;
class EventRichNotesInput;
class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QToolButton;

// The sheet "メモを編集": bold, italic, underline and links on the selected
// notes, undo and redo, and typing, over one editing session. It stores
// nothing: "メモに適用" hands the notes to `apply` (notes HTML for a changed
// draft, the starting text byte for byte otherwise) and "キャンセル" or closing
// hand nothing to `cancel`, and so does Escape while nothing is typed.
// Applying needs a change and the acknowledgement every time. The style
// buttons' keys (Ctrl+B, Ctrl+I, Ctrl+U) style the selection as they do.
// Window-modal; opened with open().
class EventRichNotesEditor : public QDialog
{
    Q_OBJECT

public:
    using Cancel = std::function<void()>;
    using Apply = std::function<void(const QString &notes)>;

    static constexpr int width = 460;

    EventRichNotesEditor(std::shared_ptr<EventNotesEditingSession> session, Cancel cancel,
                         Apply apply, QWidget *parent = nullptr);
    ~EventRichNotesEditor() override;

    // The link field's text, trimmed, when it parses and passes the link filter.
    static std::optional<QUrl> validLink(const QString &text);

    EventNotesEditingSession &session() const { return *m_session; }
    void applyNotes();
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Nothing typed: neither the notes nor a link waiting to be set.
    bool isUntouched() const;
    QWidget *makeToolbar();
    QWidget *makeLinkRow();
    QWidget *makeFooter();
    QToolButton *makeSymbolButton(const QString &symbol, const QString &label);
    void setLink(const std::optional<QUrl> &link);
    void showLinkRow(bool shown);
    void updateControls();

    std::shared_ptr<EventNotesEditingSession> m_session;
    Cancel m_cancel;
    Apply m_apply;
    bool m_done = false;
    QList<QToolButton *> m_styleButtons;
    QToolButton *m_undo = nullptr;
    QToolButton *m_redo = nullptr;
    QWidget *m_linkRow = nullptr;
    QLineEdit *m_link = nullptr;
    QPushButton *m_setLink = nullptr;
    EventRichNotesInput *m_input = nullptr;
    QCheckBox *m_acknowledged = nullptr;
    DorvikPrimaryButton *m_applyButton = nullptr;
};
