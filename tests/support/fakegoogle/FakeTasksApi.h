#pragma once

class FakeRouter;

// The Google Tasks API v1 routes over each account's FakeTaskStore: paths,
// query parameters, bodies and answers as Google has them.
namespace FakeTasksApi {

void addRoutes(FakeRouter &router);

} // namespace FakeTasksApi
