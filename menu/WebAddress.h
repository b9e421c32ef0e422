// Whether a link address leads anywhere: an http(s) address whose host is not one of the names
// kept for examples and tests (example.org, *.invalid, *.test, localhost...), which a browser would
// open onto an error page.
#pragma once
#include <string_view>

bool isRealWebAddress(std::string_view url);
