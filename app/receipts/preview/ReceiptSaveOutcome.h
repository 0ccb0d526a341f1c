#pragma once

#include "common/Result.h"

#include <QString>
#include <functional>

// How a save or export panel ended: the file written, or cancelled.
struct ReceiptSaveOutcome
{
    enum class Kind { saved, cancelled };

    Kind kind = Kind::cancelled;
    QString path; // the file written (saved)

    static ReceiptSaveOutcome saved(QString path) { return {Kind::saved, std::move(path)}; }
    static ReceiptSaveOutcome cancelled() { return {}; }

    friend bool operator==(const ReceiptSaveOutcome&, const ReceiptSaveOutcome&) = default;
};

// The outcome, or the failure's sentence for the user.
using ReceiptSaveResult = Result<ReceiptSaveOutcome, QString>;
using ReceiptSaveCompletion = std::function<void(const ReceiptSaveResult&)>;
