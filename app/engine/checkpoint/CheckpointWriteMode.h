#pragma once

// What a save point does with the active session's checkpoint after the
// store was saved: write it when due (a segment boundary was recorded, none
// was written yet, or 20 seconds passed since the last write), write it now,
// or leave it (the final save of a finished session).
enum class CheckpointWriteMode { due, force, none };
