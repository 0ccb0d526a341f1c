#pragma once

#include <QCollator>
#include <QLocale>
#include <QString>

// The order of names that a file browser uses: by the locale's collation,
// ignoring letter case, with runs of digits compared by their value
// ("Chapter 9" before "Chapter 10").
class LocalizedStandardOrder
{
public:
    explicit LocalizedStandardOrder(const QLocale& locale = QLocale())
        : m_collator(locale)
    {
        m_collator.setCaseSensitivity(Qt::CaseInsensitive);
        m_collator.setNumericMode(true);
    }

    // Negative, zero or positive like a comparison.
    int compare(const QString& a, const QString& b) const { return m_collator.compare(a, b); }

private:
    QCollator m_collator;
};
