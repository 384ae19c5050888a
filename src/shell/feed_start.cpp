/*
 * Maps the parsed options to one variant alternative, which start_feed later unpacks by type.
 */
#include "shell/feed_start.hpp"

namespace tickerloom {

FeedStart choose_feed(const Args& args) {
  if (args.protocol == "quic") return QuicFeedStart{args.quic_url, args.api_key.value_or("")};
  return WsFeedStart{ws_connection_url(args.url, args.api_key)};
}

}  // namespace tickerloom
