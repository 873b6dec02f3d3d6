// The message pump hook. Long operations (network waits, codecs over big
// texts) call ProcessMessages() so that the window stays responsive; the GUI
// programs install a hook that dispatches pending window events, tests and
// tools leave the default no-op or install their own.
#pragma once

#include <functional>

namespace platform {

void SetMessagePump(std::function<void()> pump);
// Runs the installed hook (a no-op when none is installed). Cheap enough to
// call per line.
void ProcessMessages();

}  // namespace platform
