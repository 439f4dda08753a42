/*
 * Deletes this and the following occurrences of a series once its title is typed and the
 * consequences are ticked. load() has the controller work out a plan, and planChanged leads to
 * refresh(), which shows the plan's title and starting point and enables the button when the
 * confirmation is complete. commit() passes that plan back, so what is carried out is what was on
 * display. checkResult() works from the event without a plan.
 */
#include "CalendarSeriesTrimSheet.h"

#include "SeriesTitleConfirmation.h"

#include "sync/series/CalendarSeriesGuard.h"

#include <QDateTime>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

CalendarSeriesTrimSheet::CalendarSeriesTrimSheet(const OperationSheetServices &services,
                                                 EventRow event, std::function<void()> completed,
                                                 QWidget *parent)
    : SeriesControllerSheet(services, std::move(event), std::move(completed),
                            {lookupFailedText, resultNoteText}, parent)
{
    setObjectName(QStringLiteral("seriesTrimSheet"));
    setHeadlines(headlineText, resultHeadlineText);
    setCallout(scopeText);
    m_confirmation = new SeriesTitleConfirmation({QStringLiteral("確認のためシリーズ名を入力"),
                                                  QStringLiteral("今回以降の削除確認名"),
                                                  acknowledgementText, footnoteText},
                                                 &normalBlock());
    // The column holds only the confirmation, so hiding normalBlock() removes the whole form in
    // one step; the button needs its own call.
    auto *column = new QVBoxLayout(&normalBlock());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_confirmation);
    m_action =
        addActionButton(actionText, QStringLiteral("seriesTrimButton"), ButtonStyle::destructive);

    connect(&controller(), &CalendarSeriesTrimController::planChanged, this,
            &CalendarSeriesTrimSheet::refresh);
    connect(m_confirmation, &SeriesTitleConfirmation::confirmationChanged, this,
            &CalendarSeriesTrimSheet::refresh);
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_action->isEnabled())
            startCommit();
    });
    refresh();
}

// An all-day plan shows its day key unchanged, since a day has no zone to convert from. Otherwise
// the cutoff, in milliseconds since the epoch, becomes local time: 0 is midnight UTC and reads
// 09:00 at UTC+9. The locale decides how date and time are written.
QString CalendarSeriesTrimSheet::startLine(const CalendarSeriesTrimPlan &plan)
{
    const QString prefix = QStringLiteral("削除開始：");
    if (plan.allDayKey)
        return prefix + *plan.allDayKey + QStringLiteral("（終日）");
    const QDateTime cutoff = QDateTime::fromMSecsSinceEpoch(plan.cutoff).toLocalTime();
    const QLocale locale;
    return prefix + locale.toString(cutoff.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(cutoff.time(), QLocale::ShortFormat);
}

SeriesOperationSheet::PendingRow CalendarSeriesTrimSheet::lookUpPending()
{
    return CalendarSeriesGuard::pendingSeriesTrim(*eventRow(), services().context);
}

QCoro::Task<> CalendarSeriesTrimSheet::load(SameAccountCheck isCurrent)
{
    return controller().load(eventRow(), services().context, tokenProvider(), std::move(isCurrent));
}

// Relies on being started from the enabled button: the plan is dereferenced without a test, and
// refresh() enables the button only while there is one.
QCoro::Task<bool> CalendarSeriesTrimSheet::commit(SameAccountCheck isCurrent)
{
    // The plan the button was shown for; the controller refuses any other.
    return controller().commit(eventRow(), *controller().plan(), services().context,
                               tokenProvider(), std::move(isCurrent));
}

QCoro::Task<bool> CalendarSeriesTrimSheet::checkResult(SameAccountCheck isCurrent)
{
    return controller().confirmResult(eventRow(), services().context, tokenProvider(),
                                      std::move(isCurrent));
}

void CalendarSeriesTrimSheet::refresh()
{
    // Returns while the constructor has not yet made the button, which comes after the
    // confirmation used below.
    if (!m_action)
        return;
    const auto &plan = controller().plan();
    const bool showsPlan = mode() == Mode::normal && plan.has_value();
    // Title and starting point come from the same plan and are replaced together, before
    // isConfirmed() is asked, so a new plan cannot stand beside the old one's details.
    if (plan) {
        m_confirmation->setSeriesTitle(plan->preview.title);
        m_confirmation->setDetail(startLine(*plan), false);
    }
    normalBlock().setVisible(showsPlan);
    m_action->setVisible(showsPlan);
    m_action->setEnabled(showsPlan && !isBusy() && m_confirmation->isConfirmed());
}
