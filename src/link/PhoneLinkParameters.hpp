#pragma once
// The link's fixed protocol values and its TLS parameters for one pairing code. The values
// are shared with the phone app and written down for its developers in docs/link-protocol.md;
// changing any of them breaks every pairing.
#include "platform/net/TlsParameters.hpp"

#include <array>
#include <cstdint>
#include <string_view>

namespace quorvel {

// The HMAC message from which the pre-shared key is derived.
inline constexpr std::string_view phoneLinkPskLabel = "Quorvel-MacSync-PSK-1";
static_assert(phoneLinkPskLabel.size() == 21);
// The pre-shared-key identity both ends name in the handshake.
inline constexpr std::string_view phoneLinkPskIdentity = "macsync-1";
static_assert(phoneLinkPskIdentity.size() == 9);
// The DNS-SD service type the computer announces.
inline constexpr std::string_view phoneLinkServiceType = "_quorvel._tcp";

// HMAC-SHA256 keyed with the UTF-8 bytes of `code` exactly as given (the grouped form, 19
// bytes), over the label.
std::array<std::uint8_t, 32> phoneLinkPreSharedKey(std::string_view code);

// The parameters for both ends of the link secured by `code`: the key above (made now, never
// stored), the fixed identity, TLS 1.3 with TLS_AES_128_GCM_SHA256 or TLS 1.2 with
// PSK-AES128-GCM-SHA256, no certificate, TCP keepalive after 15 s idle, connect time-out 10 s.
TlsPskParameters phoneLinkParameters(std::string_view code);

}  // namespace quorvel
