/*
 * Edits this and the following occurrences by splitting the series, and lets a split that stopped
 * halfway be checked and continued. load() also runs when a split is recorded, so loadAndShow()
 * can fill the fields in both cases, and followPending() then moves the sheet to its result check
 * if the controller reports one. refresh() derives everything visible from three things: the plan,
 * the pending split and the mode. Saving goes through commit(), continuing through startAction(),
 * and both need the same tick. The controller calls for loading, saving, continuing and checking
 * all receive accountText(), read at the time of the call.
 */
#include "CalendarSeriesSplitSheet.h"

#include "SeriesTextFields.h"

#include "sync/account/GoogleSignInService.h"
#include "sync/series/CalendarSeriesGuard.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/WrappingCheckBox.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

CalendarSeriesSplitSheet::CalendarSeriesSplitSheet(const OperationSheetServices &services,
                                                   EventRow event, std::function<void()> completed,
                                                   QWidget *parent)
    : SeriesControllerSheet(services, std::move(event), std::move(completed),
                            {lookupFailedText, fixedContentsText, true, 440, 12}, parent)
{
    using Style = DorvikTheme::TextStyle;
    setObjectName(QStringLiteral("seriesSplitSheet"));
    setHeadlines(headlineText, resultHeadlineText);
    setCallout(scopeText, true);

    m_target = DorvikTheme::plainLabel(QString(), Style::caption, false, &normalBlock());
    m_target->setObjectName(QStringLiteral("splitTargetLabel"));
    m_fields = new SeriesTextFields({QStringLiteral("今回以降のタイトル"),
                                     QStringLiteral("今回以降の場所"),
                                     QStringLiteral("今回以降のメモ"), 100},
                                    &normalBlock());
    auto *column = new QVBoxLayout(&normalBlock());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(m_target);
    column->addWidget(m_fields);

    // Shown in every mode, before a plan too.
    for (const QString &text : {orderText, supportText})
        blockLayout().addWidget(columnLabel(text, Style::caption, true, this));
    // Belongs to the sheet and not to normalBlock(), because continuing a recorded split needs the
    // tick too and must not depend on the block being visible.
    m_acknowledged = new WrappingCheckBox(acknowledgementText, this);
    m_acknowledged->setObjectName(QStringLiteral("acknowledgedCheckBox"));
    m_acknowledged->setFont(DorvikTheme::font(Style::caption));
    blockLayout().addWidget(m_acknowledged);

    m_save =
        addActionButton(saveText, QStringLiteral("seriesSplitSaveButton"), ButtonStyle::primary);
    m_continue = addActionButton(continueText, QStringLiteral("seriesSplitContinueButton"));

    for (auto signal : {&CalendarSeriesSplitController::planChanged,
                        &CalendarSeriesSplitController::canContinueChanged})
        connect(&controller(), signal, this, &CalendarSeriesSplitSheet::refresh);
    // canContinue() is also the answer of messageIsNote(), so the message line has to be shown
    // anew when it changes, besides the buttons.
    connect(&controller(), &CalendarSeriesSplitController::canContinueChanged, this,
            &CalendarSeriesSplitSheet::showErrorLine);
    // A split can become pending while the sheet is open, for instance during a save; the mode has
    // to follow then, not only after a load.
    connect(&controller(), &CalendarSeriesSplitController::hasPendingChanged, this,
            &CalendarSeriesSplitSheet::followPending);
    connect(m_fields, &SeriesTextFields::edited, this, &CalendarSeriesSplitSheet::refresh);
    connect(m_acknowledged, &QCheckBox::toggled, this, &CalendarSeriesSplitSheet::refresh);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_save->isEnabled())
            startCommit();
    });
    connect(m_continue, &QPushButton::clicked, this, [this] {
        if (!m_continue->isEnabled())
            return;
        // Sends no texts from the fields: what continues is the recorded split, whose contents are
        // fixed.
        startAction([this](SameAccountCheck isCurrent) {
            return controller().continueSplit(this->eventRow(), accountText(),
                                              this->services().context, this->tokenProvider(),
                                              std::move(isCurrent));
        });
    });
    refresh();
}

QString CalendarSeriesSplitSheet::targetLine(const CalendarSeriesTrimPlan &sourceTrim)
{
    const QString prefix = QStringLiteral("対象：");
    // An all-day start is a calendar day, not an instant, so its key is printed as it is.
    // Converting it through a time zone could move it to the day before or after.
    if (sourceTrim.allDayKey)
        return prefix + *sourceTrim.allDayKey + QStringLiteral("から（終日）");
    // The cutoff counts milliseconds since the epoch in UTC and is shown in the local zone. A
    // cutoff of 3600000 is 01:00 UTC, so at UTC+9 the line gives 10:00 on 1 January 1970, in the
    // locale's short formats.
    const QDateTime cutoff = QDateTime::fromMSecsSinceEpoch(sourceTrim.cutoff).toLocalTime();
    const QLocale locale;
    return prefix + locale.toString(cutoff.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(cutoff.time(), QLocale::ShortFormat) + QStringLiteral("から");
}

QString CalendarSeriesSplitSheet::accountText() const
{
    // Comes first, so sample mode gets its fixed text whatever the sign-in state is.
    if (services().sampleMode)
        return QStringLiteral("sample");
    const GoogleSignInService::State &state = services().signIn.state();
    if (state.kind() != GoogleSignInService::State::Case::signedIn)
        return QString();
    // Lower case makes two spellings of one address that differ only in case yield the same text.
    return state.email().toLower();
}

SeriesOperationSheet::PendingRow CalendarSeriesSplitSheet::lookUpPending()
{
    return CalendarSeriesGuard::pendingSplitIntent(*eventRow(), services().context);
}

QCoro::Task<> CalendarSeriesSplitSheet::load(SameAccountCheck isCurrent)
{
    return loadAndShow(this, controller().load(eventRow(), accountText(), services().context,
                                               tokenProvider(), std::move(isCurrent)));
}

// The sheet may be gone when the load ends, so the coroutine is static and tests its QPointer
// before touching any field.
QCoro::Task<> CalendarSeriesSplitSheet::loadAndShow(QPointer<CalendarSeriesSplitSheet> self,
                                                    QCoro::Task<> loading)
{
    co_await std::move(loading);
    if (!self)
        co_return;
    const auto &controller = self->controller();
    self->m_fields->setStartingTexts(
        {controller.originalTitle(), controller.originalNotes(), controller.originalLocation()});
    // Called after every load, even if hasPendingChanged was not emitted, so the mode agrees with
    // the controller before the focus is decided. A recorded split is read-only and gets no focus.
    self->followPending();
    if (controller.plan() && !controller.hasPending())
        self->m_fields->focusTitle();
}

void CalendarSeriesSplitSheet::followPending()
{
    // The controller knows of a readable recorded split; a row it could not
    // read keeps the sheet in result-check mode with only the discard.
    if (controller().hasPending()) {
        // Takes the cursor out of the title, which can no longer be edited from here on.
        m_fields->titleField().clearFocus();
        setMode(Mode::resultCheck);
    }
    // Set in both directions, unlike the mode: this method switches to the result check but never
    // back to normal.
    setResultCheckAvailable(controller().hasPending());
}

QCoro::Task<bool> CalendarSeriesSplitSheet::commit(SameAccountCheck isCurrent)
{
    const SeriesTextFields::Texts texts = m_fields->texts();
    return controller().save(eventRow(), texts.title, texts.notes, texts.location, accountText(),
                             services().context, tokenProvider(), std::move(isCurrent));
}

QCoro::Task<bool> CalendarSeriesSplitSheet::checkResult(SameAccountCheck isCurrent)
{
    return controller().confirmResult(eventRow(), accountText(), services().context,
                                      tokenProvider(), std::move(isCurrent));
}

void CalendarSeriesSplitSheet::refresh()
{
    // m_save is made after the fields and the box, so once it is set those exist too.
    if (!m_save)
        return;
    const auto &plan = controller().plan();
    const bool pending = controller().hasPending();
    const bool recorded = mode() == Mode::resultCheck;
    // A pending split rules out editing even while the mode is still normal, so a second save
    // cannot be started beside it.
    const bool editing = mode() == Mode::normal && plan && !pending;
    if (plan)
        m_target->setText(targetLine(plan->sourceTrim));
    // With a plan but neither editing nor a pending split, as in a result check whose row the
    // controller could not read, the block stays hidden.
    normalBlock().setVisible(plan.has_value() && (editing || pending));
    m_fields->setReadOnly(!editing || isBusy());
    m_fields->setNotesEditable(editing && !isBusy());
    // While there is something to confirm, or may be once loading ends: a
    // split to save or one recorded to continue. A series refused as the
    // sheet opened leaves nothing to tick.
    m_acknowledged->setVisible(plan.has_value() || pending || isBusy());
    m_acknowledged->setEnabled(!isBusy());
    m_save->setVisible(editing);
    m_save->setEnabled(editing && !isBusy() && m_fields->hasEdits() &&
                       m_acknowledged->isChecked() && m_fields->hasTitle());
    m_continue->setVisible(recorded && pending);
    // The tick and canContinue() are both needed: a pending split that no check has found
    // resumable shows the button, but disabled.
    m_continue->setEnabled(recorded && pending && !isBusy() && controller().canContinue() &&
                           m_acknowledged->isChecked());
}
