/*
 * Builds the system line of the diagnostics from two sources, the os-release text and the running
 * kernel. current reads both and hands them to operatingSystemText, which works on plain values
 * and so gives the same result for the same input. A source that fails does not stop the text: an
 * unreadable file leaves its words out, and a failed uname yields the word "unknown".
 */
#include "app/diagnostics/SystemDescription.h"

#include "common/files/SafeFile.h"

#include <QList>
#include <QStringList>
#include <sys/utsname.h>

namespace {

// os-release is a few hundred bytes; anything far larger is not one.
constexpr qint64 osReleaseReadLimit = 65536;

// The value of KEY=VALUE, its shell quotes removed; none when absent.
std::optional<QString> field(const QByteArray& text, const char* key)
{
    const QList<QByteArray> lines = text.split('\n');
    // The prefix includes the equals sign, so ID does not match a line such as ID_LIKE=debian. The
    // first matching line wins.
    const QByteArray prefix = QByteArray(key) + '=';
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (!line.startsWith(prefix))
            continue;
        QByteArray value = line.mid(prefix.size());
        // A matching outer pair of quotes is removed: "12" with its quotes has four characters,
        // and the middle two remain. The size test keeps a lone quote from being taken for a pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value);
    }
    return std::nullopt;
}

// ID and VERSION_ID may hold only lower-case letters, digits, ".", "_" and "-".
bool isPlainField(const QString& value)
{
    if (value.isEmpty())
        return false;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        const bool allowed
            = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.' || u == u'_' || u == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

std::optional<QByteArray> readOsRelease()
{
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        const auto read = safefile::readRegularFile(QString::fromLatin1(path), osReleaseReadLimit);
        if (read.hasData())
            return read.data;
    }
    return std::nullopt;
}

QString kernelRelease()
{
    struct utsname names
    { };
    if (::uname(&names) != 0)
        return QStringLiteral("unknown");
    return QString::fromUtf8(names.release);
}

} // namespace

QString SystemDescription::operatingSystemText(
    const std::optional<QByteArray>& osRelease, const QString& kernelRelease)
{
    QStringList parts {QStringLiteral("Linux")};
    if (osRelease) {
        // Each field is judged on its own, so a file with just ID=debian gives "Linux debian"
        // before the kernel part.
        for (const char* key : {"ID", "VERSION_ID"}) {
            const auto value = field(*osRelease, key);
            if (value && isPlainField(*value))
                parts << *value;
        }
    }
    parts << QStringLiteral("(kernel ") + kernelRelease + QLatin1Char(')');
    return parts.join(QLatin1Char(' '));
}

QString SystemDescription::buildArchitecture()
{
#if defined(__x86_64__)
    return QStringLiteral("x86-64 (x86_64)");
#elif defined(__aarch64__)
    return QStringLiteral("ARM64 (arm64)");
#else
    return QStringLiteral("Unknown");
#endif
}

SystemDescription SystemDescription::current()
{
    return {operatingSystemText(readOsRelease(), kernelRelease()), buildArchitecture()};
}
