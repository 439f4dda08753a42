#include "ui/base/NotesTextField.h"

#include "ui/base/DorvikTaskScroller.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/KeptTextLayouts.h"

#include <QAbstractTextDocumentLayout>

NotesTextField::NotesTextField(QWidget *parent) : PlainTextField(parent)
{
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    font.setStyleStrategy(QFont::PreferNoShaping);
    setFont(font);
    document()->setDocumentMargin(0);
    // Laid out for the field's own paint device, each run of one script
    // looks its font up again for that device. The device has the screen's
    // resolution, which fonts use anyway, so lines break alike without it;
    // a key in long Japanese text, a new run every few characters, costs
    // less.
    document()->documentLayout()->setPaintDevice(nullptr);
    DorvikTaskScroller::configure(*this);
    keepTextLayouts(*document());
}
