#include "ui/settings/CategorySection.h"

#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "ui/base/HexColor.h"
#include "ui/settings/ColorSwatchButton.h"
#include "ui/settings/SettingsForm.h"
#include "ui/tasks/TaskBoardSettings.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int categoryCount = 4;

QString encodeCategoryList(const QStringList &texts)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

} // namespace

CategorySection::CategorySection(Settings &settings, QWidget *parent)
    : QGroupBox(u"マトリックスの分類"_s, parent), m_settings(settings)
{
    setObjectName(u"categorySection"_s);
    auto *layout = new QVBoxLayout(this);
    for (int index = 0; index < categoryCount; ++index) {
        auto *row = new QHBoxLayout;
        auto *swatch = new ColorSwatchButton(u"分類%1の色"_s.arg(index + 1), this);
        swatch->setObjectName(u"categorySwatch%1"_s.arg(index));
        auto *name = new QLineEdit(this);
        name->setObjectName(u"categoryName%1"_s.arg(index));
        name->setPlaceholderText(u"分類名"_s);
        // Else a reader names all four fields after the section.
        name->setAccessibleName(u"分類%1の名前"_s.arg(index + 1));
        row->addWidget(swatch);
        row->addWidget(name, 1);
        layout->addLayout(row);
        m_swatches.append(swatch);
        m_names.append(name);
        connect(name, &QLineEdit::textEdited, this,
                [this, index](const QString &text) { setCategoryName(index, text); });
        connect(swatch, &ColorSwatchButton::colorPicked, this,
                [this, index](const QColor &color) { setCategoryColor(index, color); });
    }
    layout->addWidget(SettingsForm::note(
        u"分類名と色はDorvik内だけに保存され、Google Tasksには書き込まれません。"_s, this));
    refresh();
}

void CategorySection::refresh()
{
    const QStringList names = TaskBoardSettings::categories(m_settings);
    const QStringList colors = TaskBoardSettings::categoryColors(m_settings);
    for (int index = 0; index < categoryCount; ++index) {
        // Rewriting the text the user is typing would move the cursor.
        if (m_names[index]->text() != names[index]) {
            const QSignalBlocker blocker(m_names[index]);
            m_names[index]->setText(names[index]);
        }
        m_swatches[index]->setColor(HexColor::color(colors[index]));
    }
}

void CategorySection::setCategoryName(int index, const QString &name)
{
    QStringList names = TaskBoardSettings::categories(m_settings);
    names[index] = name;
    m_settings.setValue(SettingsKeys::taskBoardCategories, encodeCategoryList(names));
}

void CategorySection::setCategoryColor(int index, const QColor &color)
{
    const std::optional<QString> text = HexColor::text(color);
    if (!text)
        return;
    QStringList colors = TaskBoardSettings::categoryColors(m_settings);
    colors[index] = *text;
    m_settings.setValue(SettingsKeys::taskBoardCategoryColors, encodeCategoryList(colors));
}
