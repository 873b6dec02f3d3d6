// Event types of the transport components. The sender is the component that
// fires the event; "var" arguments are references the handler may change.
#pragma once

#include <functional>
#include <string>

namespace transport {

class TagSocket;

using TNotifyEvent = std::function<void(TagSocket* sender)>;
// Msg is the text the exception will carry; a handler may reword it (not for
// time-outs and cancels, whose texts are fixed).
using TmsErrorEvent = std::function<void(TagSocket* sender, std::string& msg)>;
// Perc is a whole percentage (-1 when the total is unknown); Transferred the
// bytes so far. A transfer ends with (0, 0).
using TmsProgressEvent = std::function<void(TagSocket* sender, int perc, int transferred)>;
using TmsAddressRejectedEvent = std::function<void(TagSocket* sender, const std::string& the_address,
                                                   const std::string& server_reply, bool& proceed)>;
using TmsNumNotifyEvent = std::function<void(TagSocket* sender, int num)>;

}  // namespace transport
