#include "ui/base/NotesTextField.h"

#include "ui/base/DorvikTaskScroller.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/KeptTextLayouts.h"

NotesTextField::NotesTextField(QWidget *parent) : PlainTextField(parent)
{
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    font.setStyleStrategy(QFont::PreferNoShaping);
    setFont(font);
    document()->setDocumentMargin(0);
    DorvikTaskScroller::configure(*this);
    keepTextLayouts(*document());
}
