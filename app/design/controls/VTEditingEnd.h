#pragma once

#include <functional>

class QLineEdit;

// Calls `ended` whenever editing of `field` ends: Return (editingFinished)
// or the field losing the focus. Lives as long as the field.
void vtOnEditingEnd(QLineEdit* field, std::function<void()> ended);
