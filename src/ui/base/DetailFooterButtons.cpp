#include "ui/base/DetailFooterButtons.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/DorvikTheme.h"

#include <QPushButton>

namespace DetailFooterButtons {

QPushButton *makeDeleteButton(QWidget *parent)
{
    auto *button =
        new QPushButton(DorvikTheme::icon(QStringLiteral("trash")), QStringLiteral("削除"), parent);
    button->setObjectName(QStringLiteral("deleteButton"));
    button->setFlat(true);
    QPalette destructive = button->palette();
    // Disabled keeps the style's dimmed text, so a refused delete looks refused.
    destructive.setColor(QPalette::Active, QPalette::ButtonText, DorvikPalette::errorRed());
    destructive.setColor(QPalette::Inactive, QPalette::ButtonText, DorvikPalette::errorRed());
    button->setPalette(destructive);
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
