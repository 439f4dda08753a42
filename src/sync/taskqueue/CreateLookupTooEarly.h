#pragma once

// Thrown by a create's lookup when its listing shows no copy, but was read
// before the create's latest send could have reached Google: the create
// waits (its row's notBefore says until when) and is looked for again, with
// nothing sent and no read counted. It never reaches the user as a failure.
struct CreateLookupTooEarly
{
};
