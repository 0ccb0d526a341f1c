/*
 * Records a non-fatal failure when creation fails, so the test body still runs afterwards.
 */
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace qmtest {

TemporaryFolder::TemporaryFolder()
{
    if (!m_dir.isValid())
        ADD_FAILURE() << "cannot create a temporary folder: " << m_dir.errorString().toStdString();
}

} // namespace qmtest
