#pragma once

// What the student is doing in the active session, as the session manager
// reports it: using the computer, studying away from it, or inactive
// without a confirmed label.
enum class LiveStudyState { computerActivity, passiveStudy, unconfirmedNoInput };
