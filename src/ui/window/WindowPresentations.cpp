/*
 * Keeps at most one dialog per slot and ties it to an identity string. present() records the new
 * dialog, retires the old one and wires finished back to dismiss(), so that closing by hand and
 * dismissing from code end in the same place. The state queries read the recorded identities, not
 * the visibility of the dialogs.
 */
#include "WindowPresentations.h"

#include "ui/capture/CapturePanel.h"
#include "ui/capture/TopAnchoredCapturePresenter.h"

#include <QDialog>

#include <algorithm>

WindowPresentations::WindowPresentations(QWidget &window, TopAnchoredCapturePresenter &captures)
    : QObject(&window), m_window(window), m_captures(captures)
{}

void WindowPresentations::present(PresentationSlot slot, const QString &identity, QDialog *dialog)
{
    Presentation &presentation = m_presentations[std::size_t(slot)];
    QPointer<QDialog> previous = presentation.dialog;
    // The same identity still counts as a change when the earlier dialog is already destroyed.
    const bool identityChanged = presentation.identity != identity || !previous;
    presentation.identity = identity;
    presentation.dialog = dialog;
    if (previous && previous != dialog) {
        // Its dismissal would name the identity the slot now shows again.
        disconnect(previous, &QDialog::finished, this, nullptr);
        previous->done(QDialog::Rejected);
        previous->deleteLater();
    }
    if (auto *panel = qobject_cast<CapturePanel *>(dialog); panel && isCapturePanel(slot)) {
        connect(panel, &QDialog::finished, this, [this, slot, identity, panel] {
            dismiss(slot, identity);
            panel->deleteLater();
        });
        m_captures.present(panel);
    } else if (dialog) {
        // The flags are passed along because setParent() without them clears the window type,
        // which would embed the dialog as a plain child widget.
        dialog->setParent(&m_window, dialog->windowFlags() | Qt::Dialog);
        dialog->setWindowModality(Qt::WindowModal);
        connect(dialog, &QDialog::finished, this, [this, slot, identity, dialog] {
            dismiss(slot, identity);
            // Deferred, since the dialog is still emitting finished when this runs.
            dialog->deleteLater();
        });
        dialog->open();
    }
    if (identityChanged)
        Q_EMIT shownChanged();
}

void WindowPresentations::dismiss(PresentationSlot slot, const QString &identity)
{
    Presentation &presentation = m_presentations[std::size_t(slot)];
    // Two null strings compare equal, so the identity check alone would let an empty slot through
    // and announce a change.
    if (presentation.identity != identity || presentation.identity.isNull())
        return;
    const QPointer<QDialog> dialog = presentation.dialog;
    // Emptied before done(): finished calls dismiss() again with the same identity, and that
    // nested call must find nothing to do.
    presentation = {};
    // Not reject(): a sheet refuses that while busy, and a sign-out must
    // close it anyway. An action still running keeps its controller alive and
    // gives up once it sees that the sign-in state moved on.
    if (dialog && dialog->isVisible())
        dialog->done(QDialog::Rejected);
    Q_EMIT shownChanged();
}

void WindowPresentations::dismissAll()
{
    for (const PresentationSlot slot : allPresentationSlots) {
        // The optional holds a copy, so the identity passed on outlives the clearing of the slot.
        if (const auto identity = presentedIdentity(slot))
            dismiss(slot, *identity);
    }
}

std::optional<QString> WindowPresentations::presentedIdentity(PresentationSlot slot) const
{
    const Presentation &presentation = m_presentations[std::size_t(slot)];
    if (presentation.identity.isNull())
        return std::nullopt;
    return presentation.identity;
}

bool WindowPresentations::holdsPollingBack() const
{
    // The qualifier picks the free function; the member of the same name hides it here.
    return isAnyOpen(::holdsPollingBack);
}

bool WindowPresentations::isEditorOpen() const
{
    return isAnyOpen(isEditor);
}

bool WindowPresentations::isAnyOpen(bool (*counts)(PresentationSlot)) const
{
    return std::any_of(allPresentationSlots.begin(), allPresentationSlots.end(),
                       [&](auto slot) { return counts(slot) && presentedIdentity(slot); });
}
