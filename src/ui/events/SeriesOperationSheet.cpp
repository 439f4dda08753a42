/*
 * Moves a sheet between its modes according to the recorded row that lookUpPending() finds, and
 * runs the subclass's coroutines. On appearing, the lookup chooses normal, result-check or
 * unavailable mode, and a load may follow. Commit, result check and discard all pass through
 * run(): a true result completes and closes the sheet, and a failed commit leads to another
 * lookup. The sheet can be destroyed while a coroutine is suspended, so each one holds the
 * controller's engine through keepAlive() and tests a QPointer before it touches the sheet again.
 */
#include "SeriesOperationSheet.h"

#include "SignInClosures.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

SeriesOperationSheet::SeriesOperationSheet(const OperationSheetServices &services, EventRow event,
                                           std::function<void()> completed, const Frame &frame,
                                           QWidget *parent)
    : OperationSheet(parent, frame.width, frame.spacing), m_s(services), m_event(std::move(event)),
      m_completed(std::move(completed)), m_lookupFailure(frame.lookupFailure)
{
    m_normalBlock = new QWidget(this);
    m_normalBlock->setObjectName(QStringLiteral("seriesSheetNormalBlock"));
    // This class never shows the normal block again; setMode switches only the result block. The
    // subclass shows it through normalBlock().
    m_normalBlock->hide();

    m_resultBlock = new QWidget(this);
    m_resultBlock->setObjectName(QStringLiteral("seriesSheetResultBlock"));
    auto *column = new QVBoxLayout(m_resultBlock);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QLabel *note = columnLabel(frame.resultNote, DorvikTheme::TextStyle::callout,
                               frame.resultNoteSecondary, m_resultBlock);
    note->setObjectName(QStringLiteral("resultCheckNote"));
    column->addWidget(note);
    auto *row = new QHBoxLayout;
    m_check = new QPushButton(resultCheckText, m_resultBlock);
    m_check->setObjectName(QStringLiteral("resultCheckButton"));
    m_discard = new QPushButton(discardText, m_resultBlock);
    m_discard->setObjectName(QStringLiteral("discardRecordButton"));
    for (QPushButton *button : {m_check, m_discard}) {
        // Buttons in a dialog are auto-default, so Return could otherwise press one of these two.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    row->addStretch();
    column->addLayout(row);
    m_resultBlock->hide();

    blockLayout().addWidget(m_normalBlock);
    blockLayout().addWidget(m_resultBlock);

    connect(m_check, &QPushButton::clicked, this, [this] {
        if (m_check->isEnabled())
            startAction([this](SameAccountCheck isCurrent) { return checkResult(isCurrent); });
    });
    connect(m_discard, &QPushButton::clicked, this, &SeriesOperationSheet::askToDiscard);
}

// Applies the fitting headline at once, so it works before or after setMode. Every mode but
// result-check uses the normal headline, unavailable included.
void SeriesOperationSheet::setHeadlines(const QString &normal, const QString &resultCheck)
{
    m_normalHeadline = normal;
    m_resultHeadline = resultCheck;
    setHeadline(m_mode == Mode::resultCheck ? resultCheck : normal);
}

void SeriesOperationSheet::setMode(Mode mode)
{
    // Set first, because updateButtons() below ends in refresh(), where the subclass may read
    // mode().
    m_mode = mode;
    setHeadline(mode == Mode::resultCheck ? m_resultHeadline : m_normalHeadline);
    m_resultBlock->setVisible(mode == Mode::resultCheck);
    updateButtons();
}

// Ends in the pure virtual refresh(), so neither this nor setMode may run from this class's
// constructor. The subclass comes last and can adjust what was set before.
void SeriesOperationSheet::updateButtons()
{
    OperationSheet::updateButtons();
    m_check->setVisible(m_canCheck);
    m_check->setEnabled(!isBusy() && m_canCheck);
    m_discard->setEnabled(!isBusy());
    refresh();
}

// No row gives normal mode and a load. A row gives result-check mode, with a load only if
// loadsWithRecordedRow() says so. A lookup that throws gives unavailable mode and no load.
void SeriesOperationSheet::appeared()
{
    PendingRow row;
    try {
        row = lookUpPending();
    } catch (...) {
        setOwnMessage(m_lookupFailure);
        setMode(Mode::unavailable);
        return;
    }
    setMode(row ? Mode::resultCheck : Mode::normal);
    if (!row || loadsWithRecordedRow())
        runLoad();
}

QCoro::Task<> SeriesOperationSheet::runLoad()
{
    QPointer<SeriesOperationSheet> self(this);
    std::shared_ptr<void> keep = keepAlive();
    try {
        co_await load(SignInClosures::unchangedFromNow(m_s.signIn));
    } catch (...) {
        // The controller shows its own failures; nothing may escape.
    }
    if (self)
        self->updateButtons();
}

void SeriesOperationSheet::startCommit()
{
    run([this](SameAccountCheck isCurrent) { return commit(isCurrent); }, true);
}

// Passes false, so a failed check or discard leaves the mode as it is; only a commit can have left
// a new row to look up.
void SeriesOperationSheet::startAction(Action action)
{
    run(std::move(action), false);
}

void SeriesOperationSheet::setResultCheckAvailable(bool available)
{
    m_canCheck = available;
    updateButtons();
}

// The action is taken by value, so the coroutine keeps the callable, with its captures, until it
// ends. A thrown exception counts the same as a false result.
QCoro::Task<> SeriesOperationSheet::run(Action action, bool thenLookUp)
{
    QPointer<SeriesOperationSheet> self(this);
    std::shared_ptr<void> keep = keepAlive();
    setActing(true);
    const SameAccountCheck isCurrent = SignInClosures::unchangedFromNow(m_s.signIn);
    bool done = false;
    try {
        QCoro::Task<bool> running = action(isCurrent);
        done = co_await std::move(running);
    } catch (...) {
        done = false;
    }
    // The sheet may have gone during the wait; no member may be used above this test.
    if (!self)
        co_return;
    setActing(false);
    if (done) {
        finishCompleted();
        co_return;
    }
    if (!thenLookUp)
        co_return;
    lookUpAfterFailure();
    // Normal mode here means the lookup worked and found no row. With a row, or after a failed
    // lookup, the write's outcome is open and commitRefused() must not run.
    if (m_mode == Mode::normal)
        commitRefused();
}

void SeriesOperationSheet::reloadKeepingMessage()
{
    // The text has to be taken before runLoad(), since loading may change what errorText()
    // returns.
    if (const std::optional<QString> reason = errorText())
        setOwnMessage(*reason);
    runLoad();
}

void SeriesOperationSheet::lookUpAfterFailure()
{
    try {
        setMode(lookUpPending() ? Mode::resultCheck : Mode::normal);
    } catch (...) {
        setOwnMessage(m_lookupFailure);
        setMode(Mode::unavailable);
    }
}

void SeriesOperationSheet::finishCompleted()
{
    // Runs while the sheet is still open; accept() comes after it.
    if (m_completed)
        m_completed();
    accept();
}

void SeriesOperationSheet::askToDiscard()
{
    if (!m_discard->isEnabled() || m_discardBox)
        return;
    auto *box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("discardRecordConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(discardQuestion);
    box->setInformativeText(discardExplanation);
    QPushButton *confirm = box->addButton(discardConfirmText, QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmDiscardButton"));
    // Return must keep the record: discarding it takes a deliberate click.
    box->setDefaultButton(box->addButton(discardCancelText, QMessageBox::RejectRole));
    connect(box, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton *button) {
        // open() does not block, so the mode or the busy state can change while the question is
        // up. Both are tested again at the answer.
        if (button == confirm && m_mode == Mode::resultCheck && !isBusy())
            startAction([this](SameAccountCheck isCurrent) { return discardRecorded(isCurrent); });
    });
    m_discardBox = box;
    box->open();
}
