// The channel's identity as the exit's lines name it: the queue manager, the
// channel, the connection name and the remote user, each by its name with its value
// in quotes. The refusal lines and the admission line write it with
// TALVEK_IDENTITY_FORMAT, the change record with the same names (kIdentityNames),
// so that every line names a channel alike. ChlName is the lines' word for the
// channel name. Part of the schema (exit/schema.hpp).
#pragma once

#include <cstddef>
#include <iterator>

#define TALVEK_IDENTITY_QMGR "QMgr"
#define TALVEK_IDENTITY_CHANNEL "ChlName"
#define TALVEK_IDENTITY_CONNAME "ConName"
#define TALVEK_IDENTITY_REMOTE_USER "RemoteUserID"
// A name and its value (%s) in quotes.
#define TALVEK_IDENTITY_VALUE(name) name "='%s'"
// The queue manager, the channel and the connection name: the start of the
// identity, which the partner's refusal line ends with the partner's name.
#define TALVEK_IDENTITY_CHANNEL_FORMAT                                            \
  TALVEK_IDENTITY_VALUE(TALVEK_IDENTITY_QMGR)                                     \
  " " TALVEK_IDENTITY_VALUE(TALVEK_IDENTITY_CHANNEL) " " TALVEK_IDENTITY_VALUE( \
      TALVEK_IDENTITY_CONNAME)
// The identity, with the arguments queue manager, channel, connection name and
// remote user.
#define TALVEK_IDENTITY_FORMAT \
  TALVEK_IDENTITY_CHANNEL_FORMAT " " TALVEK_IDENTITY_VALUE(TALVEK_IDENTITY_REMOTE_USER)

// The names of TALVEK_IDENTITY_FORMAT, in its order.
inline constexpr const char* kIdentityNames[] = {TALVEK_IDENTITY_QMGR, TALVEK_IDENTITY_CHANNEL,
                                                 TALVEK_IDENTITY_CONNAME,
                                                 TALVEK_IDENTITY_REMOTE_USER};
inline constexpr std::size_t kIdentityNameCount = std::size(kIdentityNames);

