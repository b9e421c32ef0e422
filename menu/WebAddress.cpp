#include "menu/WebAddress.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

bool endsWithLabel(const std::string& host, std::string_view name) {
    if (host == name) return true;
    return host.size() > name.size() && host.ends_with(name) && host[host.size() - name.size() - 1] == '.';
}

}  // namespace

bool isRealWebAddress(std::string_view url) {
    std::string_view rest;
    for (std::string_view scheme : {"https://", "http://"})
        if (url.starts_with(scheme)) rest = url.substr(scheme.size());
    if (rest.empty()) return false;
    std::string host(rest.substr(0, rest.find_first_of("/?#:")));
    if (host.find('@') != std::string::npos) return false;
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (host.ends_with('.')) host.pop_back();
    if (host.empty() || host.find('.') == std::string::npos) return false;
    for (std::string_view reserved : {"invalid", "test", "example", "localhost", "local", "example.com", "example.org", "example.net"})
        if (endsWithLabel(host, reserved)) return false;
    return true;
}
