#include "ui/tasks/TaskEditorSheet.h"

#include "model/DayKey.h"
#include "model/ModelContext.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "model/TaskRelatedLink.h"
#include "model/WritableTaskLists.h"
#include "platform/Clock.h"
#include "ui/base/DetailLinkButton.h"
#include "ui/base/DetailLinkOpener.h"
#include "ui/base/DisclosureGroup.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/EditorEscape.h"
#include "ui/base/EditorPopup.h"
#include "ui/base/NotesTextField.h"
#include "ui/base/PopupChoiceList.h"
#include "ui/base/RoundedPanel.h"
#include "ui/base/StatusText.h"
#include "ui/base/TitleCapsule.h"
#include "ui/events/EventDateCalendar.h"
#include "ui/events/QuickCaptureTabs.h"
#include "ui/tasks/TaskAssignmentInfoView.h"
#include "ui/tasks/TaskEditorFieldButton.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int listRowHeight = 36;
constexpr int listPopupWidth = 240;
constexpr int listPopupMaxHeight = 280;
const QString listPurpose = QStringLiteral("タスクリスト");
constexpr int parentPopupWidth = 280;
constexpr int parentPopupHeight = 250;

QFont sizedFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QLabel *plainLabel(const QString &text, int pixelSize, bool secondary, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(sizedFont(pixelSize));
    label->setWordWrap(true);
    if (secondary)
        DorvikTheme::makeSecondary(*label);
    return label;
}

QColor primary(const QPalette &palette, float opacity)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(opacity);
    return color;
}

QWidget *hairline(QWidget *parent)
{
    auto *line = new RoundedPanel(primary(parent->palette(), 0.12f), 0, parent);
    line->setFixedHeight(1);
    return line;
}

QString relatedLinkLabel(const TaskRelatedLink &link, const QUrl &url)
{
    if (link.description && !link.description->isEmpty())
        return *link.description;
    if (!url.host().isEmpty())
        return url.host();
    return u"関連リンク"_s;
}

std::optional<QUrl> httpsFilter(const QString &raw)
{
    return taskLinkHTTPSURL(raw);
}

// Inside a quick capture the shared title and notes are the form's.
TaskEditorForm withSharedInputs(TaskEditorForm form, const TaskEditorSheet::Inputs &inputs)
{
    if (inputs.sharedTitle)
        form.title = inputs.sharedTitle->get();
    if (inputs.sharedNotes)
        form.notes = inputs.sharedNotes->get();
    return form;
}

} // namespace

TaskEditorSheet::TaskEditorSheet(Inputs inputs, const ModelContext &context, const Clock &clock,
                                 QWidget *parent)
    : QDialog(parent), m_in(std::move(inputs)), m_context(context), m_clock(clock),
      m_rules(m_in.draft.task, context),
      m_form(withSharedInputs(TaskEditorForm::initial(m_in.draft, offeredLists()), m_in)),
      m_opening(m_form)
{
    setObjectName(u"taskEditorSheet"_s);
    setWindowTitle(headerTitle());
    setFixedWidth(sheetWidth);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    buildHeader(layout);
    buildTitle(layout);
    buildDateCard(layout);
    buildListRow(layout);
    buildRepeat(layout);
    buildParent(layout);
    buildNotes(layout);
    if (m_in.draft.task)
        buildTaskDetails(layout);
    buildRefusalLine(layout);
    buildButtons(layout);
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setFixedWidth(sheetWidth - 40);
    // The guards follow queued edits and pulls while the sheet is open.
    connect(&m_context, &ModelContext::changed, this, &TaskEditorSheet::scheduleUpdate);
    updateControls();
}

TaskEditorSheet::~TaskEditorSheet() = default;

bool TaskEditorSheet::isAssignedTask() const
{
    return m_in.draft.task && m_in.draft.task->isAssigned();
}

QString TaskEditorSheet::headerTitle() const
{
    return m_in.draft.task ? u"タスクを編集"_s : u"タスク"_s;
}

QDate TaskEditorSheet::today() const
{
    return m_clock.now().toLocalTime().date();
}

QString TaskEditorSheet::dateLabel() const
{
    return QLocale(QLocale::Japanese, QLocale::Japan)
        .toString(m_form.dueDate.value_or(today()), u"M月d日(ddd)"_s);
}

// Read on each use: a pull while the sheet is open may find a list gone.
QList<std::shared_ptr<TaskListRecord>> TaskEditorSheet::offeredLists() const
{
    return WritableTaskLists::of(m_in.taskLists);
}

QString TaskEditorSheet::listLabel() const
{
    for (const auto &list : offeredLists()) {
        if (list->remoteID() == m_form.selectedListID)
            return list->title();
    }
    return u"リストを選択"_s;
}

bool TaskEditorSheet::formEqualsOpening() const
{
    return m_form.hasSameValues(m_opening);
}

void TaskEditorSheet::reloadSharedInputs()
{
    if (m_in.sharedTitle && m_title->text() != m_in.sharedTitle->get())
        m_title->setText(m_in.sharedTitle->get());
    if (m_in.sharedNotes && m_notes && m_notes->text() != m_in.sharedNotes->get())
        m_notes->setText(m_in.sharedNotes->get());
    updateControls();
}

bool TaskEditorSheet::canSave() const
{
    return m_rules.canSave(m_form, offeredLists());
}

// --- Building ------------------------------------------------------------------------

void TaskEditorSheet::buildHeader(QVBoxLayout *layout)
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    if (m_in.creationKind)
        row->addWidget(new QuickCaptureTabs(*m_in.creationKind, m_in.accent, header));
    else
        row->addWidget(
            TitleCapsule::create(headerTitle(), u"taskEditorHeaderTitle"_s, m_in.accent, header));
    row->addStretch();
    auto *close = new QToolButton(header);
    close->setObjectName(u"taskEditorClose"_s);
    close->setAutoRaise(true);
    close->setIcon(DorvikTheme::icon(u"xmark"_s));
    close->setIconSize(QSize(14, 14));
    close->setAccessibleName(u"閉じる"_s);
    close->setToolTip(u"閉じる"_s);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    layout->addWidget(header);
}

void TaskEditorSheet::buildTitle(QVBoxLayout *layout)
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_title = new QLineEdit(m_form.title, box);
    m_title->setObjectName(u"taskEditorTitle"_s);
    m_title->setFrame(false);
    m_title->setPlaceholderText(u"何をしますか？"_s);
    m_title->setFont(sizedFont(18, QFont::Medium));
    m_title->setFixedHeight(30);
    m_title->setAccessibleName(u"タスクのタイトル"_s);
    m_title->setCursorPosition(0);
    connect(m_title, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_form.title = text;
        if (m_in.sharedTitle)
            m_in.sharedTitle->set(text);
        updateControls();
    });
    column->addWidget(m_title);
    column->addWidget(hairline(box));
    layout->addWidget(box);
}

void TaskEditorSheet::buildDateCard(QVBoxLayout *layout)
{
    auto *card = new RoundedPanel(primary(palette(), 0.025f), 12, this);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    m_hasDueDate = new QCheckBox(u"日付を設定"_s, card);
    m_hasDueDate->setObjectName(u"taskEditorHasDueDate"_s);
    m_hasDueDate->setChecked(m_form.hasDueDate);
    connect(m_hasDueDate, &QCheckBox::toggled, this, [this](bool on) {
        m_form.hasDueDate = on;
        // Switching off keeps the day, so that switching on again brings it back.
        if (on && !m_form.dueDate)
            m_form.dueDate = today();
        updateControls();
    });
    column->addWidget(m_hasDueDate, 0, Qt::AlignLeft);
    m_dateButton = new TaskEditorFieldButton(7, true, card);
    m_dateButton->setObjectName(u"taskEditorDateButton"_s);
    m_dateButton->setFont(sizedFont(14, QFont::Medium));
    m_dateButton->setMinimumWidth(138);
    m_dateButton->setPurpose(u"タスクの日付"_s);
    m_dateButton->setHelpText(u"実施する日付を選択。締め切りではありません"_s);
    connect(m_dateButton, &QAbstractButton::clicked, this, &TaskEditorSheet::openDatePicker);
    column->addWidget(m_dateButton, 0, Qt::AlignLeft);
    layout->addWidget(card);
}

void TaskEditorSheet::buildListRow(QVBoxLayout *layout)
{
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(plainLabel(u"保存先"_s, 12, true, box));
    m_listButton = new TaskEditorFieldButton(8, false, box);
    m_listButton->setObjectName(u"taskEditorListButton"_s);
    m_listButton->setLeading(TaskEditorFieldButton::Leading::accentDot);
    m_listButton->setShowsChevron(true);
    m_listButton->setPurpose(listPurpose);
    m_listButton->setHelpText(
        u"保存先を選択。既存タスクはGoogleへの移動成功後にリストが変わります"_s);
    connect(m_listButton, &QAbstractButton::clicked, this, &TaskEditorSheet::openListChooser);
    column->addWidget(m_listButton);
    m_listNote = plainLabel(QString(), 11, true, box);
    m_listNote->setObjectName(u"taskEditorListNote"_s);
    column->addWidget(m_listNote);
    m_discardStopped = new QPushButton(u"停止中の変更を破棄…"_s, box);
    m_discardStopped->setObjectName(u"taskEditorDiscardStopped"_s);
    m_discardStopped->setFlat(true);
    m_discardStopped->setAutoDefault(false);
    connect(m_discardStopped, &QPushButton::clicked, this,
            &TaskEditorSheet::askToDiscardStoppedChanges);
    column->addWidget(m_discardStopped, 0, Qt::AlignLeft);
    layout->addWidget(box);
}

void TaskEditorSheet::buildRepeat(QVBoxLayout *layout)
{
    m_repeatSection = new QWidget(this);
    m_repeatSection->setObjectName(u"taskEditorRepeatSection"_s);
    auto *column = new QVBoxLayout(m_repeatSection);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    m_repeats = new QCheckBox(u"Dorvikで繰り返す"_s, m_repeatSection);
    m_repeats->setObjectName(u"taskEditorRepeats"_s);
    m_repeats->setToolTip(
        u"Google純正の繰り返しとの併用は避けてください。詳細は設定の「タスクの繰り返し」で確認できます"_s);
    m_repeats->setChecked(m_form.repeats);
    connect(m_repeats, &QCheckBox::toggled, this, [this](bool on) {
        m_form.repeats = on;
        updateControls();
    });
    column->addWidget(m_repeats, 0, Qt::AlignLeft);
    m_repeatFrequency = new TaskEditorFieldButton(8, false, m_repeatSection);
    m_repeatFrequency->setObjectName(u"taskEditorRepeatFrequency"_s);
    m_repeatFrequency->setLeading(TaskEditorFieldButton::Leading::icon,
                                  DorvikTheme::icon(u"repeat"_s));
    m_repeatFrequency->setShowsChevron(true);
    m_repeatFrequency->setMinimumWidth(138);
    m_repeatFrequency->setPurpose(u"繰り返し"_s);
    m_repeatMenu = new QMenu(this);
    m_repeatMenu->setObjectName(u"taskEditorRepeatMenu"_s);
    auto *choices = new QActionGroup(m_repeatMenu);
    for (const auto frequency : TaskRepeatRule::allFrequencies) {
        QAction *choice = m_repeatMenu->addAction(TaskRepeatRule::frequencyLabel(frequency));
        choice->setCheckable(true);
        choice->setChecked(frequency == m_form.repeatFrequency);
        choices->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, frequency] {
            m_form.repeatFrequency = frequency;
            updateControls();
        });
    }
    connect(m_repeatFrequency, &QAbstractButton::clicked, this, [this] {
        m_repeatMenu->popup(m_repeatFrequency->mapToGlobal(QPoint(0, m_repeatFrequency->height())));
    });
    column->addWidget(m_repeatFrequency, 0, Qt::AlignLeft);
    layout->addWidget(m_repeatSection);
}

void TaskEditorSheet::buildParent(QVBoxLayout *layout)
{
    // An assigned task's hierarchy belongs to its source.
    if (isAssignedTask())
        return;
    m_parentGroup = new DisclosureGroup(u"親タスク（任意）"_s, this);
    m_parentGroup->setObjectName(u"taskEditorParentGroup"_s);
    m_parentGroup->contentLayout()->setSpacing(6);
    m_parentGroup->contentLayout()->setContentsMargins(0, 6, 0, 0);
    m_parentButton = new TaskEditorFieldButton(8, false, m_parentGroup);
    m_parentButton->setObjectName(u"taskEditorParentButton"_s);
    m_parentButton->setLeading(TaskEditorFieldButton::Leading::icon,
                               DorvikTheme::icon(u"arrow.turn.down.right"_s));
    m_parentButton->setShowsChevron(true);
    m_parentButton->setPurpose(u"親タスクを選択"_s);
    connect(m_parentButton, &QAbstractButton::clicked, this, &TaskEditorSheet::openParentChooser);
    m_parentGroup->contentLayout()->addWidget(m_parentButton);
    m_parentNote = plainLabel(QString(), 11, true, m_parentGroup);
    m_parentNote->setObjectName(u"taskEditorParentNote"_s);
    m_parentGroup->contentLayout()->addWidget(m_parentNote);
    m_parentGroup->setExpanded(m_form.expandsParentOptions);
    connect(m_parentGroup->toggleButton(), &QToolButton::toggled, this,
            [this](bool expanded) { m_form.expandsParentOptions = expanded; });
    layout->addWidget(m_parentGroup);
}

void TaskEditorSheet::buildNotes(QVBoxLayout *layout)
{
    const bool assigned = isAssignedTask();
    // An assigned task without notes has nothing to show and nothing to edit.
    if (assigned && m_form.notes.isEmpty())
        return;
    m_notesSection = new QWidget(this);
    auto *column = new QVBoxLayout(m_notesSection);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *header = plainLabel(assigned ? u"メモ（読み取り専用）"_s : u"メモ（任意）"_s, 12, true,
                              m_notesSection);
    header->setObjectName(u"taskEditorNotesHeader"_s);
    column->addWidget(header);
    auto *box = new RoundedPanel(primary(palette(), 0.02f), 8, m_notesSection);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(8, 8, 8, 8);
    box->setFixedHeight(54 + 16);
    m_notes = new NotesTextField(box);
    m_notes->setObjectName(u"taskEditorNotes"_s);
    m_notes->setPlaceholderText(u"メモを追加"_s);
    m_notes->setText(m_form.notes);
    m_notes->setAccessibleName(u"メモ"_s);
    m_notes->setReadOnly(assigned);
    m_notes->setEnabled(!assigned);
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        m_form.notes = m_notes->text();
        if (m_in.sharedNotes) {
            m_in.sharedNotes->set(m_form.notes);
            updateControls();
        }
    });
    boxLayout->addWidget(m_notes);
    column->addWidget(box);
    m_sharedNotesNotice = plainLabel(QString(), 11, true, m_notesSection);
    m_sharedNotesNotice->setObjectName(u"taskEditorSharedNotesNotice"_s);
    m_sharedNotesNotice->hide();
    column->addWidget(m_sharedNotesNotice);
    if (assigned) {
        auto *note = plainLabel(
            u"割り当てタスクのメモはDorvikでは編集できません。割り当て元で確認してください。"_s, 11,
            true, m_notesSection);
        note->setObjectName(u"taskEditorAssignedNotesNote"_s);
        column->addWidget(note);
    }
    layout->addWidget(m_notesSection);
}

void TaskEditorSheet::buildTaskDetails(QVBoxLayout *layout)
{
    const std::shared_ptr<TaskRecord> &task = m_in.draft.task;
    if (task->isAssigned())
        layout->addWidget(new TaskAssignmentInfoView(task, this));
    auto *links = new QWidget(this);
    links->setObjectName(u"taskEditorLinks"_s);
    auto *row = new QHBoxLayout(links);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    if (taskLinkHTTPSURL(task->webViewLink())) {
        auto *open =
            new DetailLinkButton(u"Google Tasksで開く"_s, *task->webViewLink(), httpsFilter, links);
        open->setObjectName(u"taskEditorTasksLink"_s);
        open->setFont(sizedFont(12));
        row->addWidget(open);
    }
    auto *menu = new QMenu(links);
    for (const TaskRelatedLink &link :
         TaskRelatedLink::decode(task->relatedLinksJSON()).value_or(QList<TaskRelatedLink>())) {
        const std::optional<QUrl> url = taskLinkHTTPSURL(link.link);
        if (!url)
            continue;
        QString label = relatedLinkLabel(link, *url);
        QAction *action = menu->addAction(label.replace(u'&', u"&&"_s));
        connect(action, &QAction::triggered, this,
                [raw = link.link] { DetailLinkOpener::open(raw, httpsFilter); });
    }
    if (!menu->isEmpty()) {
        auto *related = new QToolButton(links);
        related->setObjectName(u"taskEditorRelatedLinks"_s);
        related->setText(u"関連リンク"_s);
        related->setFont(sizedFont(12));
        related->setAutoRaise(true);
        related->setPopupMode(QToolButton::InstantPopup);
        related->setMenu(menu);
        row->addWidget(related);
    }
    row->addStretch();
    links->setVisible(row->count() > 1);
    layout->addWidget(links);
}

void TaskEditorSheet::buildRefusalLine(QVBoxLayout *layout)
{
    m_refusalLine = plainLabel(QString(), 12, false, this);
    m_refusalLine->setObjectName(u"taskEditorRefusal"_s);
    // Whatever role the form's text takes, this line says what went wrong.
    m_refusalLine->setForegroundRole(QPalette::WindowText);
    StatusText::apply(*m_refusalLine, StatusText::Tone::error);
    m_refusalLine->hide();
    layout->addWidget(m_refusalLine);
}

void TaskEditorSheet::buildButtons(QVBoxLayout *layout)
{
    auto *buttons = new QWidget(this);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    auto *cancel = new QPushButton(u"キャンセル"_s, buttons);
    cancel->setObjectName(u"taskEditorCancel"_s);
    cancel->setFlat(true);
    cancel->setAutoDefault(false);
    DorvikTheme::makeSecondary(*cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    m_saveButton = new DorvikPrimaryButton(m_in.draft.task ? u"保存"_s : u"追加"_s, buttons);
    m_saveButton->setObjectName(u"taskEditorSave"_s);
    m_saveButton->setThemeAccent(m_in.accent);
    // Return in the title saves; the notes keep Return for new lines.
    m_saveButton->setDefault(true);
    connect(m_saveButton, &QPushButton::clicked, this, &TaskEditorSheet::submit);
    row->addWidget(m_saveButton);
    layout->addWidget(buttons);
}

void TaskEditorSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_in.creationKind && m_in.creationKind->get() != QuickCaptureKind::task)
        return;
    m_title->setFocus(Qt::OtherFocusReason);
    // After the dialog's own first focus, which selects the whole title: a
    // long title shows from its start, and a first key does not replace it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_title->deselect();
            m_title->setCursorPosition(0);
        },
        Qt::QueuedConnection);
}

void TaskEditorSheet::keyPressEvent(QKeyEvent *event)
{
    if (!EditorEscape::handle(*this, *event, formEqualsOpening()))
        QDialog::keyPressEvent(event);
}

// --- State -----------------------------------------------------------------------------

void TaskEditorSheet::scheduleUpdate()
{
    if (m_updateQueued)
        return;
    m_updateQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_updateQueued = false;
            updateControls();
        },
        Qt::QueuedConnection);
}

void TaskEditorSheet::followPlacement()
{
    const bool placementUntouched = m_form.selectedListID == m_opening.selectedListID &&
                                    m_form.selectedParentID == m_opening.selectedParentID;
    if (!m_in.draft.task || !placementUntouched)
        return;
    // A queued move that Google carried out while the sheet was open: the
    // form shows where the task is now, and a save does not take it back.
    const TaskEditorForm now = TaskEditorForm::initial(m_in.draft, offeredLists());
    m_opening.selectedListID = m_form.selectedListID = now.selectedListID;
    m_opening.selectedParentID = m_form.selectedParentID = now.selectedParentID;
}

void TaskEditorSheet::updateControls()
{
    followPlacement();
    m_dateButton->setVisible(m_form.hasDueDate);
    m_dateButton->setFieldText(dateLabel());
    m_dateButton->setOutlined(m_datePopup && m_datePopup->isVisible());

    m_listButton->setFieldText(listLabel());
    m_listButton->setEnabled(m_rules.canChangeList(m_form));
    const auto note = m_rules.listNote(m_form);
    m_listNote->setVisible(note.has_value());
    if (note) {
        m_listNote->setText(note->text);
        StatusText::apply(*m_listNote,
                          note->isError ? std::optional(StatusText::Tone::error) : std::nullopt);
        if (!note->isError) {
            QPalette palette = m_listNote->palette();
            palette.setColor(QPalette::WindowText, DorvikPalette::secondaryText(palette));
            m_listNote->setPalette(palette);
        }
    }

    // Typed input would go with the discard: it waits until the form is as it opened.
    m_discardStopped->setVisible(m_in.discardStoppedChanges && m_rules.hasStoppedChange());
    m_discardStopped->setEnabled(formEqualsOpening());

    m_repeatSection->setVisible(m_rules.canRepeat(m_form));
    m_repeatFrequency->setVisible(m_form.repeats);
    m_repeatFrequency->setFieldText(TaskRepeatRule::frequencyLabel(m_form.repeatFrequency));

    if (m_parentGroup) {
        m_parentButton->setFieldText(m_rules.selectedParentTitle(m_form));
        m_parentButton->setEnabled(m_rules.canChooseParent(m_form));
        m_parentNote->setText(m_rules.parentNote());
    }

    if (m_sharedNotesNotice) {
        const std::optional<QString> notice =
            m_in.sharedNotesNotice ? m_in.sharedNotesNotice() : std::nullopt;
        m_sharedNotesNotice->setVisible(notice.has_value());
        m_sharedNotesNotice->setText(notice.value_or(QString()));
    }

    m_refusalLine->setVisible(m_refusal.has_value());
    m_refusalLine->setText(m_refusal.value_or(QString()));
    updateSaveButton();
}

// A button turned disabled hands the keys on to the next stop, which a
// reader hears before the sheet closes, and which keeps them when the save is
// refused. Holding the keys, it stays as it is: the didSubmit guard alone
// keeps a second press out.
void TaskEditorSheet::updateSaveButton()
{
    const bool submitted = m_didSubmit && focusWidget() != m_saveButton;
    m_saveButton->setEnabled(canSave() && !submitted);
}

// --- Actions ----------------------------------------------------------------------------

void TaskEditorSheet::askToDiscardStoppedChanges()
{
    if (!m_discardStopped->isVisible() || !m_discardStopped->isEnabled() || m_discardBox)
        return;
    m_discardBox = new QMessageBox(this);
    m_discardBox->setObjectName(u"taskEditorDiscardQuestion"_s);
    m_discardBox->setTextFormat(Qt::PlainText);
    m_discardBox->setIcon(QMessageBox::Warning);
    m_discardBox->setText(u"このタスクの未送信の変更を破棄しますか？"_s);
    m_discardBox->setInformativeText(
        u"Googleが受け付けなかった変更を含め、このタスクの未送信の変更をすべて取り消し、Googleの現在の内容を読み込み直します。Googleにまだ作成されていないタスクは、この端末からも削除されます。"_s);
    // Return and Escape keep the changes: throwing them away takes a
    // deliberate choice.
    QPushButton *keep = m_discardBox->addButton(u"入力を残す"_s, QMessageBox::RejectRole);
    m_discardBox->setDefaultButton(keep);
    m_discardBox->setEscapeButton(keep);
    QPushButton *discard =
        m_discardBox->addButton(u"未送信の変更を破棄"_s, QMessageBox::DestructiveRole);
    connect(discard, &QPushButton::clicked, this, [this] {
        if (m_in.discardStoppedChanges())
            reject();
    });
    connect(m_discardBox, &QDialog::finished, m_discardBox, &QObject::deleteLater);
    m_discardBox->open();
}

void TaskEditorSheet::submit()
{
    // Return and the button may both arrive before the sheet has closed.
    if (m_didSubmit || !canSave())
        return;
    m_didSubmit = true;
    updateSaveButton();
    // Both read now, on the same day and task, so that a field the user left
    // alone compares equal however the form rendered it.
    const TaskEditorSave values{fieldsToSave(m_opening), fieldsToSave(m_form)};
    m_refusal = m_in.save ? m_in.save(values) : std::nullopt;
    if (m_refusal) {
        // Nothing was stored: the input stays for another try.
        m_didSubmit = false;
        updateControls();
        return;
    }
    accept();
}

TaskEditorSave::Fields TaskEditorSheet::fieldsToSave(const TaskEditorForm &form) const
{
    TaskEditorSave::Fields fields;
    fields.title = form.title.trimmed();
    fields.taskListID = form.selectedListID;
    if (form.hasDueDate)
        fields.dueDateKey = dayKey(form.dueDate.value_or(today()));
    fields.notes = form.notes;
    fields.parentTaskID = form.selectedParentID;
    fields.repeatRule = m_rules.repeatRuleForSave(form, today());
    return fields;
}

void TaskEditorSheet::chooseDay(const QDate &day)
{
    m_form.dueDate = day;
    // Named after the new day before the keys go back to the button, so that
    // a reader hears that day as the keys land there.
    updateControls();
    if (m_datePopup)
        m_datePopup->close();
}

void TaskEditorSheet::chooseList(const QString &listID)
{
    const bool changed = listID != m_form.selectedListID;
    m_form.selectedListID = listID;
    // Another list starts without a parent: a parent lives in its own list.
    if (changed)
        m_form.selectedParentID.reset();
    updateControls();
    if (m_listPopup)
        m_listPopup->close();
}

void TaskEditorSheet::chooseParent(const std::optional<QString> &parentID)
{
    m_form.selectedParentID = parentID;
    // Named before the keys come back to it, so that a reader hears the
    // button once, with what it now holds.
    updateControls();
    if (m_parentPopup)
        m_parentPopup->close();
}

void TaskEditorSheet::openDatePicker()
{
    delete m_datePopup;
    m_datePopup = new EditorPopup(this);
    m_datePopup->setObjectName(u"taskEditorDatePopup"_s);
    m_datePopup->setAccessibleName(u"タスクの日付"_s);
    m_datePopup->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(m_datePopup);
    layout->setContentsMargins(1, 1, 1, 1);
    const QDate shown = m_form.dueDate.value_or(today());
    layout->addWidget(new EventDateCalendar(
        shown, [this](const QDate &day) { chooseDay(day); }, shown, m_in.firstWeekday,
        m_datePopup));
    connect(m_datePopup, &EditorPopup::closed, this, &TaskEditorSheet::scheduleUpdate);
    m_datePopup->showUnder(*m_dateButton);
    // The keys start on the day shown; closing the popup gives them back to
    // the date button.
    datePicker()->focusDay();
    updateControls();
}

void TaskEditorSheet::openListChooser()
{
    delete m_listPopup;
    m_listPopup = new EditorPopup(this);
    m_listPopup->setObjectName(u"taskEditorListPopup"_s);
    m_listPopup->setAccessibleName(listPurpose);
    m_listPopup->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(m_listPopup);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *options = new PopupChoiceList(m_listPopup);
    options->setObjectName(u"taskEditorListOptions"_s);
    const QList<std::shared_ptr<TaskListRecord>> lists = offeredLists();
    for (const auto &list : lists) {
        QListWidgetItem *item = options->addChoice(list->remoteID(), list->title(), listRowHeight);
        if (list->remoteID() == m_form.selectedListID)
            item->setIcon(DorvikTheme::icon(u"checkmark"_s));
    }
    connect(options, &PopupChoiceList::chosen, this, &TaskEditorSheet::chooseList);
    layout->addWidget(options);
    m_listPopup->setFixedSize(listPopupWidth,
                              std::min(listRowHeight * int(lists.size()) + 16, listPopupMaxHeight));
    m_listPopup->showUnder(*m_listButton);
    options->takeKeys(m_form.selectedListID);
}

void TaskEditorSheet::openParentChooser()
{
    m_parentSearch.clear();
    delete m_parentPopup;
    m_parentPopup = new EditorPopup(this);
    m_parentPopup->setObjectName(u"taskEditorParentPopup"_s);
    m_parentPopup->setAttribute(Qt::WA_DeleteOnClose);
    m_parentPopup->setFixedSize(parentPopupWidth, parentPopupHeight);
    auto *column = new QVBoxLayout(m_parentPopup);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *search = new QLineEdit(m_parentPopup);
    search->setObjectName(u"taskEditorParentSearch"_s);
    search->setPlaceholderText(u"親タスクを検索"_s);
    search->setAccessibleName(search->placeholderText());
    connect(search, &QLineEdit::textChanged, this, &TaskEditorSheet::setParentSearch);
    // ↓ goes from the search to the rows, as in the other choice lists.
    auto *down = new QAction(search);
    down->setShortcut(Qt::Key_Down);
    down->setShortcutContext(Qt::WidgetShortcut);
    connect(down, &QAction::triggered, this, &TaskEditorSheet::enterParentOptions);
    search->addAction(down);
    column->addWidget(search);
    auto *none = new QPushButton(TaskEditorRules::noParentTitle, m_parentPopup);
    none->setObjectName(u"taskEditorNoParent"_s);
    none->setFlat(true);
    none->setAutoDefault(false);
    connect(none, &QPushButton::clicked, this, [this] { chooseParent(std::nullopt); });
    column->addWidget(none, 0, Qt::AlignLeft);
    column->addWidget(hairline(m_parentPopup));
    auto *options = new QListWidget(m_parentPopup);
    options->setObjectName(u"taskEditorParentOptions"_s);
    options->setFrameShape(QFrame::NoFrame);
    options->setWordWrap(true);
    options->setTextElideMode(Qt::ElideRight);
    // Return on a row chooses it as a click does; the list reports it as
    // an activation.
    const auto choose = [this](QListWidgetItem *item) {
        const QVariant id = item->data(Qt::UserRole);
        if (id.isValid())
            chooseParent(id.toString());
    };
    connect(options, &QListWidget::itemClicked, this, choose);
    connect(options, &QListWidget::itemActivated, this, choose);
    column->addWidget(options, 1);
    fillParentOptions();
    m_parentPopup->showUnder(*m_parentButton);
    search->setFocus();
}

void TaskEditorSheet::enterParentOptions()
{
    QListWidget *options = parentOptions();
    if (!options || options->count() == 0 || !(options->item(0)->flags() & Qt::ItemIsEnabled))
        return;
    options->setCurrentRow(0);
    options->setFocus(Qt::TabFocusReason);
}

void TaskEditorSheet::setParentSearch(const QString &search)
{
    m_parentSearch = search;
    fillParentOptions();
}

void TaskEditorSheet::fillParentOptions()
{
    QListWidget *options = parentOptions();
    if (!options)
        return;
    options->clear();
    const auto candidates = m_rules.parentCandidates(m_form, m_parentSearch);
    const int lineHeight = options->fontMetrics().height();
    for (const auto &task : candidates) {
        auto *item = new QListWidgetItem(task->title(), options);
        item->setData(Qt::UserRole, task->remoteID());
        item->setToolTip(task->title().toHtmlEscaped());
        item->setSizeHint(
            QSize(0, std::min(2, 1 + int(options->fontMetrics().horizontalAdvance(task->title()) >
                                         parentPopupWidth - 60)) *
                             lineHeight +
                         14));
        if (task->remoteID() == m_form.selectedParentID)
            item->setIcon(DorvikTheme::icon(u"checkmark"_s));
    }
    if (candidates.isEmpty()) {
        auto *empty = new QListWidgetItem(u"選択できる親タスクはありません"_s, options);
        empty->setFlags(Qt::NoItemFlags);
        empty->setFont(DorvikTheme::font(DorvikTheme::TextStyle::caption));
    }
}

EventDateCalendar *TaskEditorSheet::datePicker() const
{
    return m_datePopup ? m_datePopup->findChild<EventDateCalendar *>() : nullptr;
}

QListWidget *TaskEditorSheet::listOptions() const
{
    return m_listPopup ? m_listPopup->findChild<QListWidget *>() : nullptr;
}

QListWidget *TaskEditorSheet::parentOptions() const
{
    return m_parentPopup ? m_parentPopup->findChild<QListWidget *>() : nullptr;
}
