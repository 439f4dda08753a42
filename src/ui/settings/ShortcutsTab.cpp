#include "ui/settings/ShortcutsTab.h"

#include "platform/Settings.h"
#include "ui/base/DorvikShortcuts.h"
#include "ui/base/DorvikTheme.h"
#include "ui/settings/SettingsForm.h"
#include "ui/settings/ShortcutKeyRules.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

const QString ShortcutsTab::conflictText =
    u"同じショートカットが設定されています。どちらかを変更してください。"_s;
const QString ShortcutsTab::reservedText =
    u"このショートカットはDorvikの他の操作で使われています。別のキーを選んでください。"_s;

namespace {

const QStringList modifierNames{u"command"_s, u"commandShift"_s, u"commandOption"_s,
                                u"commandControl"_s};

// The warning icon beside an orange line.
QWidget *warningLine(const QString &text, const QString &name, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(name);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel(line);
    DorvikTheme::setSymbol(*icon, u"exclamationmark.triangle.fill"_s, 14);
    auto *label = SettingsForm::warning(text, name + u"Text"_s, false, line);
    label->setVisible(true);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    line->setVisible(false);
    return line;
}

} // namespace

ShortcutsTab::ShortcutsTab(Settings &settings, QWidget *parent)
    : QScrollArea(parent), m_settings(settings)
{
    setObjectName(u"shortcutsTab"_s);
    SettingsForm::makePage(*this);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *quickAdd = SettingsForm::section(u"クイック追加"_s, u"quickAddSection"_s, content);
    m_rows = {makeRow(*quickAdd, u"予定を追加"_s, u"event"_s, 0),
              makeRow(*quickAdd, u"タスクを追加"_s, u"task"_s, 1)};
    // The pair is in conflict: the warning follows both rows.
    m_conflict = warningLine(conflictText, u"shortcutConflictWarning"_s, quickAdd);
    SettingsForm::sectionLayout(*quickAdd)->addWidget(m_conflict);
    layout->addWidget(quickAdd);
    auto *footnote = SettingsForm::section(QString(), u"shortcutNoteSection"_s, content);
    SettingsForm::sectionLayout(*footnote)->addWidget(SettingsForm::note(
        u"ショートカットはDorvikが前面にあるときに使用できます。キーは英数字1文字で設定してください。"_s,
        footnote));
    layout->addWidget(footnote);
    layout->addStretch(1);
    setWidget(content);
    connect(&settings, &Settings::changed, this, &ShortcutsTab::refresh);
    refresh();
}

ShortcutsTab::Row ShortcutsTab::makeRow(QWidget &parent, const QString &title, const QString &name,
                                        int bindingIndex)
{
    const DorvikShortcuts::Binding &binding =
        bindingIndex == 0 ? DorvikShortcuts::addEvent() : DorvikShortcuts::addTask();
    Row row{binding.keySetting,
            binding.modifiersSetting,
            binding.defaultKey,
            binding.defaultModifiers,
            new QComboBox(&parent),
            new QLineEdit(&parent),
            new QLabel(&parent),
            warningLine(reservedText, name + u"ShortcutReservedWarning"_s, &parent)};
    row.modifiers->setObjectName(name + u"ModifiersPicker"_s);
    row.modifiers->setAccessibleName(title + u"の修飾キー"_s);
    for (const QString &modifier : modifierNames)
        row.modifiers->addItem(shortcutDisplayLabel(QString(), modifier), modifier);
    // Wider than the other platform's symbols: the names are spelt out here.
    row.modifiers->setFixedWidth(120);
    row.key->setObjectName(name + u"KeyField"_s);
    row.key->setAccessibleName(title + u"のキー"_s);
    row.key->setPlaceholderText(u"N"_s);
    row.key->setAlignment(Qt::AlignCenter);
    row.key->setFixedWidth(44);
    row.label->setObjectName(name + u"ShortcutLabel"_s);
    row.label->setTextFormat(Qt::PlainText);
    QFont mono = DorvikTheme::font(DorvikTheme::TextStyle::body);
    mono.setStyleHint(QFont::Monospace);
    mono.setFamilies({u"monospace"_s, DorvikTheme::fontFamily});
    row.label->setFont(mono);
    row.label->setFixedWidth(120);

    auto *line = new QHBoxLayout;
    auto *titleLabel = new QLabel(title, &parent);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setBuddy(row.modifiers);
    line->addWidget(titleLabel);
    line->addStretch(1);
    line->addWidget(row.modifiers);
    line->addWidget(row.key);
    line->addWidget(row.label);
    QVBoxLayout *section = SettingsForm::sectionLayout(static_cast<QGroupBox &>(parent));
    section->addLayout(line);
    section->addWidget(row.reserved);

    const QString modifiersSetting = row.modifiersSetting;
    QComboBox *modifiers = row.modifiers;
    connect(modifiers, &QComboBox::activated, this, [this, modifiersSetting, modifiers] {
        m_settings.setValue(modifiersSetting, modifiers->currentData());
    });
    connect(row.key, &QLineEdit::textEdited, this,
            [this, row](const QString &text) { keyEdited(row, text); });
    return row;
}

// The field shows what is stored: a second character typed is taken back
// even when the stored key does not change.
void ShortcutsTab::keyEdited(const Row &row, const QString &text)
{
    const QString key = ShortcutKeyRules::normalizedKey(text);
    m_settings.setValue(row.keySetting, key);
    if (row.key->text() != key) {
        const QSignalBlocker blocker(row.key);
        row.key->setText(key);
    }
}

QString ShortcutsTab::storedKey(const Row &row) const
{
    return m_settings.string(row.keySetting).value_or(row.defaultKey);
}

QString ShortcutsTab::storedModifiers(const Row &row) const
{
    return m_settings.string(row.modifiersSetting).value_or(row.defaultModifiers);
}

void ShortcutsTab::refresh()
{
    for (const Row &row : std::as_const(m_rows)) {
        const QString key = storedKey(row);
        const QString modifiers = storedModifiers(row);
        SettingsForm::selectData(*row.modifiers, modifiers);
        if (row.key->text() != key) {
            const QSignalBlocker blocker(row.key);
            row.key->setText(key);
        }
        row.label->setText(shortcutDisplayLabel(key, modifiers));
        row.reserved->setVisible(
            DorvikShortcuts::isReserved(DorvikShortcuts::keySequence(key, modifiers)));
    }
    m_conflict->setVisible(
        ShortcutKeyRules::conflict(storedKey(m_rows[0]), storedModifiers(m_rows[0]),
                                   storedKey(m_rows[1]), storedModifiers(m_rows[1])));
}
