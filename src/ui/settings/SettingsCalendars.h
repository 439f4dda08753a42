#pragma once

#include <QList>

#include <memory>

class CalendarRecord;
class ModelContext;

// Every cached calendar in title order, ties on the row identity: the one list
// and order of the settings window. Empty when the store cannot be read.
QList<std::shared_ptr<CalendarRecord>> settingsCalendars(const ModelContext &context);
