#pragma once

#include "sync/calendar/EventCollaboration.h"

#include <QWidget>

class DisclosureGroup;
class QPushButton;
class QVBoxLayout;

// Who and what belongs to an event besides its times: the meeting's join
// link, the organizer, the guests with their answers, a note when Google gave
// only part of the guests, and the attachments. Each list shows 20 rows until
// the user asks for the rest. All texts are plain; links open only through
// DetailLinkOpener under the secure-address rule.
class EventCollaborationDetails : public QWidget
{
    Q_OBJECT

public:
    static constexpr int rowLimit = 20;

    explicit EventCollaborationDetails(EventCollaboration info, QWidget *parent = nullptr);

    bool showsAllGuests() const { return m_showsAllGuests; }
    bool showsAllAttachments() const { return m_showsAllAttachments; }
    // Tags of a guest row: "主催者", "任意参加", "設備", "このカレンダー" as they
    // apply, joined with "・"; empty when none does.
    static QString guestTags(const RemoteEventAttendee &attendee);
    // "Google Meetに参加" on Google's meeting host, else "オンライン会議に参加".
    static QString joinTitle(const QUrl &url);

private:
    void addJoinLink(QVBoxLayout *layout, const QUrl &url);
    void addOrganizer(QVBoxLayout *layout, const RemoteEventOrganizer &organizer);
    void addGuests(QVBoxLayout *layout);
    void addAttachments(QVBoxLayout *layout);
    void showAllGuests();
    void showAllAttachments();
    QWidget *guestRow(const RemoteEventAttendee &attendee) const;
    QWidget *attachmentRow(const RemoteEventAttachment &attachment) const;

    EventCollaboration m_info;
    bool m_showsAllGuests = false;
    bool m_showsAllAttachments = false;
    QVBoxLayout *m_guestRows = nullptr;
    QPushButton *m_moreGuests = nullptr;
    QVBoxLayout *m_attachmentRows = nullptr;
    QPushButton *m_moreAttachments = nullptr;
};
