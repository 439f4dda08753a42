/*
 * Both accessors parse `resource` anew on each call, so they follow any edit and throw on
 * unreadable times.
 */
#include "fakegoogle/FakeEvent.h"

using namespace Qt::Literals::StringLiterals;

FakeEventTime FakeEvent::start() const
{
    return FakeEventTime::read(resource.value(u"start"_s).toObject(), u"start"_s);
}

FakeEventTime FakeEvent::end() const
{
    return FakeEventTime::read(resource.value(u"end"_s).toObject(), u"end"_s);
}
