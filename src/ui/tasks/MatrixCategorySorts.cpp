#include "ui/tasks/MatrixCategorySorts.h"

#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "ui/tasks/TaskBoardOrdering.h"

#include <QJsonArray>
#include <QJsonDocument>

std::array<QString, 4> MatrixCategorySorts::read(const Settings &settings)
{
    std::array<QString, 4> sorts;
    sorts.fill(TaskBoardOrdering::dueAscendingName);
    const std::optional<QString> text = settings.string(SettingsKeys::taskBoardCategorySorts);
    if (!text)
        return sorts;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    const QJsonArray names = document.array();
    if (!document.isArray() || names.size() != qsizetype(sorts.size()))
        return sorts;
    std::array<QString, 4> stored;
    for (std::size_t index = 0; index < stored.size(); ++index) {
        const QJsonValue name = names.at(qsizetype(index));
        if (!name.isString())
            return sorts;
        stored[index] = name.toString();
    }
    return stored;
}

void MatrixCategorySorts::write(Settings &settings, int index, const QString &sortName)
{
    std::array<QString, 4> sorts = read(settings);
    sorts[std::size_t(index)] = sortName;
    QJsonArray names;
    for (const QString &name : sorts)
        names.append(name);
    settings.setValue(SettingsKeys::taskBoardCategorySorts,
                      QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact)));
}
