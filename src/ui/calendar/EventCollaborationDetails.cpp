#include "ui/calendar/EventCollaborationDetails.h"

#include "ui/base/DetailLinkButton.h"
#include "ui/base/DisclosureGroup.h"
#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/DorvikTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

using Style = DorvikTheme::TextStyle;

QLabel *selectable(QLabel *label)
{
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString shownName(const std::optional<QString> &displayName, const std::optional<QString> &email)
{
    if (displayName)
        return *displayName;
    return email.value_or(u"名前は非公開"_s);
}

QLabel *symbolLabel(const QString &symbol, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    DorvikTheme::setSymbol(*icon, symbol, 12);
    return icon;
}

std::optional<QUrl> secureAddress(const QString &raw)
{
    return safeHTTPSURL(raw);
}

QVBoxLayout *stack(int spacing)
{
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return layout;
}

} // namespace

EventCollaborationDetails::EventCollaborationDetails(EventCollaboration info, QWidget *parent)
    : QWidget(parent), m_info(std::move(info))
{
    setObjectName(u"eventCollaborationDetails"_s);
    auto *layout = stack(12);
    setLayout(layout);
    if (const std::optional<QUrl> join = m_info.joinURL())
        addJoinLink(layout, *join);
    if (m_info.organizer)
        addOrganizer(layout, *m_info.organizer);
    if (m_info.attendees && !m_info.attendees->isEmpty())
        addGuests(layout);
    if (m_info.attendeesOmitted.value_or(false)) {
        auto *note = DorvikTheme::plainLabel(
            u"参加者は一部のみ取得されています。人数・出欠は全員分ではありません。"_s,
            Style::caption, true, this);
        note->setObjectName(u"omittedGuestsNote"_s);
        layout->addWidget(note);
    }
    if (m_info.attachments && !m_info.attachments->isEmpty())
        addAttachments(layout);
}

QString EventCollaborationDetails::guestTags(const RemoteEventAttendee &attendee)
{
    QStringList tags;
    if (attendee.organizer.value_or(false))
        tags.append(u"主催者"_s);
    if (attendee.optional.value_or(false))
        tags.append(u"任意参加"_s);
    if (attendee.resource.value_or(false))
        tags.append(u"設備"_s);
    if (attendee.isSelf.value_or(false))
        tags.append(u"このカレンダー"_s);
    return tags.join(u"・"_s);
}

QString EventCollaborationDetails::joinTitle(const QUrl &url)
{
    return url.host().toLower() == EventCollaboration::meetingHost() ? u"Google Meetに参加"_s
                                                                     : u"オンライン会議に参加"_s;
}

// The meeting address was already found safe; the click checks the raw text
// again before anything opens.
void EventCollaborationDetails::addJoinLink(QVBoxLayout *layout, const QUrl &url)
{
    auto *join = stack(4);
    auto *button = new DorvikPrimaryButton(joinTitle(url), this);
    button->setObjectName(u"joinButton"_s);
    const QString raw = url.toString(QUrl::FullyEncoded);
    connect(button, &QPushButton::clicked, this,
            [raw] { DetailLinkOpener::open(raw, secureAddress); });
    join->addWidget(button, 0, Qt::AlignLeft);
    auto *host = DorvikTheme::plainLabel(url.host(), Style::caption, true, this);
    host->setObjectName(u"joinHost"_s);
    join->addWidget(host);
    layout->addLayout(join);
}

void EventCollaborationDetails::addOrganizer(QVBoxLayout *layout,
                                             const RemoteEventOrganizer &organizer)
{
    auto *section = stack(3);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(symbolLabel(u"person.crop.circle"_s, this));
    heading->addWidget(DorvikTheme::plainLabel(u"主催者"_s, Style::caption, true, this));
    heading->addStretch();
    section->addLayout(heading);
    auto *name = selectable(DorvikTheme::plainLabel(
        shownName(organizer.displayName, organizer.email), Style::body, false, this));
    name->setObjectName(u"organizerName"_s);
    section->addWidget(name);
    if (organizer.displayName && organizer.email) {
        auto *email =
            selectable(DorvikTheme::plainLabel(*organizer.email, Style::caption, true, this));
        email->setObjectName(u"organizerEmail"_s);
        section->addWidget(email);
    }
    layout->addLayout(section);
}

void EventCollaborationDetails::addGuests(QVBoxLayout *layout)
{
    const qsizetype count = m_info.attendees->size();
    auto *group = new DisclosureGroup(u"参加者（取得分%1名）"_s.arg(count), this);
    group->setObjectName(u"guestGroup"_s);
    group->contentLayout()->setContentsMargins(0, 8, 0, 0);
    group->contentLayout()->setSpacing(10);
    m_guestRows = stack(10);
    group->contentLayout()->addLayout(m_guestRows);
    for (qsizetype i = 0; i < std::min<qsizetype>(count, rowLimit); ++i)
        m_guestRows->addWidget(guestRow(m_info.attendees->at(i)));
    if (count > rowLimit) {
        m_moreGuests = new QPushButton(u"残り%1名を表示"_s.arg(count - rowLimit), group);
        m_moreGuests->setObjectName(u"moreGuestsButton"_s);
        m_moreGuests->setFlat(true);
        connect(m_moreGuests, &QPushButton::clicked, this,
                &EventCollaborationDetails::showAllGuests);
        group->contentLayout()->addWidget(m_moreGuests, 0, Qt::AlignLeft);
    }
    layout->addWidget(group);
}

void EventCollaborationDetails::showAllGuests()
{
    if (m_showsAllGuests)
        return;
    m_showsAllGuests = true;
    for (qsizetype i = rowLimit; i < m_info.attendees->size(); ++i)
        m_guestRows->addWidget(guestRow(m_info.attendees->at(i)));
    m_moreGuests->hide();
}

QWidget *EventCollaborationDetails::guestRow(const RemoteEventAttendee &attendee) const
{
    auto *row = new QWidget;
    row->setObjectName(u"guestRow"_s);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *names = stack(2);
    auto *name = selectable(DorvikTheme::plainLabel(shownName(attendee.displayName, attendee.email),
                                                    Style::body, false, row));
    name->setObjectName(u"guestName"_s);
    names->addWidget(name);
    if (attendee.displayName && attendee.email)
        names->addWidget(
            selectable(DorvikTheme::plainLabel(*attendee.email, Style::caption, true, row)));
    if (const QString tags = guestTags(attendee); !tags.isEmpty()) {
        auto *tagLabel = DorvikTheme::plainLabel(tags, Style::caption2, true, row);
        tagLabel->setObjectName(u"guestTags"_s);
        names->addWidget(tagLabel);
    }
    line->addLayout(names, 1);
    line->addSpacing(4);
    auto *answer = DorvikTheme::plainLabel(attendee.responseLabel(), Style::caption, true, row);
    answer->setObjectName(u"guestAnswer"_s);
    answer->setWordWrap(false);
    line->addWidget(answer, 0, Qt::AlignTop);
    return row;
}

void EventCollaborationDetails::addAttachments(QVBoxLayout *layout)
{
    const qsizetype count = m_info.attachments->size();
    auto *group = new DisclosureGroup(u"添付ファイル（%1件）"_s.arg(count), this);
    group->setObjectName(u"attachmentGroup"_s);
    group->contentLayout()->setContentsMargins(0, 8, 0, 0);
    group->contentLayout()->setSpacing(10);
    m_attachmentRows = stack(10);
    group->contentLayout()->addLayout(m_attachmentRows);
    for (qsizetype i = 0; i < std::min<qsizetype>(count, rowLimit); ++i)
        m_attachmentRows->addWidget(attachmentRow(m_info.attachments->at(i)));
    if (count > rowLimit) {
        m_moreAttachments = new QPushButton(u"残り%1件を表示"_s.arg(count - rowLimit), group);
        m_moreAttachments->setObjectName(u"moreAttachmentsButton"_s);
        m_moreAttachments->setFlat(true);
        connect(m_moreAttachments, &QPushButton::clicked, this,
                &EventCollaborationDetails::showAllAttachments);
        group->contentLayout()->addWidget(m_moreAttachments, 0, Qt::AlignLeft);
    }
    layout->addWidget(group);
}

void EventCollaborationDetails::showAllAttachments()
{
    if (m_showsAllAttachments)
        return;
    m_showsAllAttachments = true;
    for (qsizetype i = rowLimit; i < m_info.attachments->size(); ++i)
        m_attachmentRows->addWidget(attachmentRow(m_info.attachments->at(i)));
    m_moreAttachments->hide();
}

QWidget *EventCollaborationDetails::attachmentRow(const RemoteEventAttachment &attachment) const
{
    const QString title =
        attachment.title && !attachment.title->isEmpty() ? *attachment.title : u"添付ファイル"_s;
    auto *row = new QWidget;
    row->setObjectName(u"attachmentRow"_s);
    auto *rows = stack(2);
    row->setLayout(rows);
    if (safeHTTPSURL(attachment.fileUrl)) {
        auto *link = new DetailLinkButton(title, *attachment.fileUrl, secureAddress, row);
        link->setObjectName(u"attachmentLink"_s);
        link->setIcon(DorvikTheme::icon(u"doc"_s));
        link->setFont(DorvikTheme::font(Style::body));
        rows->addWidget(link);
        return row;
    }
    auto *label = new QHBoxLayout;
    label->setSpacing(4);
    label->addWidget(symbolLabel(u"doc"_s, row));
    auto *titleLabel = DorvikTheme::plainLabel(title, Style::body, false, row);
    titleLabel->setObjectName(u"attachmentTitle"_s);
    label->addWidget(titleLabel, 1);
    rows->addLayout(label);
    auto *notice = DorvikTheme::plainLabel(u"有効なHTTPSリンクがないため開けません"_s,
                                           Style::caption, true, row);
    notice->setObjectName(u"attachmentNotice"_s);
    rows->addWidget(notice);
    return row;
}
