#pragma once

#include <QString>

// A task request (a "dorvik" link, the "追加" menu) names its due day as
// text: empty for none, else a real day written "yyyy-MM-dd". Any other text
// is refused as it comes, for read leniently an impossible day would become
// another one, and that day would be sent.
bool refusesRequestedDue(const QString &due);
