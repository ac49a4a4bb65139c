// All records of the domain model in one include: identifiers, projects,
// threads, agent kinds and instances, preferences and terminal sessions.
#pragma once

#include "morv_core/agent_binding.hpp"
#include "morv_core/agent_kind.hpp"
#include "morv_core/agent_thread.hpp"
#include "morv_core/ids.hpp"
#include "morv_core/prefs.hpp"
#include "morv_core/project.hpp"
#include "morv_core/term_session.hpp"
