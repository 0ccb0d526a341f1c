/*
 * Overrides environment variables for a scope, and reads or writes whole files. Each guard puts
 * back what it found, so guards nested on one variable have to end in reverse order, as block
 * scopes do.
 */
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qmtest {

ScopedEnv::ScopedEnv(const char* name, const QString& value)
    : m_name(name)
{
    // A variable set to an empty value is remembered as set; only an absent one leaves m_previous
    // empty.
    if (qEnvironmentVariableIsSet(name))
        m_previous = qgetenv(name);
    qputenv(name, value.toUtf8());
}

ScopedEnv::ScopedEnv(const char* name, std::nullopt_t)
    : m_name(name)
{
    if (qEnvironmentVariableIsSet(name))
        m_previous = qgetenv(name);
    qunsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (m_previous)
        qputenv(m_name.constData(), *m_previous);
    else
        qunsetenv(m_name.constData());
}

QString buildDir()
{
    const QString fromEnv = qEnvironmentVariable("QM_TEST_BINARY_DIR");
    return fromEnv.isEmpty() ? QDir::currentPath() : fromEnv;
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

} // namespace qmtest
