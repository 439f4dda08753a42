#include "app/ContentUnavailableView.h"

#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int iconSize = 48;
constexpr int titlePixels = 17;
constexpr int descriptionPixels = 13;

QLabel *centredLabel(const QString &text, int pixelSize, QFont::Weight weight)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

} // namespace

ContentUnavailableView::ContentUnavailableView(const QString &iconName, const QString &title,
                                               const QString &description, QWidget *parent)
    : QWidget(parent), m_title(centredLabel(title, titlePixels, QFont::DemiBold)),
      m_description(centredLabel(description, descriptionPixels, QFont::Normal))
{
    auto *icon = new QLabel;
    icon->setObjectName(u"unavailableIcon"_s);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(QIcon::fromTheme(iconName).pixmap(iconSize, iconSize));

    m_title->setObjectName(u"unavailableTitle"_s);
    m_description->setObjectName(u"unavailableDescription"_s);
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_description->setVisible(!description.isEmpty());
    // Secondary text, in whatever palette the theme sets later.
    m_description->setForegroundRole(QPalette::PlaceholderText);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(8);
    layout->addStretch();
    layout->addWidget(icon);
    layout->addWidget(m_title);
    layout->addWidget(m_description);
    layout->addStretch();
}

QString ContentUnavailableView::title() const
{
    return m_title->text();
}

QString ContentUnavailableView::description() const
{
    return m_description->text();
}
