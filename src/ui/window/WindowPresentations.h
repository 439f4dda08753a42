#pragma once

#include "PresentationSlot.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <optional>

class QDialog;
class QWidget;
class TopAnchoredCapturePresenter;

// The dialogs the window shows, one at most per slot. Each slot remembers
// the identity of what it shows, so that a late dismissal of something it no
// longer shows changes nothing.
class WindowPresentations : public QObject
{
    Q_OBJECT

public:
    // Dialogs show window-modal over `window`; capture panels in `captures`.
    WindowPresentations(QWidget &window, TopAnchoredCapturePresenter &captures);

    // Shows `dialog` window-modal in `slot` for `identity`, replacing what the
    // slot showed; a capture slot shows its CapturePanel over the dimmed
    // window instead. The window takes the dialog; closing it dismisses the slot.
    void present(PresentationSlot slot, const QString &identity, QDialog *dialog);
    // Clears the slot only while it still shows `identity`, and closes its
    // dialog even while that is busy.
    void dismiss(PresentationSlot slot, const QString &identity);
    void dismissAll();
    std::optional<QString> presentedIdentity(PresentationSlot slot) const;
    // Something that holds automatic polling back is open.
    bool holdsPollingBack() const;
    bool isEditorOpen() const;

Q_SIGNALS:
    // A slot began or ceased to show something.
    void shownChanged();

private:
    struct Presentation
    {
        QString identity;
        QPointer<QDialog> dialog;
    };

    bool isAnyOpen(bool (*counts)(PresentationSlot)) const;

    QWidget &m_window;
    TopAnchoredCapturePresenter &m_captures;
    std::array<Presentation, allPresentationSlots.size()> m_presentations;
};
