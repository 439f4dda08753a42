#include "ui/events/EventAccessPanel.h"

#include "ui/base/DorvikTheme.h"
#include "ui/base/WrappingCheckBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using TextStyle = DorvikTheme::TextStyle;
using Mode = EventAccessRules::Mode;

namespace {

const QString confidential = u"confidential"_s;

void selectData(QComboBox &picker, const std::optional<QString> &value)
{
    const QSignalBlocker blocker(picker);
    picker.setCurrentIndex(value ? picker.findData(*value) : -1);
}

} // namespace

EventAccessPanel::EventAccessPanel(const EventAccessSettings &initial, QWidget *parent)
    : QWidget(parent), m_initial(initial)
{
    setObjectName(u"eventAccessPanel"_s);
    setFixedWidth(panelWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(
        DorvikTheme::plainLabel(u"公開範囲・空き時間"_s, TextStyle::headline, false, this));
    m_content = new QWidget(this);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(12);
    column->addWidget(m_content);
    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch();
    auto *close = new QPushButton(u"閉じる"_s, this);
    close->setObjectName(u"eventAccessClose"_s);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &EventAccessPanel::closeRequested);
    closeRow->addWidget(close);
    column->addLayout(closeRow);
}

void EventAccessPanel::setValues(Mode mode, const EventAccessSettings &access, bool acknowledged)
{
    m_access = access;
    m_acknowledged = acknowledged;
    if (!m_built || mode != m_mode) {
        m_mode = mode;
        m_built = true;
        rebuild();
    }
    if (m_mode == Mode::editable) {
        selectData(*m_visibility, access.visibility);
        selectData(*m_transparency, access.transparency);
        const bool changed = access != m_initial;
        m_acknowledgement->setVisible(changed);
        m_acknowledgementNote->setVisible(changed);
        const QSignalBlocker blocker(m_acknowledgement);
        m_acknowledgement->setChecked(acknowledged);
    } else if (m_mode == Mode::readOnly) {
        m_visibilityValue->setText(u"公開範囲："_s +
                                   EventAccessSettings::visibilityLabel(access.visibility));
        m_transparencyValue->setText(u"時間の表示："_s +
                                     EventAccessSettings::transparencyLabel(access.transparency));
    }
}

void EventAccessPanel::rebuild()
{
    for (QWidget *child : m_content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete child;
    m_visibility = m_transparency = nullptr;
    m_acknowledgement = nullptr;
    switch (m_mode) {
    case Mode::waiting:
        addCaption(
            u"設定を同期中です。画面を閉じ、同期後に開き直してください。未変更の値は保持します。"_s)
            ->setObjectName(u"eventAccessWaiting"_s);
        break;
    case Mode::editable:
        buildEditable();
        break;
    case Mode::readOnly:
        buildReadOnly();
        break;
    }
}

QComboBox *EventAccessPanel::addPicker(const QString &title, const QString &name)
{
    auto *row = new QWidget(m_content);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLabel(title, row));
    auto *picker = new QComboBox(row);
    picker->setObjectName(name);
    picker->setAccessibleName(title);
    line->addWidget(picker, 1);
    m_contentLayout->addWidget(row);
    return picker;
}

QLabel *EventAccessPanel::addCaption(const QString &text)
{
    QLabel *label = DorvikTheme::plainLabel(text, TextStyle::caption, true, m_content);
    m_contentLayout->addWidget(label);
    return label;
}

void EventAccessPanel::buildEditable()
{
    m_visibility = addPicker(u"公開範囲"_s, u"eventAccessVisibility"_s);
    m_visibility->addItem(u"カレンダーの設定に従う"_s, u"default"_s);
    m_visibility->addItem(u"非公開"_s, u"private"_s);
    m_visibility->addItem(u"公開"_s, u"public"_s);
    // Offered only to an event that has it, so that it can be kept.
    if (m_initial.visibility == confidential)
        m_visibility->addItem(u"非公開（互換設定）"_s, confidential);
    connect(m_visibility, &QComboBox::activated, this, [this](int index) {
        EventAccessSettings next = m_access;
        next.visibility = m_visibility->itemData(index).toString();
        Q_EMIT accessEdited(next);
    });
    m_transparency = addPicker(u"時間の表示"_s, u"eventAccessTransparency"_s);
    m_transparency->addItem(u"予定あり"_s, u"opaque"_s);
    m_transparency->addItem(u"空き時間"_s, u"transparent"_s);
    connect(m_transparency, &QComboBox::activated, this, [this](int index) {
        EventAccessSettings next = m_access;
        next.transparency = m_transparency->itemData(index).toString();
        Q_EMIT accessEdited(next);
    });
    addCaption(
        u"「公開」ではカレンダーを閲覧できる人に詳細が見える場合があります。実際の閲覧範囲は共有権限・組織設定にも依存します。"_s);
    addCaption(u"「空き時間」では、この予定で時間をブロックしません。予定そのものは残ります。"_s);
    m_acknowledgement =
        new WrappingCheckBox(u"公開範囲と時間の表示への影響を確認しました"_s, m_content);
    m_acknowledgement->setObjectName(u"eventAccessAcknowledgement"_s);
    connect(m_acknowledgement, &QCheckBox::toggled, this, &EventAccessPanel::acknowledgedEdited);
    m_contentLayout->addWidget(m_acknowledgement);
    m_acknowledgementNote = addCaption(
        u"変更は入力画面の「保存／追加」で反映します。ここを閉じただけでは送信しません。"_s);
}

void EventAccessPanel::buildReadOnly()
{
    m_visibilityValue = DorvikTheme::plainLabel(QString(), TextStyle::body, false, m_content);
    m_visibilityValue->setObjectName(u"eventAccessVisibilityValue"_s);
    m_contentLayout->addWidget(m_visibilityValue);
    m_transparencyValue = DorvikTheme::plainLabel(QString(), TextStyle::body, false, m_content);
    m_transparencyValue->setObjectName(u"eventAccessTransparencyValue"_s);
    m_contentLayout->addWidget(m_transparencyValue);
    addCaption(
        u"現在値を保持しています。繰り返し予定の公開範囲は全体に影響する場合があるため、ここでは変更できません。編集は自分が主催するゲストなしの単発予定のみ対応しています。"_s)
        ->setObjectName(u"eventAccessReadOnlyNote"_s);
}
