// The scripts the host adds to every page of its own origin, before the page's scripts:
// the invoke bridge (window.__KORVAL_INTERNALS__.invoke(command, args) → Promise) and
// the link opener (hands "_blank" links to the system instead of the web view).
#pragma once

#include <string_view>

namespace korval::bridge {

// Name of the script message handler that carries bridge calls to the host.
inline constexpr std::string_view kMessageHandlerName = "korvalInvoke";

// The internal command the link opener calls with {url}.
inline constexpr std::string_view kOpenLinkCommand = "host:open_link";

std::string_view invoke_bridge_script();
std::string_view link_opener_script();

}  // namespace korval::bridge
