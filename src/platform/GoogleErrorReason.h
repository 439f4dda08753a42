#pragma once

#include <QByteArray>

// Whether Google's error body names a rate or quota limit as its reason:
// {"error": {"errors": [{"reason": ...}], "status": ...}}. Such an answer
// passes with time, whatever status carries it (Google uses 403 and 429 for
// them, and 400 for some quotas). An unreadable body names none.
bool namesUsageLimit(const QByteArray &errorBody);
