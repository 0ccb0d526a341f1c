#pragma once

#include <QCollator>
#include <QLocale>
#include <QString>

// The order of names that a file browser uses: by the locale's collation,
// ignoring letter case, with runs of digits compared by their value
// ("Chapter 9" before "Chapter 10"). Under the bare "C" locale (where Qt
// would compare code points and ignore both rules) English collation stands in.
class LocalizedStandardOrder
{
public:
    explicit LocalizedStandardOrder(const QLocale& locale = QLocale())
        : m_collator(
            locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale)
    {
        m_collator.setCaseSensitivity(Qt::CaseInsensitive);
        m_collator.setNumericMode(true);
    }

    // Negative, zero or positive like a comparison.
    int compare(const QString& a, const QString& b) const { return m_collator.compare(a, b); }

private:
    QCollator m_collator;
};
