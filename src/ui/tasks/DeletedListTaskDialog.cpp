#include "ui/tasks/DeletedListTaskDialog.h"

#include "platform/FailureDescription.h"
#include "ui/base/DetailDisclosure.h"
#include "ui/base/DorvikTheme.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int padding = 20;
constexpr int spacing = 12;
constexpr int messageWidth = 380;

} // namespace

DeletedListTaskDialog::DeletedListTaskDialog(Inputs inputs, QWidget *parent)
    : QDialog(parent), m_in(std::move(inputs))
{
    setObjectName(u"deletedListTaskDialog"_s);
    setWindowTitle(windowTitleText);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    // Follows its contents, so that an opened 「詳細」 adds to the dialog
    // instead of squeezing the wrapped question.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // The question in sentences; what the queue or Google said technically
    // waits under 「詳細」, as in the banner that offered this dialog.
    auto *message = new QLabel(mainMessage(m_in.message), this);
    message->setObjectName(u"deletedListTaskMessage"_s);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setFixedWidth(messageWidth);
    column->addWidget(message);
    auto *details = new DetailDisclosure(u"deletedListTask"_s,
                                         DorvikTheme::font(DorvikTheme::TextStyle::caption), this);
    details->setFixedWidth(messageWidth);
    details->setMessage(m_in.message);
    column->addWidget(details);

    auto *listRow = new QHBoxLayout;
    auto *listLabel = new QLabel(u"残すリスト"_s, this);
    m_lists = new QComboBox(this);
    m_lists->setObjectName(u"deletedListTaskTarget"_s);
    for (const ListChoice &list : std::as_const(m_in.lists))
        m_lists->addItem(list.title, list.id);
    listLabel->setBuddy(m_lists);
    listRow->addWidget(listLabel);
    listRow->addWidget(m_lists, 1);
    column->addLayout(listRow);

    auto *buttons = new QHBoxLayout;
    auto *discard = new QPushButton(discardButtonText, this);
    discard->setObjectName(u"deletedListTaskDiscard"_s);
    auto *cancel = new QPushButton(u"キャンセル"_s, this);
    auto *keep = new QPushButton(keepButtonText, this);
    keep->setObjectName(u"deletedListTaskKeep"_s);
    keep->setDefault(true);
    keep->setEnabled(!m_in.lists.isEmpty());
    buttons->addWidget(discard);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(keep);
    column->addLayout(buttons);

    startOnFirstChoice(m_in.lists.isEmpty() ? static_cast<QWidget *>(discard) : m_lists,
                       message->text());

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(discard, &QPushButton::clicked, this, [this] {
        if (m_in.discard && m_in.discard())
            accept();
    });
    connect(keep, &QPushButton::clicked, this, [this] {
        const QString listID = m_lists->currentData().toString();
        if (!listID.isEmpty() && m_in.keepIn && m_in.keepIn(listID))
            accept();
    });
}

// A dialog left to itself gives the keys to its first stop, the collapsed
// 「詳細」, which answers nothing. They start on the first choice instead,
// which reads the question with it: a reader hears the message as the
// dialog opens, as it does a message box's. The choice gives the question
// up once the keys first leave it, or the reader would hear it again each
// time they come back.
void DeletedListTaskDialog::startOnFirstChoice(QWidget *choice, const QString &question)
{
    choice->setAccessibleDescription(question);
    choice->setFocus(Qt::OtherFocusReason);
    auto *watch = new QObject(choice);
    connect(qApp, &QApplication::focusChanged, watch, [choice, watch](QWidget *old, QWidget *) {
        if (old != choice)
            return;
        choice->setAccessibleDescription({});
        watch->deleteLater();
    });
}
