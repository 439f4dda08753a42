#include "ui/base/PopupChoiceList.h"

PopupChoiceList::PopupChoiceList(QWidget *parent) : QListWidget(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A click chooses, and so does Return, which Qt's list reports as an
    // activation.
    connect(this, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { Q_EMIT chosen(idOf(*item)); });
    connect(this, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { Q_EMIT chosen(idOf(*item)); });
    connect(this, &QListWidget::itemSelectionChanged, this, &PopupChoiceList::showSelection);
}

QListWidgetItem *PopupChoiceList::addChoice(const QString &id, const QString &title, int height,
                                            QWidget *drawn)
{
    auto *item = new QListWidgetItem(drawn ? QString() : title, this);
    item->setData(Qt::UserRole, id);
    // What a reader says for the row, also when a widget draws it.
    item->setData(Qt::AccessibleTextRole, title);
    item->setToolTip(title);
    item->setSizeHint(QSize(0, height));
    if (drawn) {
        drawn->setAttribute(Qt::WA_TransparentForMouseEvents);
        setItemWidget(item, drawn);
    }
    return item;
}

// A row drawn by a widget paints its own text, in the window's text colour,
// which can vanish on the highlight (dark red on a dark red accent, white on
// a pale one). The selected row's widget takes the highlight's text colour;
// the others follow the list's colours again.
void PopupChoiceList::showSelection()
{
    for (int index = 0; index < count(); ++index) {
        QWidget *drawn = itemWidget(item(index));
        if (!drawn)
            continue;
        QPalette colours;
        if (item(index)->isSelected()) {
            // Text on the list's base, window text on a row of its own.
            const QColor text = palette().color(QPalette::HighlightedText);
            colours.setColor(QPalette::Text, text);
            colours.setColor(QPalette::WindowText, text);
        }
        drawn->setPalette(colours);
    }
}

QString PopupChoiceList::idOf(const QListWidgetItem &item)
{
    return item.data(Qt::UserRole).toString();
}

// The row is current before the list has the keys, so that the focus the
// list takes is told as that row, once, rather than as the first row and
// then the chosen one.
void PopupChoiceList::takeKeys(const QString &id)
{
    int row = 0;
    for (int index = 0; index < count(); ++index) {
        if (idOf(*item(index)) == id) {
            row = index;
            break;
        }
    }
    if (count() > 0)
        setCurrentRow(row);
    setFocus(Qt::PopupFocusReason);
}
