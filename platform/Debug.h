// The debug log: one entry per message, to standard error and to log.txt in the data directory.
// Never shown to the player.
#pragma once
#include <string>
#include <string_view>

namespace dl::Debug {
enum class Severity { Info, Warning, Error };
void log(std::string_view message);
void warning(std::string_view message);
void error(std::string_view message);
void write(Severity s, std::string_view message);
}  // namespace dl::Debug
