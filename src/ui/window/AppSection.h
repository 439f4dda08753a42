#pragma once

// The window's two sections, in this order; the window opens on the calendar.
enum class AppSection { calendar, tasks };
