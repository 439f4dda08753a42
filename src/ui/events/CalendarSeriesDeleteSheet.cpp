/*
 * Puts a typed series title and a tick between the user and the deletion of a whole series, and
 * leaves the deletion itself to the controller. A preview that load() brings runs refresh()
 * through previewChanged; refresh() shows the form and enables the button once the confirmation is
 * complete. A click goes through startCommit(), and commit() hands that same preview back to the
 * controller. checkResult() passes no preview, so a recorded delete can be checked without one.
 */
#include "CalendarSeriesDeleteSheet.h"

#include "SeriesTitleConfirmation.h"

#include "sync/series/CalendarSeriesGuard.h"

#include <QPushButton>
#include <QVBoxLayout>

CalendarSeriesDeleteSheet::CalendarSeriesDeleteSheet(const OperationSheetServices &services,
                                                     EventRow event,
                                                     std::function<void()> didDelete,
                                                     QWidget *parent)
    : SeriesControllerSheet(services, std::move(event), std::move(didDelete),
                            {lookupFailedText, resultNoteText}, parent)
{
    setObjectName(QStringLiteral("seriesDeleteSheet"));
    setHeadlines(headlineText, resultHeadlineText);
    setCallout(scopeText);
    // Made as a child of normalBlock(), so hiding the block hides it too; the action button is
    // not, and refresh() switches it separately.
    m_confirmation = new SeriesTitleConfirmation({QStringLiteral("シリーズ名"),
                                                  QStringLiteral("削除確認のシリーズ名"),
                                                  acknowledgementText, footnoteText},
                                                 &normalBlock());
    m_confirmation->setDetail(instructionText, true);
    auto *column = new QVBoxLayout(&normalBlock());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_confirmation);
    m_action =
        addActionButton(actionText, QStringLiteral("seriesDeleteButton"), ButtonStyle::destructive);

    connect(&controller(), &CalendarSeriesDeleteController::previewChanged, this,
            &CalendarSeriesDeleteSheet::refresh);
    connect(m_confirmation, &SeriesTitleConfirmation::confirmationChanged, this,
            &CalendarSeriesDeleteSheet::refresh);
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_action->isEnabled())
            startCommit();
    });
    refresh();
}

SeriesOperationSheet::PendingRow CalendarSeriesDeleteSheet::lookUpPending()
{
    return CalendarSeriesGuard::pendingSeriesDelete(*eventRow(), services().context);
}

QCoro::Task<> CalendarSeriesDeleteSheet::load(SameAccountCheck isCurrent)
{
    return controller().load(eventRow(), services().context, tokenProvider(), std::move(isCurrent));
}

// Requires a loaded preview, which is dereferenced untested: refresh() enables the button only
// while there is one.
QCoro::Task<bool> CalendarSeriesDeleteSheet::commit(SameAccountCheck isCurrent)
{
    // The preview the button was shown for; the controller refuses any other.
    return controller().deleteSeries(eventRow(), *controller().preview(), services().context,
                                     tokenProvider(), std::move(isCurrent));
}

QCoro::Task<bool> CalendarSeriesDeleteSheet::checkResult(SameAccountCheck isCurrent)
{
    return controller().confirmResult(eventRow(), services().context, tokenProvider(),
                                      std::move(isCurrent));
}

void CalendarSeriesDeleteSheet::refresh()
{
    // A refresh may come before the constructor has made the button. m_confirmation is made
    // earlier, so it exists whenever m_action does.
    if (!m_action)
        return;
    const auto &preview = controller().preview();
    const bool showsPreview = mode() == Mode::normal && preview.has_value();
    // Set before isConfirmed() is read below, so the button is judged against the title now shown.
    if (preview)
        m_confirmation->setSeriesTitle(preview->title);
    normalBlock().setVisible(showsPreview);
    m_action->setVisible(showsPreview);
    m_action->setEnabled(showsPreview && !isBusy() && m_confirmation->isConfirmed());
}
