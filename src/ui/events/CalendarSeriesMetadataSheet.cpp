/*
 * Edits the title, location and notes of a whole series, with one extra path for an edit that was
 * refused. load() wraps the controller's load in loadAndShow(), which fills the fields once the
 * series has been read. Each edit, tick or new preview runs refresh(), which decides whether
 * saving is possible, and commit() sends the texts as they stand then. After a refusal that used
 * up the preview, commitRefused() stores the typed texts in m_typed and loads again, and
 * loadAndShow() puts them back.
 */
#include "CalendarSeriesMetadataSheet.h"

#include "sync/series/CalendarSeriesGuard.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/WrappingCheckBox.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

CalendarSeriesMetadataSheet::CalendarSeriesMetadataSheet(const OperationSheetServices &services,
                                                         EventRow event,
                                                         std::function<void()> completed,
                                                         QWidget *parent)
    : SeriesControllerSheet(services, std::move(event), std::move(completed),
                            {lookupFailedText, resultNoteText, false, 420, 14}, parent)
{
    setObjectName(QStringLiteral("seriesMetadataSheet"));
    setHeadlines(headlineText, resultHeadlineText);
    setCallout(scopeText, true);
    // The labels go title, location, notes, while Texts and the controller's save() take title,
    // notes, location. Mixing up the two orders would put the notes into the location.
    m_fields = new SeriesTextFields({QStringLiteral("シリーズのタイトル"),
                                     QStringLiteral("シリーズの場所"),
                                     QStringLiteral("シリーズのメモ"), 140},
                                    &normalBlock());
    m_acknowledged = new WrappingCheckBox(acknowledgementText, &normalBlock());
    m_acknowledged->setObjectName(QStringLiteral("acknowledgedCheckBox"));
    m_acknowledged->setFont(DorvikTheme::font(DorvikTheme::TextStyle::caption));
    auto *column = new QVBoxLayout(&normalBlock());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(m_fields);
    column->addWidget(m_acknowledged);
    m_action = addActionButton(actionText, QStringLiteral("seriesMetadataSaveButton"),
                               ButtonStyle::primary);

    connect(&controller(), &CalendarSeriesMetadataController::previewChanged, this,
            &CalendarSeriesMetadataSheet::refresh);
    connect(m_fields, &SeriesTextFields::edited, this, &CalendarSeriesMetadataSheet::refresh);
    connect(m_acknowledged, &QCheckBox::toggled, this, &CalendarSeriesMetadataSheet::refresh);
    // The enabled state set by refresh() holds all conditions for saving, so it is asked again
    // here instead of repeating them.
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_action->isEnabled())
            startCommit();
    });
    refresh();
}

SeriesOperationSheet::PendingRow CalendarSeriesMetadataSheet::lookUpPending()
{
    return CalendarSeriesGuard::pendingSeriesUpdate(*eventRow(), services().context);
}

QCoro::Task<> CalendarSeriesMetadataSheet::load(SameAccountCheck isCurrent)
{
    return loadAndShow(this, controller().load(eventRow(), services().context, tokenProvider(),
                                               std::move(isCurrent)));
}

// Static and given a QPointer because the sheet may be destroyed while the load is suspended;
// after the wait, members are reached only through `self`, once it has been tested.
QCoro::Task<> CalendarSeriesMetadataSheet::loadAndShow(QPointer<CalendarSeriesMetadataSheet> self,
                                                       QCoro::Task<> loading)
{
    co_await std::move(loading);
    if (!self)
        co_return;
    // Whatever the load left, also after a failure: the texts start there.
    const auto &controller = self->controller();
    self->m_fields->setStartingTexts(
        {controller.originalTitle(), controller.originalNotes(), controller.originalLocation()});
    // Runs after setStartingTexts(), so the typed texts lie over those just read. The exchange
    // empties m_typed, so they return only once; if the load left no preview, they stay stored for
    // a later one.
    if (self->m_typed && controller.preview())
        self->m_fields->setTexts(*std::exchange(self->m_typed, std::nullopt));
    if (controller.preview())
        self->m_fields->focusTitle();
}

QCoro::Task<bool> CalendarSeriesMetadataSheet::commit(SameAccountCheck isCurrent)
{
    const SeriesTextFields::Texts texts = m_fields->texts();
    return controller().save(eventRow(), texts.title, texts.notes, texts.location,
                             services().context, tokenProvider(), std::move(isCurrent));
}

QCoro::Task<bool> CalendarSeriesMetadataSheet::checkResult(SameAccountCheck isCurrent)
{
    return controller().confirmResult(eventRow(), services().context, tokenProvider(),
                                      std::move(isCurrent));
}

// A refused edit spends the controller's preview, and with it the fields:
// the series is read again, and what was typed comes back over it, to be
// sent once more, as an editor keeps what Google did not take.
void CalendarSeriesMetadataSheet::commitRefused()
{
    // With the preview still there the fields stay in use and keep their texts, so nothing has to
    // be read again.
    if (controller().preview())
        return;
    // Must be stored before the reload, whose loadAndShow() overwrites the fields and then looks
    // in m_typed.
    m_typed = m_fields->texts();
    reloadKeepingMessage();
}

void CalendarSeriesMetadataSheet::refresh()
{
    if (!m_action)
        return;
    const bool showsPreview = mode() == Mode::normal && controller().preview().has_value();
    normalBlock().setVisible(showsPreview);
    m_fields->setNotesEditable(!isBusy());
    m_action->setVisible(showsPreview);
    // A tick alone is not enough: with the box ticked but the texts unchanged, hasEdits() is false
    // and the button stays disabled.
    m_action->setEnabled(showsPreview && !isBusy() && m_acknowledged->isChecked() &&
                         m_fields->hasEdits() && m_fields->hasTitle());
}
