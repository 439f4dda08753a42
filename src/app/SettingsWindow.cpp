#include "app/SettingsWindow.h"

#include "app/ContentUnavailableView.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

const QString SettingsWindow::storeFailureTitle = u"設定を開けません"_s;

namespace {

// A plain widget is a filler to a reader, even as a window of its own; this
// one is a window, named by its title.
QAccessibleInterface *windowFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("SettingsWindow") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

SettingsWindow::SettingsWindow(const std::optional<QString> &startupError, QWidget *parent)
    : QWidget(parent, Qt::Window), m_layout(new QVBoxLayout(this))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(windowFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(u"settingsWindow"_s);
    setWindowTitle(u"設定"_s);
    m_layout->setContentsMargins(0, 0, 0, 0);
    if (!startupError)
        return;
    m_failure = new ContentUnavailableView(u"externaldrive.badge.exclamationmark"_s,
                                           storeFailureTitle, *startupError, this);
    m_failure->setObjectName(u"settingsStoreFailure"_s);
    m_layout->addWidget(m_failure);
    setFixedSize(storeFailureSize);
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::setContentWidget(QWidget *content)
{
    if (showsStoreFailure()) {
        delete content;
        return;
    }
    delete m_content;
    m_content = content;
    // The window takes the fixed size of the view it shows.
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    if (content)
        m_layout->addWidget(content);
    Q_EMIT contentChanged();
}

void SettingsWindow::open()
{
    if (!hasContent())
        return;
    show();
    raise();
    activateWindow();
}

// Escape closes the window, as it closes the desktop's other settings
// windows; a control that uses the key, such as an open list, takes it first.
void SettingsWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
