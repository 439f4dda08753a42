#include "ui/settings/DefaultWriteSection.h"

#include "model/CalendarRecord.h"
#include "ui/settings/SettingsCalendars.h"
#include "ui/settings/SettingsForm.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

const QString DefaultWriteSection::saveFailedText = u"既定の書き込み先を保存できませんでした。"_s;

DefaultWriteSection::DefaultWriteSection(ModelContext &context, QWidget *parent)
    : QGroupBox(u"既定の書き込み先"_s, parent), m_context(context), m_target(context),
      m_picker(new QComboBox),
      m_error(SettingsForm::warning(saveFailedText, u"defaultWriteError"_s, true, this))
{
    setObjectName(u"defaultWriteSection"_s);
    m_picker->setObjectName(u"defaultWritePicker"_s);
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_picker->setMinimumContentsLength(16);
    auto *layout = new QVBoxLayout(this);
    // A primary calendar is named after its account's address: the picker
    // takes the whole row so that the name is read in full.
    SettingsForm::addRow(*layout, u"カレンダー"_s, m_picker, true);
    layout->addWidget(m_error);
    layout->addWidget(SettingsForm::note(
        u"予定の作成・編集・移動は、選択したカレンダーだけに送信されます。"_s, this));
    connect(m_picker, &QComboBox::activated, this,
            [this] { showOutcome(m_target.select(m_picker->currentData().toString())); });
    reload();
}

void DefaultWriteSection::load()
{
    showOutcome(m_target.load());
}

void DefaultWriteSection::reload()
{
    const QSignalBlocker blocker(m_picker);
    m_picker->clear();
    m_picker->addItem(u"指定しない（入力時に選択）"_s, QString(u""_s));
    for (const auto &calendar : settingsCalendars(m_context)) {
        if (!calendar->canWrite())
            continue;
        m_picker->addItem(calendar->title(), calendar->remoteID());
        m_picker->setItemData(m_picker->count() - 1, calendar->title().toHtmlEscaped(),
                              Qt::ToolTipRole);
    }
    m_picker->setCurrentIndex(m_picker->findData(m_target.selection()));
    // A name longer than the row is cut short in the closed picker.
    m_picker->setToolTip(m_picker->currentData(Qt::ToolTipRole).toString());
}

void DefaultWriteSection::showOutcome(bool saved)
{
    m_error->setVisible(!saved);
    reload();
}
