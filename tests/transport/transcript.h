// The names a transcript test writes its tables in: the scripted server,
// its steps (Send, Expect, ...) and the outcome of the client's call.
#pragma once

#include <vector>

#include "outcome.h"
#include "support/scripted_server.h"

namespace transport {}

using namespace transport;
using namespace testsupport::script;
using testsupport::ScriptedServer;
using testsupport::ScriptStep;
using transport_test::Outcome;
using Steps = std::vector<ScriptStep>;
