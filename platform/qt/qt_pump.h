// The GUI programs' message pump: dispatches pending Qt events, at most once
// every few milliseconds so that byte loops calling the pump stay fast.
#pragma once

namespace platform {
void InstallQtMessagePump();
}
