#pragma once

class FakeRouter;

// The Google Calendar API v3 routes over each account's FakeCalendarStore:
// calendar list, colours and events with Google's parameters, access rules,
// conditional writes and sync tokens.
namespace FakeCalendarApi {

void addRoutes(FakeRouter &router);

} // namespace FakeCalendarApi
