/*
 * Each constructor saves the variable's old value, or that it had none, before changing it; the
 * destructor puts that back, so objects for the same name must end in reverse order.
 */
#include "tests/support/ScopedEnv.h"

namespace qmtest {

ScopedEnv::ScopedEnv(const char* name, const QString& value)
    : m_name(name)
{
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

} // namespace qmtest
