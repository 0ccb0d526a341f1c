#pragma once

#include "app/design/controls/VTTextBlock.h"

// A one-line reassurance about privacy behind a lock-and-shield symbol, read
// as one element.
class VTPrivacyNote : public VTTextBlock
{
    Q_OBJECT

public:
    explicit VTPrivacyNote(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }

    static constexpr int fontSize = 13;
    static constexpr const char* symbolName = "lock.shield";

private:
    QString m_text;
};
