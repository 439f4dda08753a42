#include "app/StoreFailureNotice.h"

#include "ui/base/DorvikTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int symbolSize = 20;

} // namespace

StoreFailureNotice::StoreFailureNotice(const QString &title, const QString &description,
                                       QWidget *parent)
    : QWidget(parent),
      m_title(DorvikTheme::plainLabel(title, DorvikTheme::TextStyle::headline, false, this)),
      m_description(
          DorvikTheme::plainLabel(description, DorvikTheme::TextStyle::callout, true, this))
{
    setObjectName(u"storeFailure"_s);
    m_title->setObjectName(u"storeFailureTitle"_s);
    m_description->setObjectName(u"storeFailureDescription"_s);
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *symbol = new QLabel(this);
    DorvikTheme::setSymbol(*symbol, u"externaldrive.badge.exclamationmark"_s, symbolSize);
    symbol->setAlignment(Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_description);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
}

QString StoreFailureNotice::title() const
{
    return m_title->text();
}

QString StoreFailureNotice::description() const
{
    return m_description->text();
}
