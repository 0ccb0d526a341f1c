#pragma once

// The menu-bar status shows the session manager's live study state; the one
// definition lives with the engine, which publishes it (header only: the
// shell core links nothing of the engine for it).
#include "app/engine/passivestudy/LiveStudyState.h"
