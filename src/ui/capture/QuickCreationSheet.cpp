#include "ui/capture/QuickCreationSheet.h"

#include "model/CalendarRecord.h"
#include "ui/base/CaptureWindowActivation.h"
#include "ui/base/DorvikTheme.h"
#include "ui/capture/CapturePanel.h"
#include "ui/capture/TopAnchoredCapturePresenter.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/events/QuickCaptureTabButton.h"
#include "ui/events/QuickCaptureTabs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isWritable(const CalendarRecord &calendar)
{
    return calendar.accessRole() == u"owner" || calendar.accessRole() == u"writer";
}

QWidget *newLayer(const QString &name, QWidget *parent)
{
    auto *layer = new QWidget(parent);
    layer->setObjectName(name);
    auto *layout = new QVBoxLayout(layer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layer;
}

} // namespace

QuickCreationSheet::QuickCreationSheet(Inputs inputs, const ModelContext &context,
                                       const Clock &clock, QWidget *parent)
    : QWidget(parent), m_kind(inputs.kind), m_title(inputs.title), m_notes(inputs.notes),
      m_openingTitle(inputs.title), m_openingNotes(inputs.notes), m_accent(inputs.accent)
{
    setObjectName(u"quickCreationSheet"_s);
    setFixedWidth(sheetWidth);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_eventLayer = newLayer(u"quickCreationEventLayer"_s, this);
    m_taskLayer = newLayer(u"quickCreationTaskLayer"_s, this);
    layout->addWidget(m_eventLayer, 0, Qt::AlignTop);
    layout->addWidget(m_taskLayer, 0, Qt::AlignTop);
    buildEventLayer(inputs, context);
    buildTaskLayer(inputs, context, clock);
    showKind();
    new CaptureWindowActivation(*this, [this] { refocusTitle(); });
}

QuickCreationSheet::~QuickCreationSheet() = default;

std::optional<QString>
QuickCreationSheet::initialCalendarID(const QList<std::shared_ptr<CalendarRecord>> &calendars)
{
    for (const auto &calendar : calendars) {
        if (calendar->isDefaultWriteTarget() && isWritable(*calendar))
            return calendar->remoteID();
    }
    for (const auto &calendar : calendars) {
        if (isWritable(*calendar))
            return calendar->remoteID();
    }
    return std::nullopt;
}

EditorBinding<QuickCaptureKind> QuickCreationSheet::kindBinding()
{
    return {[this] { return m_kind; }, [this](const QuickCaptureKind &kind) { setKind(kind); }};
}

void QuickCreationSheet::buildEventLayer(const Inputs &inputs, const ModelContext &context)
{
    const std::optional<QString> calendarID = initialCalendarID(inputs.calendars);
    if (!calendarID) {
        buildNoWritableCalendarView();
        return;
    }
    EditorBinding<QString> title{[this] { return m_title; },
                                 [this](const QString &text) { m_title = text; }};
    EditorBinding<QString> notes{[this] { return eventNotes(); },
                                 [this](const QString &text) { m_notes.update(text); }};
    EventEditorState state = EventEditorState::initial(
        inputs.calendars, *calendarID, nullptr, inputs.initialStart, QString(), kindBinding(),
        std::move(title), std::move(notes), false, [] {}, inputs.saveSeries, inputs.saveEvent,
        inputs.eventEnvironment);
    // A new event has no unsent access change to drop.
    EventEditorSheet::Services services{context, [] { return false; }, inputs.accent,
                                        inputs.firstWeekday};
    m_eventEditor = new EventEditorSheet(std::move(state), services, m_eventLayer);
    embed(m_eventEditor, m_eventLayer);
}

void QuickCreationSheet::buildNoWritableCalendarView()
{
    m_noCalendarView = new QWidget(m_eventLayer);
    m_noCalendarView->setObjectName(u"quickCreationNoWritableCalendar"_s);
    m_noCalendarView->setFixedWidth(sheetWidth);
    auto *column = new QVBoxLayout(m_noCalendarView);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QuickCaptureTabs(kindBinding(), m_accent, m_noCalendarView));
    row->addStretch();
    auto *close = new QPushButton(u"閉じる"_s, m_noCalendarView);
    close->setObjectName(u"quickCreationClose"_s);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QuickCreationSheet::closeAction);
    row->addWidget(close);
    column->addLayout(row);
    auto *text = new QLabel(noWritableCalendarText, m_noCalendarView);
    text->setObjectName(u"quickCreationNoWritableCalendarText"_s);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(DorvikTheme::font(DorvikTheme::TextStyle::body));
    text->setContentsMargins(8, 8, 8, 8);
    column->addWidget(text);
    m_eventLayer->layout()->addWidget(m_noCalendarView);
}

void QuickCreationSheet::buildTaskLayer(Inputs &inputs, const ModelContext &context,
                                        const Clock &clock)
{
    TaskEditorSheet::Inputs task;
    task.draft = inputs.taskDraft;
    task.taskLists = inputs.taskLists;
    task.save = std::move(inputs.saveTask);
    task.accent = inputs.accent;
    task.firstWeekday = inputs.firstWeekday;
    task.creationKind = kindBinding();
    task.sharedTitle = EditorBinding<QString>{[this] { return m_title; },
                                              [this](const QString &text) { m_title = text; }};
    task.sharedNotes =
        EditorBinding<QString>{[this] { return m_notes.plainText; },
                               [this](const QString &text) { m_notes.plainText = text; }};
    task.sharedNotesNotice = [this] { return taskNotesNotice(); };
    m_taskEditor = new TaskEditorSheet(std::move(task), context, clock, m_taskLayer);
    embed(m_taskEditor, m_taskLayer);
}

// The editors are dialogs of their own elsewhere; here they are parts of
// this form, and their closing closes the capture.
void QuickCreationSheet::embed(QDialog *editor, QWidget *layer)
{
    editor->setWindowFlags(Qt::Widget);
    // No longer a window, it has no title to be read by: its page reads as
    // the title it would have had.
    editor->setAccessibleName(editor->windowTitle());
    layer->layout()->addWidget(editor);
    connect(editor, &QDialog::finished, this, &QuickCreationSheet::closeAction);
    editor->installEventFilter(this);
}

// Each editor would judge "untouched" on its own fields only, and the
// shared title and notes are neither's: the capture judges the whole form.
bool QuickCreationSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress &&
        CapturePanel::isCancelKey(*static_cast<QKeyEvent *>(event))) {
        // Passed on to the editor's parents, past the editor itself.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QString QuickCreationSheet::eventNotes() const
{
    if (m_notes.formattedSource && m_notes.formattedText &&
        *m_notes.formattedText == m_notes.plainText)
        return *m_notes.formattedSource;
    return m_notes.plainText;
}

std::optional<QString> QuickCreationSheet::taskNotesNotice() const
{
    if (m_notes.formattedSource && m_notes.formattedText &&
        *m_notes.formattedText == m_notes.plainText)
        return formattedNotesNotice;
    return std::nullopt;
}

bool QuickCreationSheet::isTouched() const
{
    if (m_title != m_openingTitle || m_notes.plainText != m_openingNotes.plainText ||
        m_notes.formattedSource != m_openingNotes.formattedSource)
        return true;
    if (m_eventEditor && !m_eventEditor->formEqualsOpening())
        return true;
    return m_taskEditor && !m_taskEditor->formEqualsOpening();
}

void QuickCreationSheet::setKind(QuickCaptureKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    showKind();
    Q_EMIT kindChanged();
}

// The shown layer comes first, so that the focus moves into it and never
// lands outside the form while the other one hides. Keys that chose the
// form on its tabs stay on them, on the shown form's chosen tab, so that
// the arrows go on choosing.
void QuickCreationSheet::showKind()
{
    const bool event = m_kind == QuickCaptureKind::event;
    QWidget *shown = event ? m_eventLayer : m_taskLayer;
    QWidget *hidden = event ? m_taskLayer : m_eventLayer;
    const bool tabsHadKeys = qobject_cast<QuickCaptureTabButton *>(focusWidget()) != nullptr;
    if (event && m_eventEditor)
        m_eventEditor->refresh();
    if (!event && m_taskEditor)
        m_taskEditor->reloadSharedInputs();
    for (QuickCaptureTabs *tabs : findChildren<QuickCaptureTabs *>())
        tabs->refresh();
    shown->show();
    // Before the other form hides, or the keys would pass through the next
    // control on their way, and a reader would hear it.
    for (QuickCaptureTabs *tabs : shown->findChildren<QuickCaptureTabs *>()) {
        if (tabsHadKeys && tabs->isVisibleTo(this))
            tabs->tab(m_kind)->setFocus(Qt::TabFocusReason);
    }
    hidden->hide();
}

// The window came back: the shown tab's title takes the keyboard again, a
// turn later, after the window restored its own focus.
void QuickCreationSheet::refocusTitle()
{
    QTimer::singleShot(0, this, [view = QPointer<QuickCreationSheet>(this)] {
        // Closed meanwhile: a hidden title would hold the keys where none
        // can see or use them.
        if (!view || !view->isVisible())
            return;
        QWidget *layer =
            view->m_kind == QuickCaptureKind::event ? view->m_eventLayer : view->m_taskLayer;
        // Keys given back to a control of the form, as after its popover
        // closed, stay on it. The window's own focus child: the window may
        // have lost the activation again by now and still gives them back
        // there.
        if (layer->isAncestorOf(view->window()->focusWidget()))
            return;
        if (QLineEdit *field = TopAnchoredCapturePresenter::firstEditableTextField(layer))
            field->setFocus(Qt::ActiveWindowFocusReason);
    });
}

void QuickCreationSheet::closeAction()
{
    if (m_captureDismiss)
        m_captureDismiss();
    else
        hide();
}
