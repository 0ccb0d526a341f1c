#pragma once

#include <QString>
#include <QTemporaryDir>

namespace qmtest {

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the test. A folder that cannot be made fails the
// test at once: otherwise its empty path would have the test write into the
// current folder.
class TemporaryFolder
{
public:
    TemporaryFolder();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // `relative` inside the folder.
    QString filePath(const QString& relative) const { return m_dir.filePath(relative); }
    // Off keeps the folder after the test, for looking at what it wrote.
    void setAutoRemove(bool remove) { m_dir.setAutoRemove(remove); }

private:
    QTemporaryDir m_dir;
};

} // namespace qmtest
