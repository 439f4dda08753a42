#include "ui/events/QuickCaptureTabs.h"

#include "ui/base/SegmentKeys.h"
#include "ui/events/QuickCaptureTabButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

QuickCaptureTabs::QuickCaptureTabs(EditorBinding<QuickCaptureKind> selection,
                                   const DorvikThemeAccent &accent, QWidget *parent)
    : QWidget(parent), m_selection(std::move(selection)),
      m_event(new QuickCaptureTabButton(QStringLiteral("予定"), this)),
      m_task(new QuickCaptureTabButton(QStringLiteral("タスク"), this))
{
    setObjectName(QStringLiteral("quickCaptureTabs"));
    m_event->setObjectName(QStringLiteral("quickCaptureTabEvent"));
    m_task->setObjectName(QStringLiteral("quickCaptureTabTask"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    for (const auto &[button, kind] :
         {std::pair{m_event, QuickCaptureKind::event}, std::pair{m_task, QuickCaptureKind::task}}) {
        button->setAccent(accent);
        button->installEventFilter(this);
        row->addWidget(button);
        // A copy: clang before 16 cannot capture a structured binding.
        connect(button, &QAbstractButton::clicked, this, [this, chosen = kind] {
            m_selection.set(chosen);
            refresh();
            Q_EMIT selected(chosen);
        });
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

QuickCaptureTabButton *QuickCaptureTabs::tab(QuickCaptureKind kind) const
{
    return kind == QuickCaptureKind::event ? m_event : m_task;
}

void QuickCaptureTabs::setAccent(const DorvikThemeAccent &accent)
{
    m_event->setAccent(accent);
    m_task->setAccent(accent);
}

void QuickCaptureTabs::refresh()
{
    const QuickCaptureKind kind = m_selection.get();
    m_event->setChecked(kind == QuickCaptureKind::event);
    m_task->setChecked(kind == QuickCaptureKind::task);
    SegmentKeys::keepOneStop({m_event, m_task}, tab(kind));
}

// The two tabs are one choice: Tab stops on the chosen one and an arrow
// chooses the other, as any row of segments does.
bool QuickCaptureTabs::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || (watched != m_event && watched != m_task))
        return QWidget::eventFilter(watched, event);
    const int step = SegmentKeys::stepOf(*static_cast<QKeyEvent *>(event));
    if (step == 0)
        return false;
    QuickCaptureTabButton *next = step < 0 ? m_event : m_task;
    if (next != watched)
        next->click();
    return true;
}

void QuickCaptureTabs::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.045f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}
