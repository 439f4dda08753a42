#include "OperationSheet.h"

#include "ElidedLines.h"

#include "platform/FailureDescription.h"
#include "ui/base/DetailDisclosure.h"

#include "ui/base/DorvikOverlayScrollView.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/ScreenPlacement.h"
#include "ui/base/SpokenValue.h"
#include "ui/base/StatusText.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int titleLines = 2;

} // namespace

OperationSheet::OperationSheet(QWidget *parent, int width, int spacing, int padding)
    : QDialog(parent), m_width(width), m_padding(padding)
{
    setWindowModality(Qt::WindowModal);
    setFixedWidth(width);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(spacing);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSizeConstraint(QLayout::SetFixedSize);

    using Style = DorvikTheme::TextStyle;
    m_headline = DorvikTheme::plainLabel(QString(), Style::headline, false, this);
    m_headline->setObjectName(QStringLiteral("operationSheetHeadline"));
    m_callout = DorvikTheme::plainLabel(QString(), Style::callout, false, this);
    m_callout->setObjectName(QStringLiteral("operationSheetCallout"));
    m_callout->hide();
    m_block = new QVBoxLayout;
    m_block->setSpacing(12);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("operationSheetProgress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_progress->hide();
    m_error = DorvikTheme::plainLabel(QString(), Style::callout, false, this);
    m_error->setObjectName(QStringLiteral("operationSheetError"));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->hide();
    m_errorDetails = new DetailDisclosure(QStringLiteral("operationSheetError"),
                                          DorvikTheme::font(Style::caption), this);
    m_errorDetails->setFixedWidth(contentWidth());

    m_buttons = new QHBoxLayout;
    m_buttons->addStretch();
    m_close = addActionButton(closeText, QStringLiteral("operationSheetCloseButton"));
    connect(m_close, &QPushButton::clicked, this, &OperationSheet::reject);

    // Between the headline and the buttons, the sheet scrolls once it would
    // grow past the screen.
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("operationSheetBody"));
    m_body->setFixedWidth(contentWidth());
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(spacing);
    body->addWidget(m_callout);
    body->addLayout(m_block);
    body->addWidget(m_progress);
    body->addWidget(m_error);
    body->addWidget(m_errorDetails);
    m_scroll = new DorvikOverlayScrollView(0, this);
    m_scroll->setObjectName(QStringLiteral("operationSheetScroll"));
    m_scroll->setContent(m_body);
    // Until fitted, the body counts for nothing in the rest of the sheet.
    m_scroll->setFixedHeight(0);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_body->setAutoFillBackground(false);
    m_body->installEventFilter(this);

    column->addWidget(m_headline);
    column->addWidget(m_scroll);
    column->addLayout(m_buttons);
    // Labels wrap within the fixed width instead of widening the sheet.
    for (QLabel *label : {m_headline, m_callout, m_error})
        label->setFixedWidth(contentWidth());
}

bool OperationSheet::typedTextMatches(const QString &typed, const QString &expected)
{
    return typed.normalized(QString::NormalizationForm_C) ==
           expected.normalized(QString::NormalizationForm_C);
}

void OperationSheet::reject()
{
    if (m_busy)
        return;
    QDialog::reject();
}

// The window's title names the sheet too, as every other sheet's does. The
// buttons' update sets it again on every tick and busy change: a reader is
// told only of a new headline.
void OperationSheet::setHeadline(const QString &text)
{
    m_headline->setText(text);
    setWindowTitle(text);
    SpokenValue::name(*m_scroll, text);
}

void OperationSheet::setCallout(const QString &text, bool secondary)
{
    m_callout->setText(text);
    m_callout->setVisible(!text.isEmpty());
    if (secondary)
        DorvikTheme::makeSecondary(*m_callout);
}

void OperationSheet::addEventTitle(const QString &title, DorvikTheme::TextStyle style)
{
    QLabel *label = DorvikTheme::plainLabel(QString(), style, false, this);
    label->setObjectName(QStringLiteral("eventTitleLabel"));
    label->setWordWrap(false);
    label->setText(ElidedLines::fit(title, label->font(), contentWidth(), titleLines));
    label->setToolTip(title.toHtmlEscaped());
    blockLayout().addWidget(label);
}

QLabel *OperationSheet::columnLabel(const QString &text, DorvikTheme::TextStyle style,
                                    bool secondary, QWidget *parent) const
{
    QLabel *label = DorvikTheme::plainLabel(text, style, secondary, parent);
    label->setFixedWidth(contentWidth());
    return label;
}

OperationSheet::ModeBlock OperationSheet::addModeBlock(const QString &objectName, int spacing)
{
    auto *block = new QWidget(this);
    block->setObjectName(objectName);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    block->hide();
    blockLayout().addWidget(block);
    return {block, column};
}

void OperationSheet::setActing(bool acting)
{
    m_acting = acting;
    updateBusy();
}

void OperationSheet::updateBusy()
{
    setBusy(m_acting || (m_controllerIsBusy && m_controllerIsBusy()));
}

void OperationSheet::setBusy(bool busy)
{
    m_busy = busy;
    m_progress->setVisible(busy);
    updateButtons();
}

void OperationSheet::setOwnMessage(const QString &text)
{
    m_ownMessage = text;
    showErrorLine();
}

void OperationSheet::onControllerMessage()
{
    // A later message of the controller replaces the sheet's own.
    if (m_controllerMessage && m_controllerMessage())
        m_ownMessage.reset();
    showErrorLine();
}

void OperationSheet::showErrorLine()
{
    if (m_ownMessage)
        setErrorText(m_ownMessage);
    else
        setErrorText(m_controllerMessage ? m_controllerMessage() : std::nullopt, messageIsNote());
}

void OperationSheet::releaseLater(std::shared_ptr<void> kept)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [kept = std::move(kept)] {}, Qt::QueuedConnection);
}

void OperationSheet::setErrorText(const std::optional<QString> &text, bool asNote)
{
    m_errorText = text;
    StatusText::apply(*m_error, asNote ? std::nullopt : std::optional(StatusText::Tone::error));
    if (asNote) {
        QPalette palette = m_error->palette();
        palette.setColor(QPalette::WindowText, DorvikPalette::secondaryText(this->palette()));
        m_error->setPalette(palette);
    }
    // The sentences stand in the line; the technical words wait behind 「詳細」.
    m_error->setText(mainMessage(text.value_or(QString())));
    m_error->setVisible(text.has_value());
    m_errorDetails->setMessage(text.value_or(QString()));
}

QPushButton *OperationSheet::addActionButton(const QString &text, const QString &objectName,
                                             ButtonStyle style)
{
    // Texts are fixed, but "&" must never turn into a mnemonic.
    const QString shown = QString(text).replace(u'&', QStringLiteral("&&"));
    QPushButton *button = style == ButtonStyle::primary ? new DorvikPrimaryButton(shown, this)
                                                        : new QPushButton(shown, this);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setDefault(false);
    if (style == ButtonStyle::destructive)
        StatusText::apply(*button, StatusText::Tone::error, QPalette::ButtonText);
    m_buttons->addWidget(button);
    return button;
}

void OperationSheet::updateButtons()
{
    m_close->setEnabled(!m_busy);
    // While busy the sheet takes no press, not even one that only opens the
    // detail: the message it belongs to is about to be replaced.
    m_errorDetails->toggleButton()->setEnabled(!m_busy);
}

// The body's height, capped so that the whole sheet, with its window frame,
// fits the screen's available height.
void OperationSheet::fitBody()
{
    QLayout *bodyLayout = m_body->layout();
    const int content = bodyLayout->hasHeightForWidth()
                            ? bodyLayout->totalHeightForWidth(contentWidth())
                            : bodyLayout->totalSizeHint().height();
    int cap = content;
    if (const std::optional<QRect> available =
            ScreenPlacement::availableAt(frameGeometry().center(), this)) {
        const int rest = layout()->totalSizeHint().height() - m_scroll->minimumHeight();
        // Before its first show the sheet has no frame yet; it gets one like
        // its parent window's.
        const QWidget *framed = isVisible() || !parentWidget() ? this : parentWidget()->window();
        const int frame = framed->frameGeometry().height() - framed->height();
        cap = std::max(0, available->height() - frame - rest);
    }
    // The scroll view gives its content at least the layout's minimum height,
    // which counts a wrapping text (a check box's label) as at its narrowest,
    // lines taller than at this width: the body would outgrow the view and
    // its last line be cut off. Its height at this width is its minimum.
    // Set before the view's height: the view fits its content to itself as
    // it resizes, and a body that shrank kept its former minimum, taller
    // than the view, until something else resized it.
    m_body->setMinimumHeight(content);
    m_scroll->setFixedHeight(std::min(content, cap));
    // The body takes the keys only when there is something to scroll: else
    // Tab would stop on a frame that does nothing.
    m_scroll->setFocusPolicy(content > cap ? Qt::StrongFocus : Qt::NoFocus);
    // An active layout reports every later change of the body, which then
    // comes back here.
    m_body->layout()->activate();
}

bool OperationSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::LayoutRequest)
        fitBody();
    return QDialog::eventFilter(watched, event);
}

// A sheet that grew keeps its bottom on the screen.
void OperationSheet::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (!isVisible())
        return;
    if (const std::optional<QRect> available =
            ScreenPlacement::availableAt(frameGeometry().center(), this))
        move(ScreenPlacement::shiftedInto(frameGeometry(), *available).topLeft());
}

void OperationSheet::setVisible(bool visible)
{
    if (visible && !isVisible())
        fitBody();
    QDialog::setVisible(visible);
}

void OperationSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_hasAppeared) {
        m_hasAppeared = true;
        appeared();
    }
    // Now that the window has its frame and the sheet its first content.
    fitBody();
}

void OperationSheet::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void OperationSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape is "閉じる" where that button carries it, and nothing elsewhere.
        if (m_escapeCloses && m_close->isEnabled())
            reject();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
