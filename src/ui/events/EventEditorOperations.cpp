#include "ui/events/EventEditorOperations.h"

#include "ui/events/EventEditorState.h"

#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString discardTitle = u"この予定の未送信の編集全体を破棄しますか？"_s;
const QString discardMessage =
    u"公開範囲だけでなく、タイトル・日時・メモなど同時に保存した未送信の変更も取り消します。Googleへの書き込みは行いません。"_s;
const QString refusedDiscardMessage =
    u"タイトル・日時・メモなど、この予定の未送信の変更をすべて取り消します。Googleにまだ作成されていない予定は、この端末からも削除されます。Googleへの書き込みは行いません。"_s;

} // namespace

EventEditorOperations::EventEditorOperations(EventEditorState &state, Services services,
                                             QDialog &editor)
    : QObject(&editor), m_state(state), m_s(std::move(services)), m_editor(editor)
{}

void EventEditorOperations::present(EventEditorOperation operation, bool &showing)
{
    showing = true;
    if (!m_factory || m_sheet)
        return;
    QDialog *sheet = m_factory(operation, [this] { finish(); });
    if (!sheet)
        return;
    m_sheet = sheet;
    sheet->setParent(&m_editor, sheet->windowFlags() | Qt::Dialog);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [&showing] { showing = false; });
    // A child window outlives its parent's hiding: the editor takes the sheet
    // with it however it closes, a sign-out's forced close included.
    connect(&m_editor, &QDialog::finished, sheet, [sheet] { sheet->done(QDialog::Rejected); });
    sheet->open();
}

void EventEditorOperations::finish()
{
    if (m_state.didMove)
        m_state.didMove();
    m_editor.accept();
}

void EventEditorOperations::askToDiscardAccessReview()
{
    m_state.confirmsAccessDiscard = true;
    delete m_discardBox;
    m_discardBox = new QMessageBox(&m_editor);
    m_discardBox->setObjectName(u"eventEditorDiscardQuestion"_s);
    m_discardBox->setTextFormat(Qt::PlainText);
    m_discardBox->setText(discardTitle);
    m_discardBox->setInformativeText(m_s.hasRefusedWrite() ? refusedDiscardMessage
                                                           : discardMessage);
    m_discardBox->setIcon(QMessageBox::Warning);
    // Return must keep the edits: discarding them takes a deliberate click.
    m_discardBox->setDefaultButton(
        m_discardBox->addButton(u"入力を残す"_s, QMessageBox::RejectRole));
    QPushButton *discard =
        m_discardBox->addButton(u"未送信の編集を破棄"_s, QMessageBox::DestructiveRole);
    connect(discard, &QPushButton::clicked, this, &EventEditorOperations::discardAccessReview);
    connect(m_discardBox, &QDialog::finished, this, [this] {
        m_state.confirmsAccessDiscard = false;
        m_discardBox->deleteLater();
    });
    m_discardBox->open();
}

void EventEditorOperations::discardAccessReview()
{
    if (!m_s.discardAccessReview || !m_s.discardAccessReview())
        return;
    finish();
}
