#pragma once

// What the running session is doing as far as time without input goes, for
// the menu-bar item and the live screens.
enum class LiveStudyState {
    // No running session, or a running session with recent input.
    computerActivity,
    // A passive-study stretch is open.
    passiveStudy,
    // The running session is inactive and not in passive study.
    unconfirmedNoInput,
};
