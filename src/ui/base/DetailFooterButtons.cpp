#include "ui/base/DetailFooterButtons.h"

#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/StatusText.h"

#include <QPushButton>

namespace DetailFooterButtons {

QPushButton *makeDeleteButton(QWidget *parent)
{
    auto *button =
        new QPushButton(DorvikTheme::icon(QStringLiteral("trash")), QStringLiteral("削除"), parent);
    button->setObjectName(QStringLiteral("deleteButton"));
    button->setFlat(true);
    // Disabled keeps the style's dimmed text, so a refused delete looks refused.
    StatusText::apply(*button, StatusText::Tone::error, QPalette::ButtonText);
    return button;
}

DorvikPrimaryButton *makeEditButton(QWidget *parent)
{
    auto *button = new DorvikPrimaryButton(QStringLiteral("編集"), parent);
    button->setObjectName(QStringLiteral("editButton"));
    button->setIcon(DorvikTheme::icon(QStringLiteral("pencil")));
    return button;
}

} // namespace DetailFooterButtons
