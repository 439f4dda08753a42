#pragma once

// Thrown by a create's lookup when the user deleted the task and Google is
// proven to hold no copy of it: there is nothing to send, and nothing of the
// task is left to wait for. It never reaches the user as a failure.
struct CreateWithdrawn
{
};
