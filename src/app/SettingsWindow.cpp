#include "app/SettingsWindow.h"

#include "app/ContentUnavailableView.h"

#include <QKeyEvent>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

const QString SettingsWindow::storeFailureTitle = u"設定を開けません"_s;

SettingsWindow::SettingsWindow(const std::optional<QString> &startupError, QWidget *parent)
    : QWidget(parent, Qt::Window), m_layout(new QVBoxLayout(this))
{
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
